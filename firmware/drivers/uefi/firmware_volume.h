// Firmware volume protocol (the pre-PI "framework" form that the platform's
// firmware volumes publish): only ReadSection is used.
#pragma once

#include "drivers/uefi/types.h"

namespace uefi {

constexpr uint8_t kSectionRaw = 0x19;

struct FirmwareVolumeProtocol {
  AnyFunctionSlot GetVolumeAttributes;
  AnyFunctionSlot SetVolumeAttributes;
  AnyFunctionSlot ReadFile;
  // Reads section `sectionInstance` of type `sectionType` of file `nameGuid`.
  // With *buffer null the volume allocates pool memory for the section (the
  // caller frees it); otherwise at most *bufferSize bytes are copied.
  Status(EFIAPI* ReadSection)(FirmwareVolumeProtocol* self, const Guid* nameGuid,
                              uint8_t sectionType, uint64_t sectionInstance, void** buffer,
                              uint64_t* bufferSize, uint32_t* authenticationStatus);
  AnyFunctionSlot WriteFile;
  AnyFunctionSlot GetNextFile;
  uint32_t keySize;
  Handle parentHandle;
};
static_assert(offsetof(FirmwareVolumeProtocol, ReadSection) == 0x18);
static_assert(sizeof(FirmwareVolumeProtocol) == 0x40);

}  // namespace uefi
