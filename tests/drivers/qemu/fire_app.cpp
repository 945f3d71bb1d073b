// Fire application: announces the boot screen, then reports the outcome.
#include "drivers/common/memory.h"
#include "drivers/os_chooser/chooser_guids.h"
#include "drivers/os_chooser/os_chooser.h"
#include "drivers/uefi/system_table.h"
#include "harness.h"

namespace harness {
// Defined in print.cpp; Print and PrintHex write through its console, so EfiMain must set it
// before the first Print.
extern uefi::SystemTable* gSystemTable;
}

extern "C" uefi::Status EfiMain(uefi::Handle, uefi::SystemTable* st) {
  using namespace harness;
  gSystemTable = st;
  uefi::BootServices* bs = st->bootServices;

  Print(u"FIRE boot screen\r\n");
  // Static so the address handed to InstallProtocolInterface stays valid after EfiMain returns;
  // only the address is used as the interface, its contents are never read here.
  static uint64_t bootScreen;
  uefi::Handle handle = nullptr;
  uefi::Status s = bs->InstallProtocolInterface(&handle, &os_chooser::kBootScreenProtocolGuid,
                                                uefi::kNativeInterface, &bootScreen);
  PrintHex(u"FIRE installed: ", s);

  uint32_t value = 0;
  // A stored value larger than these four bytes makes GetVariable fail with a too-small status,
  // which takes the missing branch.
  uint64_t size = sizeof value;
  uint32_t attributes = 0;
  s = st->runtimeServices->GetVariable(os_chooser::kBootFlowVariableName,
                                       &os_chooser::kBootFlowVariableGuid, &attributes, &size,
                                       &value);
  if (uefi::IsError(s)) {
    PrintHex(u"FIRE BootFlow missing: ", s);
  } else {
    PrintHex(u"FIRE BootFlow=", value);
    PrintHex(u"FIRE BootFlow attributes=", attributes);
  }

  void* found = nullptr;
  if (!uefi::IsError(
          bs->LocateProtocol(&os_chooser::kOptionRomPolicyProtocolGuid, nullptr, &found))) {
    // Sixteen bytes, the last eight zero; CheckRom receives a pointer to the image pointer, and
    // its status is printed.
    static uint8_t rom[16] = {0x55, 0xAA, 0x13, 0xEB, 0x6F, 0x59, 0x20, 0x39};
    void* image = rom;
    auto* policy = static_cast<os_chooser::OptionRomPolicyProtocol*>(found);
    PrintHex(u"FIRE ROM check=", policy->CheckRom(nullptr, nullptr, &image));
  }

  // Reset so that a failed second lookup leaves found null rather than the policy pointer.
  found = nullptr;
  if (!uefi::IsError(bs->LocateProtocol(&kRecordProtocolGuid, nullptr, &found))) {
    auto* record = static_cast<RecordProtocol*>(found);
    PrintHex(u"FIRE script entries=", record->entries);
    // ScriptWrite in the harness driver stops recording at 32, so this stays inside entry[32].
    for (uint32_t i = 0; i < record->entries; ++i) {
      const ScriptEntry& e = record->entry[i];
      PrintHex(u"FIRE script port=", e.address);
      PrintHex(u"FIRE script value=", e.value);
    }
  }
  Print(u"FIRE done\r\n");
  return uefi::kSuccess;
}
