/*
 * Runs the user consent menu over the shared feature settings record. RunUserConsentMenu reads
 * which opt-in values are available and whether remote policy control is allowed, then hides items
 * to match. It passes a ConsentState to the item handler as the menu context. Both choosers post a
 * checkpoint code and then only store the new value and set its changed mark in gFeatureSettings;
 * neither sends anything to the coprocessor.
 */
#include "kelvar/setup/user_consent_menu.h"

#include "kelvar/hostif/config_redirection.h"
#include "kelvar/hostif/feature_settings.h"
#include "kelvar/hostif/link_services.h"
#include "kelvar/hostif/settings_common.h"
#include "kelvar/platform/checkpoint.h"
#include "kelvar/platform/keys.h"
#include "kelvar/setup/chooser.h"
#include "kelvar/setup/menu_items.h"
#include "kelvar/ui/menu_function.h"
#include "kelvar/ui/menu_tables.h"
#include "kelvar/ui/message_box.h"

namespace kelvar {

namespace {

enum ConsentItem : int32_t {
  ITEM_USER_OPT_IN = 0,
  ITEM_REMOTE_POLICY = 1,
};

const char* const kConsentItemTexts[kUserConsentMenuItems] = {
    "User Opt-in", "Opt-in Configurable from Remote IT", "Previous Menu"};

// Entry order matters: entries 0 and 1 are taken as opt-in values directly and entry 2 stands for
// kOptInAll.
const char* const kOptInTexts[3] = {" [ ] None", " [ ] KVM", " [ ] All"};
const char* const kPolicyTexts[2] = {" [ ] Disable Remote Control of KVM Opt-In Policy",
                                     " [ ] Enable Remote Control of KVM Opt-In Policy"};

// Availability bits of the opt-in values.
constexpr uint32_t kAllowsNone = 1u << 0;
constexpr uint32_t kAllowsKvm = 1u << 1;
constexpr uint32_t kAllowsAll = 1u << 2;

constexpr uint16_t kCheckpointOptIn = 0x4003;
constexpr uint16_t kCheckpointOptInPolicy = 0x4004;

// Lives on RunUserConsentMenu's stack and is handed to every item call as the menu context for the
// whole run.
struct ConsentState {
  uint32_t capabilityWord;
  uint32_t allowed;
};

// Any stored value outside the three known ones gives -1, so no entry starts out marked as
// current.
int32_t OptInIndex(uint32_t value) {
  return value == kOptInNone ? 0 : value == kOptInKvm ? 1 : value == kOptInAll ? 2 : -1;
}

// The opt-in value is only recorded here; the save on leaving the setup
// sends it with the policy.
void ChooseUserOptIn(const ConsentState& state) {
  Checkpoint(kCheckpointOptIn);
  // Bit i is set when entry i may be shown; KVM needs both the capability bit and its availability
  // bit. Example: allowed 0b111 without the KVM capability gives 0b101, hiding KVM.
  const uint32_t shown =
      ((state.allowed & kAllowsNone) ? 1u : 0u) |
      (((state.capabilityWord & kCapsKvm) && (state.allowed & kAllowsKvm)) ? 2u : 0u) |
      ((state.allowed & kAllowsAll) ? 4u : 0u);
  const int32_t current = OptInIndex(gFeatureSettings.optIn);
  Choices choices;
  FillChoiceList(&choices, kOptInTexts, 3, current);
  for (int32_t i = 0; i < 3; ++i)
    if (!(shown & (1u << i))) ShowMenuItem(&ChoiceList, i, false);
  uint32_t key;
  do {
    key = RunMenu(&ChoiceList);  // Insert, Delete and '+' mean nothing here
  } while (key != KEY_ENTER && key != KEY_ESC);
  if (key != KEY_ENTER) return;
  const int32_t choice = ChoiceList.selected;
  // Index 2 becomes kOptInAll, while indices 0 and 1 are used as the value itself.
  const uint32_t value = choice == 2 ? kOptInAll : static_cast<uint32_t>(choice);
  if (value == gFeatureSettings.optIn) return;
  // The mark is moved and redrawn only for a real change; an unchanged choice returns first and
  // leaves the record and its mark untouched.
  MoveChoiceMark(&choices, current, choice);
  RedrawChoiceList();
  gFeatureSettings.optInMark |= kMarkChanged;
  gFeatureSettings.optIn = value;
}

void ChooseOptInPolicy() {
  Checkpoint(kCheckpointOptInPolicy);
  // A stored value above 1 has no entry, so -1 marks none and any choice then counts as a change.
  const int32_t current =
      gFeatureSettings.optInRemote <= 1 ? static_cast<int32_t>(gFeatureSettings.optInRemote) : -1;
  Choices choices;
  const int32_t choice = RunChooser(choices, kPolicyTexts, 2, current);
  // Esc or choosing the entry already in force leaves the value and its changed mark as they were.
  if (choice == kNoChoice || choice == current) return;
  gFeatureSettings.optInPolicyMark |= kMarkChanged;
  gFeatureSettings.optInRemote = static_cast<uint32_t>(choice);
}

MenuActionResult RunConsentItem(int32_t index, void* context) {
  const ConsentState* state = static_cast<const ConsentState*>(context);
  if (index == ITEM_USER_OPT_IN) ChooseUserOptIn(*state);
  if (index == ITEM_REMOTE_POLICY) ChooseOptInPolicy();
  return MENU_STAY;
}

}  // namespace

int RunUserConsentMenu(uint32_t capabilityWord) {
  ConsentState state{capabilityWord, 0};
  uint32_t remoteConfigurable = 0;
  // Both availability words are read afresh at each entry; on failure the menu is never opened.
  if (ReadOptInAvailability(&state.allowed, &remoteConfigurable) != 0) {
    MessageBox("Failed to get Opt In Availability", kErrorNoticeStyle);
    return 1;
  }
  PrepareMenuItems(&gUserConsentMenu, kConsentItemTexts);
  // Once hidden, the policy item stays hidden for the rest of the setup.
  if (remoteConfigurable == 0) ShowMenuItem(&gUserConsentMenu, ITEM_REMOTE_POLICY, false);
  const MenuFunction function{"#C0f[#C09USER CONSENT CONFIGURATION#C0f]",
                              &gUserConsentMenu,
                              nullptr,
                              nullptr,
                              RunConsentItem,
                              false};
  // Whatever the menu function returns is dropped: leaving the menu always gives 0.
  RunMenuFunction(function, &state);
  return 0;
}

}  // namespace kelvar
