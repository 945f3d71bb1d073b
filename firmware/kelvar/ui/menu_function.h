// The shape every setup menu follows: open on the first shown (or marked)
// item, recompute the shown items before every drawing, dispatch Enter to the
// selected item's action, leave on Esc or on the last item ("Previous Menu"),
// and put the main menu title back into the menu frame on the way out.
#pragma once

#include <stdint.h>

#include "kelvar/ui/menu.h"

namespace kelvar {

// What an item's action asks of its menu.
enum MenuActionResult : uint32_t {
  MENU_STAY = 0,   // draw the menu again and go on
  MENU_LEAVE = 1,  // return from the menu function (e.g. a sub-menu left with Esc)
};

struct MenuFunction {
  const char* title;  // menu frame title, copied on entry
  Menu* menu;
  const char* statusLine;  // status bar text, or null
  // Sets each item's shown bit from the current state; may be null.
  void (*updateShown)(Menu* menu, void* context);
  // Runs the action of item `index` (never the last item); may be null.
  MenuActionResult (*action)(int32_t index, void* context);
  // When set, the last item is not "Previous Menu" but an ordinary action.
  bool lastItemIsAction;
};

// Runs the menu function; returns 1.
uint32_t RunMenuFunction(const MenuFunction& function, void* context);

}  // namespace kelvar
