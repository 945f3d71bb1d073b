#include "kelvar/setup/feature_state.h"

#include "kelvar/hostif/feature_settings.h"
#include "kelvar/hostif/kernel_services.h"
#include "kelvar/hostif/link_services.h"
#include "kelvar/hostif/settings_common.h"
#include "kelvar/hostif/xc_settings.h"
#include "kelvar/platform/checkpoint.h"
#include "kelvar/platform/delay.h"
#include "kelvar/platform/format.h"
#include "kelvar/setup/chooser.h"
#include "kelvar/setup/setup_state.h"
#include "kelvar/ui/failure_report.h"
#include "kelvar/ui/feature_set.h"
#include "kelvar/ui/message_box.h"
#include "kelvar/ui/popup.h"

namespace kelvar {

namespace {

// The coprocessor needs a moment after a state change before it reports
// anything about the feature.
constexpr uint32_t kSettleMs = 3000;
// Polls, 250 ms apart, for the manageability application to load: 30 s.
constexpr uint32_t kLoadAttempts = 120;
constexpr uint32_t kNoStateChosen = 0xFF;

constexpr uint16_t kCheckpointKvmAction = 0x4002;
constexpr uint16_t kCheckpointKvmFailed = 0x4E01;

uint32_t CurrentIpv6State(uint32_t interfaceSelector) {
  return interfaceSelector == kToggleWireless ? gFeatureSettings.wirelessIpv6.enabled
                                              : gFeatureSettings.wiredIpv6.enabled;
}

}  // namespace

const char* FeatureStateName(uint32_t selector) {
  switch (selector) {
    case kToggleIpv6:
      return "IPV6";
    case kToggleKvm:
      return "KVM";
    default:
      break;
  }
  switch (gActiveFeatureSet) {
    case FeatureSet::Lumora:
      return "Lumora";
    case FeatureSet::Sorvani:
      return "Sorvani Technology";
    case FeatureSet::Dravik:
      return "Dravik Upgrade";
    default:
      return "KTR";
  }
}

namespace {

// How a toggle ended: the callers report only what the chooser has not
// shown already ("Application failed to load." is its own).
enum class Toggle { kDone, kNotRead, kNotWritten, kNotLoaded };

Toggle RunToggle(uint32_t selector, uint32_t& result, uint32_t interfaceSelector) {
  uint32_t mask = 0;
  if (ReadFeatureStateMask(&mask) != 0) return Toggle::kNotRead;

  uint32_t current;
  if (selector == kToggleKvm) {
    uint32_t kvm = 0;
    if (GetKvmStateService(&kvm) != 0) return Toggle::kNotRead;
    current = kvm != 0 ? 1 : 0;
    result = current;
  } else if (selector == kToggleIpv6) {
    current = CurrentIpv6State(interfaceSelector) != 0 ? 1 : 0;
    result = current;
  } else {
    current = (mask & selector) == selector ? 1 : 0;
  }

  // The chooser moves the '*' and shows the list again before the message.
  Choices choices;
  const int32_t chosen = RunOnOffChooser(choices, static_cast<int32_t>(current));
  if (chosen == kNoChoice) return Toggle::kDone;
  result = static_cast<uint32_t>(chosen);
  if (result == current) return Toggle::kDone;

  mask ^= selector;
  char message[kFormatLimit];
  FormatString(message, "Updating Tarel(R) %s state...", FeatureStateName(selector));
  MessageBox(message, kProgressStyle);

  if (selector == kToggleIpv6) {
    // The IPv6 menu applies its own setting.
    ClosePopup();
    return Toggle::kDone;
  }
  const uint32_t failed =
      selector == kToggleKvm ? SetKvmStateService(result) : WriteFeatureStateMask(mask);
  if (failed != 0) {
    ClosePopup();
    return Toggle::kNotWritten;
  }
  DelayMs(kSettleMs);
  if (selector == kToggleManageability && current == 0 &&
      WaitForFeature(kToggleManageability, kLoadAttempts) != 0) {
    ClosePopup();
    MessageBox("Application failed to load.", kErrorNoticeStyle);
    return Toggle::kNotLoaded;
  }
  ClosePopup();
  return Toggle::kDone;
}

}  // namespace

int ToggleFeatureState(uint32_t selector, uint32_t& result, uint32_t interfaceSelector) {
  return RunToggle(selector, result, interfaceSelector) == Toggle::kDone ? 0 : 1;
}

namespace {

// The feature's state could not be read or written: said as the redirection
// menu says it of its own switches.
int ReportSelectionFailed() {
  char message[kFormatLimit];
  FormatString(message, "%s - %s %s", "Error", "Manageability Feature Selection", "update failed");
  MessageBox(message, kErrorNoticeStyle);
  return 1;
}

}  // namespace

int RunManageabilitySelection() {
  uint32_t mask = 0;
  if (ReadFeatureStateMask(&mask) != 0) return ReportSelectionFailed();
  const bool wasEnabled = (mask & kToggleManageability) != 0;
  if (wasEnabled) {
    char question[kFormatLimit];
    FormatString(question, "#C1b[Caution]\n %s\n %s\n %s",
                 "Disabling resets network settings including network ACLs",
                 "to factory defaults. System resets on Kelvar exit.", "Continue:(Y/N)");
    if (MessageBox(question, kQuestionStyle) == 0) return 0;
  }
  uint32_t state = kNoStateChosen;
  const Toggle toggle = RunToggle(kToggleManageability, state, 3);
  // A refused write comes after the chooser moved its mark and the update
  // message came and went: without a word it would pass for success.
  if (toggle == Toggle::kNotRead || toggle == Toggle::kNotWritten) return ReportSelectionFailed();
  if (toggle != Toggle::kDone) return 1;
  if (wasEnabled && state == 0) {
    // The network settings go back to factory defaults: the coprocessor
    // must restart, and nothing more may be changed in this setup.
    RaiseXcReset();
    RequestLeaveSetup();
  } else if (!wasEnabled && state == 1) {
    const FailureCode loaded = LoadFeatureSettings(&gFeatureSettings);
    if (loaded != 0) {
      // The feature is on, but its settings could not be read: say so
      // rather than show a menu of stale values.
      ReportMessageFailure(loaded);
      return 1;
    }
  }
  if (state != kNoStateChosen) gFeatureSettings.featureSelection = state;
  return 0;
}

int RunKvmAction() {
  Checkpoint(kCheckpointKvmAction);
  uint32_t state = 0;
  if (ToggleFeatureState(kToggleKvm, state, 3) != 0) {
    Checkpoint(kCheckpointKvmFailed);
    return 1;
  }
  // The chooser has already sent the new state; the record only mirrors it
  // (the feature settings save has no KVM group, so no mark is set).
  gFeatureSettings.kvmEnable = state;
  return 0;
}

}  // namespace kelvar
