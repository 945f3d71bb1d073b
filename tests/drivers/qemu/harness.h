// Test-only EFI images for the runs under OVMF. OVMF has none of the
// platform pieces os_chooser and sio_resume work with, so the harness driver
// supplies them: a "Setup" variable with the chooser byte set, a firmware
// volume protocol serving the pictures, and a boot script save protocol that
// records what is written. The fire application then announces the boot
// screen (as the platform's boot manager would) and prints what came of it.
#pragma once

#include "drivers/uefi/types.h"

namespace harness {

// Shared between the resident driver and the application.
constexpr uefi::Guid kRecordProtocolGuid = {
    0x5E1D0A7B, 0x2C44, 0x4F0E, {0x9A, 0x61, 0x37, 0xC2, 0x8D, 0x15, 0xB0, 0x44}};

struct ScriptEntry {
  uint16_t table;
  uint16_t opcode;
  uint32_t width;
  uint64_t address;
  uint64_t count;
  uint8_t value;
};

struct RecordProtocol {
  uint32_t entries;
  ScriptEntry entry[32];
};

// Pictures embedded at build time (pictures.cpp).
struct Picture {
  uefi::Guid file;
  const uint8_t* data;
  uint64_t size;
};
extern const Picture kPictures[4];

// Console output helpers.
void Print(const uefi::Char16* text);
void PrintHex(const uefi::Char16* label, uint64_t value);

}  // namespace harness
