// The platform's inventory tables (ASF, field-replaceable units, SMBIOS,
// media) brought up to date on the coprocessor. Each table is built in
// MessageBuffer from offset 24, where WriteInventoryTable sends it from, and
// fingerprinted with CRC-32/MPEG-2. A check-only pass compares against the
// fingerprints the kernel exposes as firmware rules 0x30001-0x30004, so a
// boot with unchanged tables needs no host-interface link; the update pass
// compares with the application's fingerprint and sends what differs.
#pragma once

#include <stdint.h>

namespace kelvar {

enum : uint32_t {
  kTableAsf = 1,
  kTableFru = 2,
  kTableSmbios = 3,
  kTableMedia = 4,
};

// Sizes of the list records the platform firmware prepares.
constexpr uint32_t kListHeaderSize = 8;
constexpr uint32_t kFruRecordSize = 16;
constexpr uint32_t kFruEntrySize = 24;
constexpr uint32_t kMediaRecordSize = 126;
constexpr uint32_t kMediaEntrySize = 130;
// SMBIOS: the entry point bytes read and the largest structure table taken.
constexpr uint32_t kSmbiosEntryPointSize = 31;
constexpr uint32_t kSmbiosMaxTableLength = 0x1FE7;

// True when the table is current (check-only), or current or sent (update).
bool CheckTable(uint16_t length, uint32_t type);
bool SyncFruTable();
bool SyncMediaTable();
bool SyncSmbiosTable();
bool SyncAsfTable();
// The check-only pass: true when the coprocessor keeps fingerprints and all
// four tables match them.
bool TablesUnchanged();
// Where the table block stands (MessageBuffer + 24), for tests.
const uint8_t* TableBlock();

}  // namespace kelvar
