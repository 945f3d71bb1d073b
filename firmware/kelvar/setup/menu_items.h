// Item arrays of the setup's static menus.
#pragma once

#include "kelvar/ui/menu.h"

namespace kelvar {

// Gives the menu its item texts the first time it opens in this boot, all
// items shown. Later visits keep the shown bits as the menu left them: some
// items change only under conditions and otherwise stay as they were.
inline void PrepareMenuItems(Menu* menu, const char* const* texts) {
  for (int32_t i = 0; i < menu->itemCount; ++i) {
    if (menu->items[i].text != nullptr) continue;
    menu->items[i].text = texts[i];
    menu->items[i].flags |= MI_SHOWN;
  }
}

// Sets the selection back to none when it stands on a hidden item.
inline void DropHiddenSelection(Menu* menu) {
  const int32_t s = menu->selected;
  if (s >= 0 && s < menu->itemCount && !(menu->items[s].flags & MI_SHOWN)) menu->selected = -1;
}

}  // namespace kelvar
