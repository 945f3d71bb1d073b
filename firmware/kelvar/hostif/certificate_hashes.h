// The certificate hash table: the root certificate hashes the coprocessor
// trusts for PKI provisioning, as the hash list edits them (23 slots and a
// change word), and the saved copy of the table as last read from the
// coprocessor, against which the save finds what the user changed.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "kelvar/hostif/config_hashes.h"
#include "kelvar/hostif/config_records.h"
#include "kelvar/ui/failure_code.h"

namespace kelvar {

constexpr uint16_t kHashSlots = kHashHandleSlots;  // 23
// Handle of a slot added in the setup and not yet written. The coprocessor
// hands out handles of its own, 0xFF among them, so a slot added here is
// known by its `addedHere` word, never by this value.
constexpr uint32_t kHashHandleNew = 0xFF;

#pragma pack(push, 1)

struct HashSlot {
  uint32_t addedHere;               // 0 read from the coprocessor, 1 added in this setup
  uint32_t handle;                  // the coprocessor's handle; kHashHandleNew for a new slot
  uint32_t isDefault;               // 1 one of the firmware's default hashes, 0 customised
  uint32_t active;                  // 1 active, 0 inactive
  uint8_t digest[kHashDigestArea];  // the rest zero; all zero = empty slot
  uint8_t algorithm;                // 0 undefined, 1 SHA1, 2 SHA256, 3 SHA384
  uint16_t nameLength;
  char name[kHashNameSize];  // zero-filled
};
static_assert(sizeof(HashSlot) == 163);
static_assert(offsetof(HashSlot, digest) == 16);
static_assert(offsetof(HashSlot, algorithm) == 80);
static_assert(offsetof(HashSlot, nameLength) == 81);
static_assert(offsetof(HashSlot, name) == 83);

struct CertificateHashTable {
  HashSlot slots[kHashSlots];
  uint32_t changeWord;  // kMarkChanged: changed locally, to be written
};
static_assert(offsetof(CertificateHashTable, changeWord) == 3749);
static_assert(sizeof(CertificateHashTable) == 3753);

#pragma pack(pop)

// True when the slot's 64 digest bytes are all zero.
bool HashSlotEmpty(const HashSlot& slot);

// The table the hash list edits, and the table as last read.
extern CertificateHashTable gCertificateHashes;
extern HashSlot savedCertificateHashes[kHashSlots];
// Loads of the table in this run (a load counts even when a read failed).
extern uint32_t certificateHashLoads;

// Reads every hash from the coprocessor into the table and the saved copy,
// unless the table holds local changes (change word bit 1) that no reload
// request has cancelled. Consumes the table's reload request. Returns 0 at once when the feature
// set takes no settings or rule 0x30005 does not offer them. Returns 0, 1, 2, 3, kFailHashHandles
// or kFailHashEntry.
FailureCode LoadCertificateHashes(CertificateHashTable* table);
// Writes what changed against the saved copy, slots matched by their
// handle (a slot added here by its content): the active state of a default
// hash; delete and add for a customised one; delete for one no longer in the
// table. When the coprocessor refuses the add of a changed customised hash,
// its old entry is added back and the table is read afresh at the next load
// (the coprocessor gives the entry a new handle). Clears the change word once
// all is written. Returns 0, 1, 2, kFailHashActiveState, kFailHashDelete or
// kFailHashAdd; a failure, including one of the first rule reads, leaves
// the change word set so the edits are not lost.
FailureCode SaveCertificateHashes(CertificateHashTable* table);

void ResetCertificateHashState();

}  // namespace kelvar
