// libFuzzer target: the platform tables the firmware fingerprints and sends,
// as a hostile BIOS could leave them in memory. The input is laid out in
// flat memory from 0xE0000; its first bytes place the SMBIOS entry point,
// the ACPI RSDT and the FRU and media lists inside that window (what lies
// outside reads zeros). Each table is built as the boot builds it; with no
// coprocessor attached the send then fails at once. Any read or write outside
// the message buffer, the block or the memory the tables name is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kelvar/entry/inventory_tables.h"
#include "kelvar/port/host/machine.h"
#include "kelvar/state/boot_state.h"
#include "sim/board/board.h"

namespace {

constexpr uint32_t kWindow = 0x000E0000;
constexpr uint32_t kWindowSize = 0x10000;
constexpr uint32_t kKtrAddress = 0x0009E100;

uint32_t Offset(const uint8_t* data, size_t size, size_t at) {
  if (at + 2 > size) return 0;
  return static_cast<uint32_t>(data[at] | data[at + 1] << 8) % kWindowSize;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sim::Board board;
  kelvar::port::host::Install(&board);
  for (size_t i = 0; i < size && i < kWindowSize; ++i)
    board.memory.Write8(kWindow + static_cast<uint32_t>(i), data[i]);

  kelvar::KtrData ktr{};
  ktr.smbiosEntryAddress = kWindow + Offset(data, size, 0);
  ktr.acpiRsdtAddress = kWindow + Offset(data, size, 2);
  ktr.fruListAddress = kWindow + Offset(data, size, 4);
  ktr.mediaListAddress = kWindow + Offset(data, size, 6);
  ktr.inventoryPresence = size > 8 ? data[8] : 3;
  const auto* bytes = reinterpret_cast<const uint8_t*>(&ktr);
  for (uint32_t i = 0; i < sizeof ktr; ++i)
    board.memory.Write8(kKtrAddress + i, bytes[i]);

  kelvar::gBoot = kelvar::BootFlowState{};
  kelvar::gBoot.frame.ktrDataAddress = kKtrAddress;
  kelvar::SyncFruTable();
  kelvar::SyncMediaTable();
  kelvar::SyncSmbiosTable();
  kelvar::SyncAsfTable();
  kelvar::port::host::Install(nullptr);
  return 0;
}
