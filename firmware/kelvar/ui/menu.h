// Menus: a scrolling list of items in a rectangle of the screen, driven by a
// key loop. The records are static data; the loop keeps the selection in them.
#pragma once

#include <stdint.h>

#include "kelvar/platform/keys.h"
#include "kelvar/ui/panel.h"

namespace kelvar {

// Key words a menu reacts to; 0 means "no such key".
struct MenuKeys {
  uint32_t next;
  uint32_t previous;
  uint32_t extraExit1;
  uint32_t extraExit2;
  uint32_t markToggle;
  uint32_t accept;
  uint32_t cancel;
};

// Down, Up, Enter, Esc: the keys of every menu of the setup.
constexpr MenuKeys kStandardMenuKeys = {KEY_DOWN, KEY_UP, 0, 0, 0, KEY_ENTER, KEY_ESC};

// Item flags.
enum MenuItemFlags : uint32_t {
  MI_SHOWN = 0x1,   // hidden items keep their index but are skipped everywhere
  MI_MARKED = 0x2,  // the initial selection, and the mark shown with MF_MARKS
};

struct MenuItem {
  const char* text;  // plain text; a sub-menu item ends with spaces and kSubMenuMark
  const char* helpText;
  uint32_t reserved0;
  uint32_t flags;
  uint32_t reserved1;
  uint32_t reserved2;
};

// Right-pointing triangle of code page 437: the last character of an item
// that opens a sub-menu, and the mark of MF_MARKS.
constexpr char kSubMenuMark = 0x10;

// Menu flags; the same word serves as the panel flags of the list's background.
enum MenuFlags : uint32_t {
  MF_NUMBERED = 0x400,       // "%2d.  " before each item; digit keys select
  MF_MARKS = 0x800,          // mark column; the mark toggle key does not end the loop
  MF_DRAW_ONLY = 0x1000,     // RunMenu draws without highlight and returns at once
  MF_WRAP = 0x2000,          // next/previous wrap around at the ends
  MF_NO_HIGHLIGHT = 0x8000,  // no highlight; the callback runs after every move
};

struct Menu;
using MenuCallback = void (*)(Menu* menu, uint8_t page);

struct Menu {
  MenuKeys keys;
  int32_t column;
  int32_t row;
  int32_t width;
  int32_t height;  // visible item rows, one of them taken by the header if there is one
  uint32_t flags;
  int32_t selected;      // index of the highlighted item; -1 = choose on the next RunMenu
  int32_t highlightRow;  // row of the highlighted item inside the list window
  int32_t shownCount;    // recomputed by RunMenu
  int32_t itemCount;
  uint32_t attribute;
  const char* header;  // printed on the first row when set
  MenuItem* items;
  Panel* helpPanel;       // shows the selected item's help text when set
  MenuCallback callback;  // change callback when set
};

// A shown item with a text: the usual entry of a static item array.
constexpr MenuItem ShownItem(const char* text) {
  return MenuItem{text, nullptr, 0, MI_SHOWN, 0, 0};
}

// A menu of the setup's table as it starts: standard keys, attribute 0x0F,
// selected -1, no header, help panel or callback.
constexpr Menu StandardMenu(int32_t column, int32_t row, int32_t width, int32_t height,
                            uint32_t flags, MenuItem* items, int32_t itemCount) {
  return Menu{kStandardMenuKeys, column, row,     width, height,  flags,  -1, 0, 0,
              itemCount,         0x0F,   nullptr, items, nullptr, nullptr};
}

constexpr uint8_t kHighlightAttribute = 0x79;  // light blue on light grey
constexpr uint8_t kMenuAttribute = 0x0F;

// Draws the menu on the drawing page, from the item `highlightRow` rows above
// the selection, with the selected item highlighted when `highlight` is set.
void DrawMenu(Menu* menu, bool highlight);
// Applies one key to the selection (marks, moves, number keys); a number key
// becomes Enter.
void MenuHandleKey(Menu* menu, uint32_t* key);
// The next shown item after *index (updated), or null with *index = item count.
MenuItem* NextShownItem(const Menu* menu, int32_t* index);
// The shown item before *index (updated; -1 starts from the end), or null.
MenuItem* PrevShownItem(const Menu* menu, int32_t* index);
// Counts the shown items into *count; returns the widest visible item text
// (plus 4 with MF_NUMBERED).
int32_t CountShownItems(const Menu* menu, int32_t* count);
// The key loop. Returns the key that ended it (Esc at once when no item is
// shown, 0 with MF_DRAW_ONLY); the chosen index is left in menu->selected.
uint32_t RunMenu(Menu* menu);

// Sets the texts of a menu's items from an array of item-count texts; the
// menus fill their static item arrays with it.
void SetMenuItemTexts(Menu* menu, const char* const* texts);
// Sets or clears the shown bit of one item.
void ShowMenuItem(Menu* menu, int32_t index, bool shown);

}  // namespace kelvar
