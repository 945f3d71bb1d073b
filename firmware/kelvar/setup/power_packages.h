// The coprocessor's power packages as the setup shows them: at most eight,
// each a 16-byte identifier and a name of up to 64 characters. A coprocessor
// that reports more than eight is refused whole (the list does not fit the
// reply area the service reads it into): the chooser shows "Package
// Enumeration Failed" and the system summary fails at its power policy.
#pragma once

#include <stdint.h>

#include "kelvar/mailbox/kernel_messages.h"

namespace kelvar {

constexpr uint32_t kMaxPowerPackages = 8;

struct PowerPackageList {
  uint32_t count;  // at most kMaxPowerPackages (a longer list is refused by the read)
  uint8_t ids[kMaxPowerPackages][kPowerPackageIdLength];
  char names[kMaxPowerPackages][kPowerPackageInfoLength + 1];  // NUL-terminated
  uint8_t active[kPowerPackageIdLength];
};

// Reads the list; 0 on success, else the service's failure code.
uint32_t ReadPowerPackageList(PowerPackageList& list);
// The index of the package whose identifier is `id`, or -1.
int32_t FindPowerPackage(const PowerPackageList& list, const uint8_t* id);
inline int32_t ActivePackageIndex(const PowerPackageList& list) {
  return FindPowerPackage(list, list.active);
}

}  // namespace kelvar
