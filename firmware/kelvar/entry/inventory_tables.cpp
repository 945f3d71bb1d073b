#include "kelvar/entry/inventory_tables.h"

#include "kelvar/entry/crc32.h"
#include "kelvar/hostif/inventory_commands.h"
#include "kelvar/mailbox/firmware_rules.h"
#include "kelvar/mailbox/kernel_messages.h"
#include "kelvar/mailbox/message_buffer.h"
#include "kelvar/platform/checkpoint.h"
#include "kelvar/platform/flat.h"
#include "kelvar/platform/text.h"
#include "kelvar/state/boot_state.h"

namespace kelvar {
namespace {

// Set around the first pass: compare with the kernel's rules, send nothing.
bool gCheckOnly = false;

uint8_t* Block() {
  return MessageBuffer + kTableDataOffset;
}

uint16_t Le16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t Le32(const uint8_t* p) {
  return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<uint8_t>(v >> (8 * i));
}
bool SameBytes(const uint8_t* a, const char* b, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    if (a[i] != static_cast<uint8_t>(b[i])) return false;
  return true;
}

KtrData ReadKtr() {
  KtrData ktr;
  CopyFromFlat(gBoot.frame.ktrDataAddress, &ktr, sizeof ktr);
  return ktr;
}

// The FRU and media blocks: length and count words, then per entry a 4-byte
// head (0, entry length, 16-bit 0), the 32-bit 1 of FRU entries, and the
// list's record. A count whose entries would not fit the area behind offset
// 24 fails the table rather than run past MessageBuffer.
bool BuildListBlock(uint32_t listAddress, bool present, uint32_t entrySize, uint32_t recordSize,
                    uint16_t* tableLength) {
  uint8_t header[kListHeaderSize] = {};
  CopyFromFlat(listAddress, header, sizeof header);
  const uint32_t count = present ? header[2] : 0;
  const uint32_t entries = count * entrySize;
  if (entries + 4 > kTableAreaSize) return false;
  uint8_t* block = Block();
  Put16(block, static_cast<uint16_t>(entries));
  Put16(block + 2, static_cast<uint16_t>(count));
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* entry = block + 4 + entrySize * i;
    FillBytes(entry, 0, entrySize - recordSize);
    entry[1] = static_cast<uint8_t>(entrySize);
    if (entrySize - recordSize == 8) Put32(entry + 4, 1);
    CopyFromFlat(listAddress + kListHeaderSize + recordSize * i, entry + entrySize - recordSize,
                 static_cast<uint16_t>(recordSize));
  }
  *tableLength = static_cast<uint16_t>(entries + 4);
  return true;
}

bool IsDropped(uint8_t type) {
  // BIOS language, event log, system power controls, system boot status and
  // the OEM-inactive type change from boot to boot or say nothing of the
  // inventory.
  return type == 13 || type == 15 || type == 25 || type == 32 || type == 126;
}

// Clears the fields of a copied structure that change between boots of the
// same machine (wake-up type, chassis state bytes, current processor speed to
// the 100 MHz below, reset count), each only when it lies inside the
// structure's formatted area.
void MaskVolatileFields(uint8_t* s, uint8_t formatted) {
  switch (s[0]) {
    case 1:
      if (formatted > 0x18) s[0x18] = 0;
      break;
    case 3:
      for (uint8_t at = 9; at <= 12 && at < formatted; ++at)
        s[at] = 0;
      break;
    case 4:
      for (uint8_t at = 0x14; at <= 0x16; at += 2)
        if (at + 2 <= formatted) Put16(s + at, static_cast<uint16_t>(Le16(s + at) / 100 * 100));
      break;
    case 23:
      if (formatted >= 7) Put16(s + 5, 0);
      break;
    default:
      break;
  }
}

}  // namespace

const uint8_t* TableBlock() {
  return Block();
}

bool CheckTable(uint16_t length, uint32_t type) {
  const uint32_t fingerprint = length == 0 ? kCrcInitial : Crc32(Block(), length, kCrcInitial);
  if (gCheckOnly) {
    uint8_t rule[8] = {};
    uint8_t got = 0;
    // A rule shorter than its 8 bytes holds no fingerprint to compare.
    if (!GetRule(kRuleSyncBits + type, rule, sizeof rule, &got) || got != sizeof rule) return false;
    return Le32(rule + 4) == fingerprint;
  }
  uint32_t stored = 0;
  if (!GetInventoryFingerprint(type, &stored)) return false;
  const char* name = BootFeatureSetName();
  if (stored == fingerprint) {
    Inform("#C0f    %s Table Valid\n\n", name);
    return true;
  }
  Inform("#C0f    Table Mismatch - Updating %s ", name);
  if (!WriteInventoryTable(type, length)) return false;
  Inform("#C0f[Complete]\n    Setting New Table Fingerprint ");
  if (!SetInventoryFingerprint(type, fingerprint)) return false;
  Inform("#C0f[Complete]\n\n");
  return true;
}

