/*
 * Holds the process-wide reload request and the helpers around it. RequestReload raises all three
 * parts, each record's own load clears its part, and ReloadRequested reports whether any part is
 * still raised. ResetSettingsState returns every record, the XC settings and the kept passwords to
 * zero.
 */
#include "kelvar/hostif/settings_common.h"

#include "kelvar/hostif/certificate_hashes.h"
#include "kelvar/hostif/feature_settings.h"
#include "kelvar/hostif/general_settings.h"
#include "kelvar/hostif/password_services.h"
#include "kelvar/hostif/xc_settings.h"
#include "kelvar/platform/text.h"
#include "kelvar/state/boot_state.h"

namespace kelvar {

ReloadRequest reloadRequest;

void RequestReload() {
  reloadRequest = {true, true, true};
}

bool ReloadRequested() {
  return reloadRequest.featureSettings || reloadRequest.generalSettings ||
         reloadRequest.certificateHashes;
}

void ResetSettingsState() {
  reloadRequest = {};
  ResetFeatureSettingsState();
  ResetGeneralSettingsState();
  ResetCertificateHashState();
  FillBytes(&gXcSettings, 0, sizeof(gXcSettings));
  ForgetKeptPasswords();
}

void RaiseXcReset() {
  gBoot.xcResetRequested = true;
}

}  // namespace kelvar
