// The standard setup screen: banner bar (rows 0-1), menu frame with the menu
// title in its top border (rows 2-11), key-help bar (row 12), prompt box
// (rows 13-23) and status bar (row 24).
#pragma once

#include <stdint.h>

#include "kelvar/ui/menu.h"
#include "kelvar/ui/panel.h"

namespace kelvar {

extern Panel gBannerBar;
extern Panel gMenuFrame;
extern Panel gKeyHelpBar;
extern Panel gPromptBox;
extern Panel gStatusBar;

// The banner shown in the banner bar: product and version on the first line,
// the maker's notice on the second. The setup fills it at each entry.
constexpr uint32_t kBannerTextSize = 196;
extern char gBannerText[kBannerTextSize];

// Title of the main menu; every menu puts it back into the menu frame when it returns.
extern const char kMainMenuTitle[];

// Key-help lines.
extern const char kMenuKeyHelp[];      // menus
extern const char kInputKeyHelp[];     // input fields
extern const char kHashListKeyHelp[];  // certificate hash list

// Makes the key-help bar, prompt box and status bar afresh from the two
// static panels; once at each entry into the setup, before the first screen.
void InitScreenPanels();

// Draws the standard screen for `menu` (drawn without highlight) on the
// drawing page, shows it and copies it back. `statusLine` may be null.
void ShowMenuScreen(const char* title, Menu* menu, const char* keyHelp, const char* statusLine);

}  // namespace kelvar