bool SyncFruTable() {
  Checkpoint(0x1019);
  const KtrData ktr = ReadKtr();
  uint16_t length = 0;
  if (!BuildListBlock(ktr.fruListAddress, (ktr.inventoryPresence & 1) != 0, kFruEntrySize,
                      kFruRecordSize, &length))
    return false;
  return CheckTable(length, kTableFru);
}

bool SyncMediaTable() {
  Checkpoint(0x101A);
  const KtrData ktr = ReadKtr();
  uint16_t length = 0;
  if (!BuildListBlock(ktr.mediaListAddress, (ktr.inventoryPresence & 2) != 0, kMediaEntrySize,
                      kMediaRecordSize, &length))
    return false;
  return CheckTable(length, kTableMedia);
}

// The structures of the SMBIOS table, walked only inside the table length the
// entry point gives: a structure shorter than its 4-byte header, or one whose
// formatted area or strings cross the end, fails the table. A table that ends
// at its length without an end-of-table structure is taken as it stands.
bool SyncSmbiosTable() {
  Checkpoint(0x101B);
  const KtrData ktr = ReadKtr();
  uint8_t entry[kSmbiosEntryPointSize];
  CopyFromFlat(ktr.smbiosEntryAddress, entry, sizeof entry);
  if (!SameBytes(entry, "_SM_", 4)) return false;
  const uint32_t tableLength = Le16(entry + 0x16);
  const uint32_t tableAddress = Le32(entry + 0x18);
  if (tableLength > kSmbiosMaxTableLength) return false;

  uint8_t* block = Block();
  const uint32_t end = tableAddress + tableLength;
  if (end < tableAddress) return false;  // wraps round 4 GB
  uint32_t at = tableAddress;
  uint32_t out = 0;
  bool last = false;
  while (!last && at < end) {
    if (end - at < 4) return false;
    uint8_t* s = block + out;
    CopyFromFlat(at, s, 4);
    const uint8_t type = s[0], formatted = s[1];
    if (formatted < 4 || formatted > end - at) return false;
    const bool keep = !IsDropped(type);
    last = type == 127;
    if (keep) {
      // The output never outgrows the input, which fits the area.
      CopyFromFlat(at + 4, s + 4, static_cast<uint16_t>(formatted - 4));
      MaskVolatileFields(s, formatted);
      out += formatted;
    }
    at += formatted;
    // The string area ends with two zero bytes in a row.
    uint8_t previous = 0xFF;
    for (;;) {
      if (at >= end) return false;
      uint8_t byte = 0;
      CopyFromFlat(at, &byte, 1);
      ++at;
      if (keep) block[out++] = byte;
      if (byte == 0 && previous == 0) break;
      previous = byte;
    }
  }
  return CheckTable(static_cast<uint16_t>(out), kTableSmbios);
}

// The most table addresses an RSDT is taken to list.
constexpr uint32_t kRsdtMostEntries = 1024;

bool SyncAsfTable() {
  Checkpoint(0x101C);
  const KtrData ktr = ReadKtr();
  constexpr uint32_t kHeader = 36;
  uint8_t header[kHeader];
  CopyFromFlat(ktr.acpiRsdtAddress, header, sizeof header);
  if (!SameBytes(header, "RSDT", 4)) return false;
  const uint32_t rsdtLength = Le32(header + 4);
  if (rsdtLength < kHeader) return false;  // shorter than its own header
  // The length comes from memory the firmware does not own: a wild one would
  // have the walk read up to a billion entries. Real tables list a few dozen.
  const uint32_t count = (rsdtLength - kHeader) / 4;
  if (count > kRsdtMostEntries) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t address = ReadFlat32(ktr.acpiRsdtAddress + kHeader + 4 * i);
    CopyFromFlat(address, header, sizeof header);
    if (!SameBytes(header, "ASF!", 4)) continue;
    const uint32_t length = Le32(header + 4);
    if (length < kHeader || length > kTableAreaSize) return false;
    CopyFromFlat(address, Block(), static_cast<uint16_t>(length));
    return CheckTable(static_cast<uint16_t>(length), kTableAsf);
  }
  return false;
}

bool TablesUnchanged() {
  uint8_t attribute = 0;
  if (GetRuleAttribute(kRuleFingerprintAttribute, &attribute) &&
      (attribute & kAttributeKeepsFingerprints) != 0) {
    gCheckOnly = true;
    const bool same = SyncFruTable() && SyncMediaTable() && SyncSmbiosTable() && SyncAsfTable();
    gCheckOnly = false;
    if (same) return true;
  }
  Checkpoint(0x1011);
  return false;
}

}  // namespace kelvar
