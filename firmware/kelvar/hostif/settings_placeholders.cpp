// Placeholders of the settings services until each is built: every one
// reports failure.
#include "kelvar/entry/boot_state.h"
#include "kelvar/hostif/certificate_hashes.h"
#include "kelvar/hostif/feature_settings.h"
#include "kelvar/hostif/fqdn_assembly.h"
#include "kelvar/hostif/general_settings.h"
#include "kelvar/hostif/kernel_services.h"
#include "kelvar/hostif/link_services.h"
#include "kelvar/hostif/password_services.h"
#include "kelvar/hostif/settings_common.h"
#include "kelvar/hostif/xc_settings.h"

namespace kelvar {

// Three reload flags, zero at start; nothing shown here clears them.
ReloadRequest reloadRequest;
// Sets all three flags at once, so ReloadRequested stays true until the flags are cleared
// elsewhere.
void RequestReload() {
  reloadRequest = {true, true, true};
}
// One set flag is enough to report a pending reload.
bool ReloadRequested() {
  return reloadRequest.featureSettings || reloadRequest.generalSettings ||
         reloadRequest.certificateHashes;
}
// Only raises the boot flag, and never clears it or resets anything itself; SaveXcSettings raises
// it before writing a changed XC state or update mode.
void RaiseXcReset() {
  gBoot.xcResetRequested = true;
}

// The counters and lengths below keep their zero start values, because no function here updates
// them.
FeatureSettings gFeatureSettings;
uint32_t featureSettingsLoads;
uint32_t hostLengthAsRead;
uint32_t fqdnLengthAsRead;
// Returns without touching the record, so the caller's copy keeps whatever it held before.
FailureCode LoadFeatureSettings(FeatureSettings*) {
  return kFailLinkOpen;
}
FailureCode SaveFeatureSettings(FeatureSettings*) {
  return kFailLinkOpen;
}
void ResetFeatureSettingsState() {}
// Writes neither the output text nor its length.
bool AssembleFqdn(const FqdnParts&, char*, uint32_t*) {
  return false;
}

XcSettings gXcSettings;
// Returns 1, the code that LoadXcSettings uses for a failed platform read, and leaves the record
// unchanged.
FailureCode LoadXcSettings(XcSettings*) {
  return 1;
}
FailureCode SaveXcSettings(XcSettings*) {
  return kFailXcState;
}

// Both records keep their zero start values; ForgetKeptPasswords does nothing to them.
PasswordRecord keptPasswords[2];
// Every password is answered kPasswordWrong, whatever the record holds.
uint32_t VerifyPassword(const PasswordRecord*) {
  return kPasswordWrong;
}
// Returns 0 without storing anything.
uint32_t SetPassword(const PasswordRecord*) {
  return 0;
}
void ForgetKeptPasswords() {}

FailureCode ReadPowerPackages(uint8_t*, uint8_t (*)[16], char (*)[kPowerPackageNameSize],
                              uint8_t*) {
  return kFailPowerPackage;
}
// Returns 3 without requesting any reset.
uint32_t RequestPlatformReset() {
  return 3;
}
// This and the reads below return 1 without writing their output word, so the caller's variable
// keeps its prior value.
uint32_t ReadFeatureStateMask(uint32_t*) {
  return 1;
}
uint32_t WriteFeatureStateMask(uint32_t) {
  return 1;
}
uint32_t WaitForFeature(uint32_t, uint32_t) {
  return 1;
}
uint32_t ReadProvisioningAllowed() {
  return 1;
}
uint32_t GetM3MoffOverride(uint32_t*) {
  return 1;
}
uint32_t SetM3MoffOverride(uint32_t) {
  return 1;
}
uint32_t GetSouthClink(uint32_t*) {
  return 1;
}
uint32_t SetSouthClink(uint32_t) {
  return 1;
}
uint32_t ReadFeatureRuleWord(uint32_t*) {
  return 1;
}

GeneralSettings gGeneralSettings;
uint32_t generalSettingsLoads;
FailureCode LoadGeneralSettings(GeneralSettings*) {
  return kFailLinkOpen;
}
FailureCode SaveGeneralSettings(GeneralSettings*) {
  return kFailLinkOpen;
}
void ResetGeneralSettingsState() {}

CertificateHashTable gCertificateHashes;
HashSlot savedCertificateHashes[kHashSlots];
uint32_t certificateHashLoads;
// Reports every slot empty regardless of its bytes, so savedCertificateHashes is treated as
// holding nothing.
bool HashSlotEmpty(const HashSlot&) {
  return true;
}
FailureCode LoadCertificateHashes(CertificateHashTable*) {
  return kFailLinkOpen;
}
FailureCode SaveCertificateHashes(CertificateHashTable*) {
  return kFailLinkOpen;
}
void ResetCertificateHashState() {}

// Returns 2 and fills neither the status nor the settings.
uint32_t ReadIpv6Configuration(uint32_t, Ipv6Status*, Ipv6Settings*) {
  return 2;
}
uint32_t ProbeWirelessLan() {
  return 1;
}
uint32_t Unprovision(uint32_t) {
  return 1;
}
uint32_t SetPidPpsService(FeatureSettings*) {
  return 1;
}
uint32_t DeletePidPpsService(FeatureSettings*) {
  return 1;
}
uint32_t SetRemoteConfigurationService(FeatureSettings*) {
  return 1;
}
// From here on every service answers 2, whether its result is typed FailureCode or uint32_t.
FailureCode SetVlanService(FeatureSettings*) {
  return 2;
}
FailureCode SetSolIderAuthenticationService(uint16_t) {
  return 2;
}
FailureCode SetSolService(uint16_t) {
  return 2;
}
FailureCode SetIderService(uint16_t) {
  return 2;
}
FailureCode SetLegacyRedirectionService(uint32_t) {
  return 2;
}
uint32_t ReadFunctionalityLevel(uint32_t*) {
  return 2;
}
uint32_t ActivateNetworkAccessService() {
  return 2;
}
uint32_t StartRemoteConfigurationService() {
  return 2;
}
uint32_t HaltRemoteConfigurationService() {
  return 2;
}
uint32_t ReadSystemUuid(uint8_t*) {
  return 2;
}
FailureCode SetKvmStateService(uint32_t) {
  return 2;
}
FailureCode GetKvmStateService(uint32_t*) {
  return 2;
}
FailureCode ReadOptInAvailability(uint32_t*, uint32_t*) {
  return 2;
}

}  // namespace kelvar
