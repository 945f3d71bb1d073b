#include "kelvar/hostif/kernel_services.h"

#include "kelvar/hostif/settings_common.h"
#include "kelvar/mailbox/firmware_rules.h"
#include "kelvar/mailbox/kernel_messages.h"
#include "kelvar/platform/delay.h"
#include "kelvar/platform/text.h"
#include "kelvar/state/boot_state.h"

namespace kelvar {
namespace {

// The package list as the kernel sends it: header, count at byte 4, the
// identifiers from byte 8. A list longer than the callers' arrays does not
// fit here and is refused as a failed read (a coprocessor fault; boards
// carry a handful of packages), so the image keeps no room for 255 of them.
constexpr uint16_t kPackageListSize = 8 + kPowerPackageSlots * kPowerPackageIdLength;
uint8_t packageList[kPackageListSize];

}  // namespace

FailureCode ReadPowerPackages(uint8_t* count, uint8_t (*identifiers)[16],
                              char (*names)[kPowerPackageNameSize], uint8_t* active) {
  if (!ListPowerPackages(packageList, kPackageListSize)) return kFailPowerPackage;
  const uint8_t n = packageList[4];
  for (uint8_t i = 0; i < n; ++i)
    CopyBytes(identifiers[i], packageList + 8 + i * kPowerPackageIdLength, kPowerPackageIdLength);
  for (uint8_t i = 0; i < n; ++i) {
    uint8_t info[kPowerPackageInfoLength];
    if (!GetPowerPackageInfo(identifiers[i], info)) return kFailPowerPackage;
    CopyBytes(names[i], info, kPowerPackageNameSize);
  }
  if (!GetActivePowerPackage(active)) return kFailPowerPackage;
  *count = n;
  return 0;
}

uint32_t RequestPlatformReset() {
  return ResetRequest() ? 0 : 3;
}

uint32_t ReadFeatureStateMask(uint32_t* mask) {
  return GetFeatureState(mask) ? 0 : 1;
}

uint32_t WriteFeatureStateMask(uint32_t mask) {
  return SetRule21(mask) ? 0 : 1;
}

uint32_t WaitForFeature(uint32_t mask, uint32_t attempts) {
  uint32_t state = 0;
  if (!GetFeatureState(&state) || (state & mask) == 0) return 1;
  for (uint32_t i = 0; i < attempts; ++i) {
    if (i != 0) DelayMs(kFeatureWaitPollMs);
    uint32_t ready = 0;
    if (GetFeatureReady(&ready) && (ready & mask) != 0) return 0;
  }
  return 1;
}

uint32_t ReadProvisioningAllowed() {
  uint32_t offers = 0;
  return GetRule(kRuleRemoteOffers, &offers, 4) && (offers & kOffersProvisioning) != 0 ? 0 : 1;
}

uint32_t GetM3MoffOverride(uint32_t* value) {
  uint16_t v = 0;
  if (!GetRule29(&v)) return 1;
  *value = v;
  return 0;
}

uint32_t SetM3MoffOverride(uint32_t value) {
  return SetRule29(static_cast<uint8_t>(value)) ? 0 : 1;
}

uint32_t GetSouthClink(uint32_t* value) {
  uint16_t v = 0;
  if (!GetRule26(&v)) return 1;
  *value = v;
  return 0;
}

uint32_t SetSouthClink(uint32_t value) {
  return SetRule26(static_cast<uint8_t>(value)) ? 0 : 1;
}

uint32_t ReadFeatureRuleWord(uint32_t* value) {
  if (!GetFeatureRuleWord(value)) return 1;
  gBoot.featureRuleWord = *value;
  return 0;
}

}  // namespace kelvar
