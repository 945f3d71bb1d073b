// What the setup knows about this entry: the coprocessor's state and feature
// set as read at entry, the login, and the requests that menus make of the
// main loop. One static record, cleared at each entry into the setup.
#pragma once

#include <stdint.h>

#include "kelvar/hostif/xc_settings.h"
#include "kelvar/state/frame.h"

namespace kelvar {

struct SetupState {
  const ParameterFrame* frame;  // the boot's copy of the parameter frame
  uint32_t capabilityWord;      // firmware rule 0, as the XC settings load read it
  uint32_t featureRuleWord;     // firmware rule 0x1D, read at entry
  bool restricted;              // the coprocessor answers no settings commands
  bool xcEnabled;               // not restricted and the XC state is 1
  bool wirelessPresent;         // a wireless LAN interface answered at entry
  bool loggedIn;
  bool forcedChange;           // the factory-default password must be replaced
  bool featureSettingsLoaded;  // the feature-set branch was opened after a good load
  bool oemDebugHidden;         // once hidden, the OEM debug item stays hidden
};

extern SetupState gSetup;

// Bits of the capability word and of the feature rule word that the menus read.
constexpr uint32_t kCapFeatureSetItem = 1u << 2;
constexpr uint32_t kCapIpv6 = 1u << 17;
constexpr uint32_t kCapKvm = 1u << 18;
constexpr uint32_t kCapVlan = 1u << 20;
constexpr uint32_t kRuleWordFeatureSetItem = 1u << 4;
constexpr uint32_t kRuleWordNoPassword = 1u << 5;
// Bit of the feature-state mask (firmware rule 0x20): the manageability
// feature of the feature set in force.
constexpr uint32_t kManageabilityFeature = 1u << 2;

// Asks the main loop to save and leave the setup without the exit question
// (a state change that needs the coprocessor reset, too many password attempts).
// The flag is the XC settings record's, which its load keeps.
inline void RequestLeaveSetup() {
  gXcSettings.leaveNow = 1;
}
inline bool LeaveSetupRequested() {
  return gXcSettings.leaveNow != 0;
}

// Whether the setup runs without asking for the XC password (bit 5 of the
// feature rule word): no login and no password change item.
inline bool PasswordNotAsked() {
  return (gSetup.featureRuleWord & kRuleWordNoPassword) != 0;
}

}  // namespace kelvar
