/*
 * Reads the idle timeout from the coprocessor into the general settings record and writes back the
 * idle timeout and PRTC the menus marked, each over its own open and close of the host-interface
 * link. A load first waits for the feature set when the remote-offers rule offers provisioning,
 * and the load counter decides whether the record is zeroed. A save writes the PRTC only after the
 * idle timeout step went through and only when the feature rule word allows it.
 */
#include "kelvar/hostif/general_settings.h"

#include "kelvar/hostif/config_redirection.h"
#include "kelvar/hostif/host_if_link.h"
#include "kelvar/hostif/kernel_services.h"
#include "kelvar/hostif/settings_common.h"
#include "kelvar/mailbox/firmware_rules.h"
#include "kelvar/mailbox/kernel_messages.h"
#include "kelvar/platform/console.h"
#include "kelvar/platform/text.h"

namespace kelvar {

GeneralSettings gGeneralSettings;
uint32_t generalSettingsLoads;

void ResetGeneralSettingsState() {
  FillBytes(&gGeneralSettings, 0, sizeof(gGeneralSettings));
  generalSettingsLoads = 0;
}

FailureCode LoadGeneralSettings(GeneralSettings* record) {
  uint32_t caps = 0;
  if (!GetCapabilities(&caps)) return kFailLinkOpen;
  uint32_t offers = 0;
  const bool offered = GetRule(kRuleRemoteOffers, &offers, 4) && (offers & kOffersProvisioning);
  uint32_t word = 0;
  if (!GetFeatureRuleWord(&word)) return kFailRuleRead;

  if (offered) {
    const uint32_t mask = FeatureReadinessMask(word);
    // A zero readiness mask or a nonzero wait result both fail the load before the link is opened.
    if (mask == 0 || WaitForFeature(mask, kFeatureWaitAttempts) != 0)
      return kFailFeatureUnavailable;
    if (!OpenHostIfLink()) return kFailLinkOpen;
    // The first load zeroes the whole record; a later reload request drops only the PRTC marks,
    // keeping a marked idle timeout.
    if (reloadRequest.generalSettings || generalSettingsLoads == 0) {
      if (generalSettingsLoads == 0) FillBytes(record, 0, sizeof(*record));
      record->prtcFlags = 0;
      record->prtcSpare = 0;
      reloadRequest.generalSettings = false;
    }
  } else if (!OpenHostIfLink()) {
    return kFailLinkOpen;
  }

  // A marked idle timeout holds the user's edit, so the read would overwrite it and is skipped.
  if (!Marked(record->idleTimeoutFlags)) {
    uint16_t minutes = 0;
    if (!GetIdleTimeout(&minutes)) {
      SetCursor(0, 0, 0);
      CloseHostIfLink();
      return kFailIdleTimeout;
    }
    record->idleTimeout = minutes;
  }
  if (!CloseHostIfLink()) return kFailLinkClose;
  // Counted only after a clean close, so a failed load leaves the next load still treated as the
  // first.
  ++generalSettingsLoads;
  return 0;
}

FailureCode SaveGeneralSettings(GeneralSettings* record) {
  uint32_t caps = 0;
  if (!GetCapabilities(&caps)) return kFailLinkOpen;
  uint32_t word = 0;
  if (!GetFeatureRuleWord(&word)) return kFailRuleRead;
  if (!OpenHostIfLink()) return kFailLinkOpen;
  FailureCode code = 0;
  if (Marked(record->idleTimeoutFlags) && !SetIdleTimeout(record->idleTimeout))
    code = kFailIdleTimeout;
  // Checking code first means an idle timeout failure skips the PRTC write and is the value
  // returned.
  if (code == 0 && FeatureSettingsWritable(word) && Marked(record->prtcFlags)) {
    const PrtcTime& t = record->prtc;
    if (!SetPrtc(t.year, t.month, t.day, t.hour, t.minute, t.second)) code = kFailPrtc;
  }
  CloseHostIfLink();
  return code;
}

}  // namespace kelvar
