// os_chooser: holds back one legacy option ROM until the user allows it,
// leaves an identification string in the legacy BIOS F-segment, and shows a
// timed three-way OS choice when the platform's boot screen appears.
#pragma once

#include "drivers/uefi/system_table.h"

namespace os_chooser {

// Option-ROM policy protocol: three functions in this order.
struct OptionRomPolicyProtocol {
  // Refuses (EFI_ABORTED) the particular ROM while it is not allowed.
  uefi::Status(EFIAPI* CheckRom)(void* first, void* second, void** romImage);
  uefi::Status(EFIAPI* AlwaysSuccess)(void* first, void* second, void** romImage);
  uefi::Status(EFIAPI* AlwaysUnsupported)(void* first, void* second, void** romImage);
};
static_assert(sizeof(OptionRomPolicyProtocol) == 24);

// Remembered on the first call of the entry only, plus the ROM-allowed flag.
struct DriverGlobals {
  uefi::Handle imageHandle;
  uefi::SystemTable* systemTable;
  uefi::BootServices* bootServices;
  uefi::RuntimeServices* runtimeServices;
  uint8_t romAllowed;
  void* legacyBiosRegistration;
  void* bootScreenRegistration;
};
extern DriverGlobals gGlobals;
extern OptionRomPolicyProtocol gOptionRomPolicy;

// The ten bytes left in the F-segment: "MXLQB7315" and a zero.
constexpr char kIdentification[10] = "MXLQB7315";

uefi::Status DriverEntry(uefi::Handle imageHandle, uefi::SystemTable* systemTable);

// The first protocol function.
uefi::Status EFIAPI CheckRom(void* first, void* second, void** romImage);

// Notification functions: the legacy BIOS protocol arrived; the boot screen
// appeared.
void EFIAPI LegacyBiosStep(uefi::Event event, void* context);
void EFIAPI ChooserStep(uefi::Event event, void* context);

}  // namespace os_chooser
