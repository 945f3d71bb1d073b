// Configuration group (0x04): the certificate hashes the coprocessor trusts
// for remote configuration, each known by a handle. Conventions as in
// config_network.h.
#pragma once

#include <stdint.h>

#include "kelvar/hostif/config_records.h"

namespace kelvar {

// Slots of the certificate hash table: the most handles a caller keeps.
constexpr uint16_t kHashHandleSlots = 23;

// 0x0400002C, checkpoint 0xB02A. `handles` holds 23 entries; a larger count
// is cut to 23 (also in *count). Handles that did not arrive fail the read.
bool EnumerateHashHandles(uint32_t* count, uint32_t* handles);
// 0x0400002D, checkpoint 0xB02B. The fixed 75 bytes, then the name with the
// length at reply offset 77, cut to the 80-byte area (the stored length too).
bool GetHashEntry(uint32_t handle, HashEntry* entry);
// 0x04000037, checkpoint 0xB02E.
bool SetHashActiveState(uint32_t handle, uint32_t active);
// 0x04000038, checkpoint 0xB02C (151 bytes). Takes 16, 20, 32 or 48 digest
// bytes for algorithm 0, 1, 2, 3 and none for another value; the name is
// cut to its 80-byte area.
bool AddCertificateHash(uint32_t active, const uint8_t* digest, uint8_t algorithm,
                        uint16_t nameLength, const char* name);
// 0x04000039, checkpoint 0xB02D.
bool DeleteCertificateHash(uint32_t handle);

}  // namespace kelvar
