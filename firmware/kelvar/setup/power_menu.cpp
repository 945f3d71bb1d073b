// The power control menu: the power package kept in host sleep states and the
// idle timeout.
#include "kelvar/hostif/general_settings.h"
#include "kelvar/hostif/settings_common.h"
#include "kelvar/hostif/xc_settings.h"
#include "kelvar/platform/format.h"
#include "kelvar/platform/keys.h"
#include "kelvar/platform/text.h"
#include "kelvar/setup/chooser.h"
#include "kelvar/setup/general_menus.h"
#include "kelvar/setup/literal_text.h"
#include "kelvar/setup/number_entry.h"
#include "kelvar/setup/power_packages.h"
#include "kelvar/ui/input_buffers.h"
#include "kelvar/ui/menu_tables.h"
#include "kelvar/ui/message_box.h"
#include "kelvar/ui/prompt_input.h"

namespace kelvar {

namespace {

// Bit 1 of a flags word marks a value as changed by the setup.
constexpr uint32_t kChanged = 1u << 1;
// The package names are long: the chooser moves left while it shows them.
constexpr int32_t kPackageListColumn = 5;

MenuActionResult PowerAction(int32_t index, void*) {
  // Index 0 opens the package chooser, and any other index opens the idle timeout prompt.
  if (index == 0)
    RunPowerPackageChooser();
  else
    RunIdleTimeout();
  return MENU_STAY;
}

}  // namespace

int RunPowerPackageChooser() {
  static PowerPackageList packages;
  // If the read fails, only the notice is shown; no setting is touched.
  if (ReadPowerPackageList(packages) != 0) {
    MessageBox("#C1bPackage Enumeration Failed", kErrorNoticeStyle);
    return 0;
  }
  static char texts[kMaxPowerPackages][kChoiceTextSize];
  const char* pointers[kMaxPowerPackages];
  // Each choice text is the five characters " [ ] " followed by the package name, written from
  // offset 5.
  for (uint32_t i = 0; i < packages.count; ++i) {
    // The coprocessor's names are shown as they stand (no mark-up, no line
    // breaks), as much of each as the choice text holds.
    CopyText(" [ ] ", texts[i]);
    CopyLiteral(texts[i] + 5, kChoiceTextSize - 5, packages.names[i], kPowerPackageInfoLength,
                kPowerPackageNameChars, kMenuAttribute);
    pointers[i] = texts[i];
  }
  // If a package was already chosen during this setup (change bit set), the pending identifier
  // counts as current. Otherwise the coprocessor's active one does.
  const uint8_t* currentId = (gXcSettings.powerPackageFlags & kChanged) != 0
                                 ? gXcSettings.pendingPowerPackage
                                 : packages.active;
  const int32_t current = FindPowerPackage(packages, currentId);

  Choices choices;
  // ChoiceList is shared with other choosers, so its column is saved and put back after this one
  // runs.
  const int32_t column = ChoiceList.column;
  ChoiceList.column = kPackageListColumn;
  const int32_t chosen =
      RunChooser(choices, pointers, static_cast<int32_t>(packages.count), current);
  ChoiceList.column = column;
  // Esc or the same package leaves both the pending identifier and its flag untouched.
  if (chosen == kNoChoice || chosen == current) return 0;
  // Only the pending identifier and its change mark are set here. The active package in the list
  // is not altered.
  CopyBytes(gXcSettings.pendingPowerPackage, packages.ids[chosen], kPowerPackageIdLength);
  gXcSettings.powerPackageFlags |= kChanged;
  return 0;
}

int RunIdleTimeout() {
  // The shown value is kept so that after an invalid entry the field offers it again instead of
  // the rejected text.
  char before[kNumberBufferSize];
  FormatString(gNumberBuffer, "%d", gGeneralSettings.idleTimeout);
  CopyText(gNumberBuffer, before);
  while (PromptInput(INPUT_IDLE_TIMEOUT, "#C0fTimeout Value (1-65535)\n", 0) != KEY_ESC) {
    uint32_t value = 0;
    if (ParseNumberInRange(gNumberBuffer, 1, 65535, value) != 0 && IsValidIdleTimeout(value)) {
      // Entering the same value sets no change mark. For example, a timeout of 300 entered again
      // as 300 changes nothing.
      if (value != gGeneralSettings.idleTimeout) {
        // The value fits the 16-bit field because the parse caps it at 65535.
        gGeneralSettings.idleTimeout = static_cast<uint16_t>(value);
        gGeneralSettings.idleTimeoutFlags |= kChanged;
      }
      return 0;
    }
    MessageBox("Invalid Timeout value or Out of range - Try Again", kErrorNoticeStyle);
    CopyText(before, gNumberBuffer);
  }
  return 0;
}

int RunPowerControlMenu() {
  static const char* const kItems[] = {"Tarel(R) XC ON in Host Sleep States", "Idle Timeout",
                                       "Previous Menu"};
  SetMenuItemTexts(&gPowerControlMenu, kItems);
  // All three items are shown on each entry.
  for (int32_t i = 0; i < kPowerControlMenuItems; ++i)
    ShowMenuItem(&gPowerControlMenu, i, true);
  const MenuFunction function = {"#C0f[#C09TAREL(R) XC POWER CONTROL#C0f]",
                                 &gPowerControlMenu,
                                 nullptr,
                                 nullptr,
                                 PowerAction,
                                 false};
  return static_cast<int>(RunMenuFunction(function, nullptr));
}

}  // namespace kelvar
