#include "drivers/os_chooser/os_chooser.h"

#include "drivers/common/memory.h"
#include "drivers/common/variable.h"
#include "drivers/os_chooser/chooser_guids.h"
#include "drivers/uefi/guids.h"
#include "drivers/uefi/legacy.h"

namespace os_chooser {

DriverGlobals gGlobals;

namespace {

// The held-back ROM: signature 0xAA55, 19 blocks of 512 bytes, and the first
// bytes of its code.
constexpr uint8_t kRomPrefix[8] = {0x55, 0xAA, 0x13, 0xEB, 0x6F, 0x59, 0x20, 0x39};

uefi::Status EFIAPI AlwaysSuccess(void*, void*, void**) {
  return uefi::kSuccess;
}
uefi::Status EFIAPI AlwaysUnsupported(void*, void*, void**) {
  return uefi::kUnsupported;
}

// Creates a signal event at TPL_CALLBACK and registers it for `protocol`.
void NotifyOnProtocol(const uefi::Guid* protocol, uefi::EventNotify function, void** registration) {
  uefi::Event event = nullptr;
  if (uefi::IsError(gGlobals.bootServices->CreateEvent(uefi::kEvtNotifySignal, uefi::kTplCallback,
                                                       function, nullptr, &event)))
    return;
  gGlobals.bootServices->RegisterProtocolNotify(protocol, event, registration);
}

// First handle carrying `protocol`, and its interface (null when none).
void* FirstInterface(const uefi::Guid* protocol) {
  uefi::BootServices* bs = gGlobals.bootServices;
  uefi::Handle* handles = nullptr;
  uint64_t count = 0;
  void* found = nullptr;
  if (uefi::IsError(bs->LocateHandleBuffer(uefi::kByProtocol, protocol, nullptr, &count, &handles)))
    return nullptr;
  if (count > 0 && uefi::IsError(bs->HandleProtocol(handles[0], protocol, &found))) found = nullptr;
  if (handles != nullptr) bs->FreePool(handles);
  return found;
}

}  // namespace

OptionRomPolicyProtocol gOptionRomPolicy = {CheckRom, AlwaysSuccess, AlwaysUnsupported};

uefi::Status EFIAPI CheckRom(void*, void*, void** romImage) {
  // A null image pointer is treated like a null argument: nothing to refuse.
  if (romImage == nullptr || *romImage == nullptr) return uefi::kSuccess;
  if (drivers::CompareMem(*romImage, kRomPrefix, sizeof(kRomPrefix)) != 0) return uefi::kSuccess;
  return gGlobals.romAllowed == 0 ? uefi::kAborted : uefi::kSuccess;
}

void EFIAPI LegacyBiosStep(uefi::Event event, void*) {
  auto* region =
      static_cast<uefi::LegacyRegionProtocol*>(FirstInterface(&uefi::kLegacyRegionProtocolGuid));
  auto* bios =
      static_cast<uefi::LegacyBiosProtocol*>(FirstInterface(&uefi::kLegacyBiosProtocolGuid));
  // Both interfaces are needed; a platform that lacks one gets no string.
  if (region != nullptr && bios != nullptr) {
    uint32_t granularity = 0;
    region->UnLock(region, 0xE0000, 0x20000, &granularity);
    void* target = nullptr;
    if (!uefi::IsError(bios->GetLegacyRegion(bios, sizeof(kIdentification),
                                             uefi::kLegacyRegionFSegment, 16, &target)) &&
        target != nullptr)
      drivers::CopyMem(target, kIdentification, sizeof(kIdentification));
  }
  gGlobals.bootServices->CloseEvent(event);
}

uefi::Status DriverEntry(uefi::Handle imageHandle, uefi::SystemTable* systemTable) {
  if (gGlobals.systemTable == nullptr) {
    gGlobals.imageHandle = imageHandle;
    gGlobals.systemTable = systemTable;
    gGlobals.bootServices = systemTable->bootServices;
    gGlobals.runtimeServices = systemTable->runtimeServices;
  }
  uefi::BootServices* bs = gGlobals.bootServices;

  uefi::Handle handle = nullptr;
  uefi::Status s = bs->InstallProtocolInterface(&handle, &kOptionRomPolicyProtocolGuid,
                                                uefi::kNativeInterface, &gOptionRomPolicy);
  if (uefi::IsError(s)) return s;

  NotifyOnProtocol(&uefi::kLegacyBiosProtocolGuid, LegacyBiosStep,
                   &gGlobals.legacyBiosRegistration);

  void* setup = nullptr;
  uint64_t size = 0;
  s = drivers::ReadWholeVariable(gGlobals.systemTable, kSetupVariableName, &kSetupVariableGuid,
                                 &setup, &size, nullptr);
  // A "Setup" too short to hold the switch byte counts as switched off.
  if (!uefi::IsError(s) && setup != nullptr && size > kSetupChooserByte &&
      static_cast<const uint8_t*>(setup)[kSetupChooserByte] != 0)
    NotifyOnProtocol(&kBootScreenProtocolGuid, ChooserStep, &gGlobals.bootScreenRegistration);
  if (setup != nullptr) bs->FreePool(setup);
  return uefi::kSuccess;
}

}  // namespace os_chooser
