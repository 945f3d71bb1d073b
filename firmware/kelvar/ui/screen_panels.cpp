/*
 * Holds the five panels of the standard setup screen and the fixed texts shown in them.
 * InitScreenPanels rebuilds the three lower panels from the banner bar and the menu frame.
 * ShowMenuScreen draws all five, with a menu, on the drawing page and then shows that page.
 */
#include "kelvar/ui/screen_panels.h"

#include "kelvar/platform/console.h"

namespace kelvar {

namespace {

constexpr uint32_t kBarFlags = PF_NO_FRAME | PF_CENTER_LINES | PF_VCENTER;
constexpr uint32_t kPromptBoxFlags = PF_NO_FILL | PF_VCENTER | PF_CENTER_LINES;

}  // namespace

char gBannerText[kBannerTextSize];

const char kMainMenuTitle[] = "#C0f[#C09MAIN MENU#C0f]";

const char kMenuKeyHelp[] = "[ESC]=Exit          [\x18\x19]=Select          [ENTER]=Access";
const char kInputKeyHelp[] = "[ESC]=Exit                                     [ENTER]=Submit";
const char kHashListKeyHelp[] =
    "[ESC]=Exit     [INS]=Add     [DEL]=Del     [+]=Active     [ENTER]=View";

Panel gBannerBar = {0, 0, 80, 2, kBarFlags, 0x00, 0x1F, nullptr, gBannerText, nullptr};
Panel gMenuFrame = {0, 2, 80, 10, 0, 0x0F, 0x00, nullptr, kMainMenuTitle, nullptr};

// Copies of the two panels above, as InitScreenPanels makes them (so that a
// dialog shown before the first InitScreenPanels still has its panels).
Panel gKeyHelpBar = {0, 12, 80, 1, kBarFlags, 0x00, 0x1F, nullptr, nullptr, nullptr};
Panel gPromptBox = {0, 13, 80, 11, kPromptBoxFlags, 0x0F, 0x00, nullptr, nullptr, nullptr};
Panel gStatusBar = {0, 24, 80, 1, kBarFlags, 0x00, 0x1F, nullptr, nullptr, nullptr};

// Each copy keeps the source panel's column, width and colours. Only row, height and text are
// changed, and the prompt box also gets its own flags.
void InitScreenPanels() {
  gKeyHelpBar = gBannerBar;
  gKeyHelpBar.row = 12;
  gKeyHelpBar.height = 1;
  gKeyHelpBar.text = nullptr;

  gStatusBar = gBannerBar;
  gStatusBar.row = 24;
  gStatusBar.height = 1;
  gStatusBar.text = nullptr;

  gPromptBox = gMenuFrame;
  gPromptBox.row = 13;
  gPromptBox.height = 11;
  gPromptBox.flags = kPromptBoxFlags;
  gPromptBox.text = nullptr;
}

void ShowMenuScreen(const char* title, Menu* menu, const char* keyHelp, const char* statusLine) {
  const uint8_t page = static_cast<uint8_t>(gConsole.drawingPage);
  gMenuFrame.text = title;
  gBannerBar.text = gBannerText;
  DrawPanel(gBannerBar, page);
  DrawPanel(gMenuFrame, page);

  gPromptBox.text = nullptr;
  // Clearing PF_NO_FILL makes the prompt box paint its background, which blanks whatever a dialog
  // left there. The flag stays cleared until the next InitScreenPanels.
  gPromptBox.flags &= ~static_cast<uint32_t>(PF_NO_FILL);
  DrawPanel(gPromptBox, page);

  gKeyHelpBar.text = keyHelp;
  gStatusBar.text = statusLine;
  DrawPanel(gKeyHelpBar, page);
  DrawPanel(gStatusBar, page);

  // MF_DRAW_ONLY is set only for this call and cleared afterwards. The menu's flags are left
  // unchanged unless MF_DRAW_ONLY was already set.
  menu->flags |= MF_DRAW_ONLY;
  RunMenu(menu);
  menu->flags &= ~static_cast<uint32_t>(MF_DRAW_ONLY);

  // CopyBack puts the shown screen onto the drawing page, so the next drawing starts from it.
  Present();
  CopyBack();
}

}  // namespace kelvar
