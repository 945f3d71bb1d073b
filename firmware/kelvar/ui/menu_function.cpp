/*
 * Runs one setup menu until it is left. It copies the title, clears the selection so RunMenu picks
 * one, then each round recomputes the shown items, shows the menu screen and runs the menu. Esc
 * leaves, and any other key that is not Enter just redraws. Enter either leaves on the last item
 * or calls the action.
 */
#include "kelvar/ui/menu_function.h"

#include "kelvar/platform/keys.h"
#include "kelvar/ui/screen_panels.h"

namespace kelvar {

namespace {

constexpr uint32_t kTitleSize = 96;

}  // namespace

uint32_t RunMenuFunction(const MenuFunction& function, void* context) {
  Menu* menu = function.menu;
  menu->selected = -1;
  char title[kTitleSize];
  uint32_t n = 0;
  // A title longer than 95 characters is cut.
  for (; function.title != nullptr && function.title[n] != '\0' && n < kTitleSize - 1; ++n)
    title[n] = function.title[n];
  title[n] = '\0';

  for (;;) {
    if (function.updateShown != nullptr) function.updateShown(menu, context);
    ShowMenuScreen(title, menu, kMenuKeyHelp, function.statusLine);
    const uint32_t key = RunMenu(menu);
    if (key == KEY_ESC) break;
    if (key != KEY_ENTER) continue;  // Insert, Delete, '+': no use here
    if (!function.lastItemIsAction && menu->selected == menu->itemCount - 1) break;
    if (function.action != nullptr && function.action(menu->selected, context) == MENU_LEAVE) break;
  }
  gMenuFrame.text = kMainMenuTitle;
  return 1;
}

}  // namespace kelvar
