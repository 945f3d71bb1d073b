/*
 * Reads the coprocessor's power package list into a PowerPackageList and finds a package by its
 * identifier. The read clears the list, lets the service fill the identifiers and the active
 * identifier directly, and copies each name from a static slot array into the list.
 */
#include "kelvar/setup/power_packages.h"

#include "kelvar/hostif/kernel_services.h"
#include "kelvar/platform/text.h"

namespace kelvar {

static_assert(kMaxPowerPackages == kPowerPackageSlots);

uint32_t ReadPowerPackageList(PowerPackageList& list) {
  static char names[kPowerPackageSlots][kPowerPackageNameSize];
  uint8_t count = 0;
  // The list is cleared first, so every slot past the reported count holds zeros.
  FillBytes(&list, 0, sizeof list);
  const uint32_t result = ReadPowerPackages(&count, list.ids, names, list.active);
  if (result != 0) return result;
  // The service keeps to the eight slots; the list does so again, whatever
  // count it reports.
  list.count = count < kMaxPowerPackages ? count : kMaxPowerPackages;
  for (uint32_t i = 0; i < list.count; ++i)
    for (uint32_t c = 0; c < kPowerPackageNameSize && names[i][c] != '\0'; ++c)
      list.names[i][c] = names[i][c];
  return 0;
}

// A linear scan that compares whole identifiers. It gives -1 when none matches, which is also the
// result for an empty list.
int32_t FindPowerPackage(const PowerPackageList& list, const uint8_t* id) {
  for (uint32_t i = 0; i < list.count; ++i)
    if (CompareBytes(list.ids[i], id, kPowerPackageIdLength) == 0) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace kelvar
