// libFuzzer target: the platform tables the firmware fingerprints and sends,
// as a hostile BIOS could leave them in memory. The input is laid out in
// flat memory from 0xE0000; its first bytes place the SMBIOS entry point,
// the ACPI RSDT and the FRU and media lists inside that window (what lies
// outside reads zeros). Each table is built as the boot builds it and sent
// over an open link to the simulated coprocessor and its application, which
// answer at once: without them each send waited out the transport's bounded
// waits and the target managed a few inputs a second. Any read or write
// outside the message buffer, the block or the memory the tables name is a
// finding.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kelvar/entry/crc32.h"
#include "kelvar/entry/inventory_tables.h"
#include "kelvar/hostif/host_if_frame.h"
#include "kelvar/hostif/host_if_link.h"
#include "kelvar/mailbox/corvex_device.h"
#include "kelvar/mailbox/corvex_transport.h"
#include "kelvar/port/host/machine.h"
#include "kelvar/state/boot_state.h"
#include "sim/board/board.h"
#include "sim/xcelon/app_management.h"
#include "sim/xcelon/scenario.h"
#include "sim/xcelon/xcelon.h"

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
  const sim::xcelon::Scenario scenario = sim::xcelon::DefaultScenario();
  auto xc = sim::xcelon::Xcelon::Install(board, kelvar::kDefaultCorvexDevice, scenario);
  sim::xcelon::ManagementApp app(scenario.application);
  xc->SetClientHandler(app.Handler(board.clock));
  board.memory.Load(kWindow, data, size < kWindowSize ? size : kWindowSize);

  kelvar::KtrData ktr{};
  ktr.smbiosEntryAddress = kWindow + Offset(data, size, 0);
  ktr.acpiRsdtAddress = kWindow + Offset(data, size, 2);
  ktr.fruListAddress = kWindow + Offset(data, size, 4);
  ktr.mediaListAddress = kWindow + Offset(data, size, 6);
  ktr.inventoryPresence = size > 8 ? data[8] : 3;
  board.memory.Load(kKtrAddress, &ktr, sizeof ktr);

  kelvar::gBoot = kelvar::BootFlowState{};
  kelvar::gBoot.quiet = true;
  kelvar::gBoot.frame.ktrDataAddress = kKtrAddress;
  kelvar::ResetMailboxState();
  kelvar::ResetHostIfState();
  kelvar::gCorvexDevice = kelvar::kDefaultCorvexDevice;
  kelvar::BuildCrcTable();
  // The simulated coprocessor is healthy: a link it does not open or close
  // is a fault of the transport or the simulation, not of the tables.
  if (!kelvar::MailboxInit() || !kelvar::OpenHostIfLink()) __builtin_trap();
  kelvar::SyncFruTable();
  kelvar::SyncMediaTable();
  kelvar::SyncSmbiosTable();
  kelvar::SyncAsfTable();
  if (!kelvar::CloseHostIfLink()) __builtin_trap();
  kelvar::port::host::Install(nullptr);
  return 0;
}
