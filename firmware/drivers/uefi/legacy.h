// Compatibility-support protocols of the platform: the legacy BIOS protocol
// and the legacy region protocol that opens the E- and F-segments for writing.
#pragma once

#include "drivers/uefi/types.h"

namespace uefi {

// Region codes of GetLegacyRegion.
constexpr uint64_t kLegacyRegionAny = 0;
constexpr uint64_t kLegacyRegionFSegment = 1;
constexpr uint64_t kLegacyRegionESegment = 2;

struct LegacyBiosProtocol {
  AnyFunctionSlot Int86;
  AnyFunctionSlot FarCall86;
  AnyFunctionSlot CheckPciRom;
  AnyFunctionSlot InstallPciRom;
  AnyFunctionSlot LegacyBoot;
  AnyFunctionSlot UpdateKeyboardLedStatus;
  AnyFunctionSlot GetBbsInfo;
  AnyFunctionSlot ShadowAllLegacyOproms;
  AnyFunctionSlot PrepareToBootEfi;
  // Reserves `legacyMemorySize` bytes below 1 MB in the given region, aligned
  // to `alignment` bytes, and gives their address.
  Status(EFIAPI* GetLegacyRegion)(LegacyBiosProtocol* self, uint64_t legacyMemorySize,
                                  uint64_t region, uint64_t alignment, void** legacyMemoryAddress);
  AnyFunctionSlot CopyLegacyRegion;
  AnyFunctionSlot BootUnconventionalDevice;
};
static_assert(offsetof(LegacyBiosProtocol, GetLegacyRegion) == 0x48);
static_assert(sizeof(LegacyBiosProtocol) == 0x60);

struct LegacyRegionProtocol {
  Status(EFIAPI* Decode)(LegacyRegionProtocol* self, uint32_t start, uint32_t length, bool* on);
  Status(EFIAPI* Lock)(LegacyRegionProtocol* self, uint32_t start, uint32_t length,
                       uint32_t* granularity);
  Status(EFIAPI* BootLock)(LegacyRegionProtocol* self, uint32_t start, uint32_t length,
                           uint32_t* granularity);
  Status(EFIAPI* UnLock)(LegacyRegionProtocol* self, uint32_t start, uint32_t length,
                         uint32_t* granularity);
};
static_assert(offsetof(LegacyRegionProtocol, UnLock) == 0x18);

}  // namespace uefi
