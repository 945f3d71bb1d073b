/*
 * Draws and drives a scrolling list menu whose selection and scroll position live in the Menu
 * record itself. RunMenu counts the shown items, picks a starting selection when `selected` is -1,
 * then redraws, presents and reads one key per round until a key ends the loop. MenuHandleKey
 * moves the selection and the highlight row. DrawMenu finds the top item by walking `highlightRow`
 * shown items back from the selection. A menu run again keeps its place unless `selected` is set
 * back to -1.
 */
#include "kelvar/ui/menu.h"

#include "kelvar/platform/console.h"
#include "kelvar/platform/format.h"
#include "kelvar/platform/keys.h"
#include "kelvar/platform/text.h"

namespace kelvar {

namespace {

// A zero key word in MenuKeys stands for "no key", so that a key word of 0 from
// the keyboard service never counts as one of them.
bool IsKey(uint32_t key, uint32_t menuKey) {
  return menuKey != 0 && key == menuKey;
}

// Every drawing call here and the change callback use the console's current drawing page.
uint8_t DrawingPage() {
  return static_cast<uint8_t>(gConsole.drawingPage);
}

void RunCallback(Menu* menu) {
  if (menu->callback != nullptr) menu->callback(menu, DrawingPage());
}

}  // namespace

// Scans forward from *index + 1, so -1 starts at item 0; on failure *index becomes itemCount, from
// which PrevShownItem starts at the last item.
MenuItem* NextShownItem(const Menu* menu, int32_t* index) {
  for (int32_t i = *index + 1; i < menu->itemCount; ++i) {
    if (menu->items[i].flags & MI_SHOWN) {
      *index = i;
      return &menu->items[i];
    }
  }
  *index = menu->itemCount;
  return nullptr;
}

MenuItem* PrevShownItem(const Menu* menu, int32_t* index) {
  // -1 counts as one past the end, so with 5 items a backward scan from -1 checks item 4 first.
  int32_t i = *index == -1 ? menu->itemCount : *index;
  for (--i; i >= 0; --i) {
    if (menu->items[i].flags & MI_SHOWN) {
      *index = i;
      return &menu->items[i];
    }
  }
  *index = -1;
  return nullptr;
}

int32_t CountShownItems(const Menu* menu, int32_t* count) {
  int32_t shown = 0;
  int32_t widest = 0;
  for (int32_t i = 0; i < menu->itemCount; ++i) {
    const MenuItem& item = menu->items[i];
    if (!(item.flags & MI_SHOWN)) continue;
    ++shown;
    // Items with null text still count as shown, with width 0.
    const int32_t length =
        item.text != nullptr ? static_cast<int32_t>(VisibleLength(item.text, nullptr)) : 0;
    if (length > widest) widest = length;
  }
  *count = shown;
  return (menu->flags & MF_NUMBERED) ? widest + 4 : widest;
}

void DrawMenu(Menu* menu, bool highlight) {
  const uint8_t page = DrawingPage();
  Panel background{
      menu->column,    menu->row,       menu->width, menu->height, menu->flags | PF_NO_FRAME,
      menu->attribute, menu->attribute, nullptr,     nullptr,      nullptr};
  DrawPanel(background, page);

  // Walks back at most highlightRow shown items and stops at the first shown one, so near the top
  // the selection is drawn above highlightRow; for example, selected 3 and highlightRow 2 with all
  // items shown give first 1.
  int32_t first = menu->selected;
  for (int32_t back = 0; back < menu->highlightRow; ++back) {
    int32_t index = first;
    if (PrevShownItem(menu, &index) == nullptr) break;
    first = index;
  }

  if (highlight && menu->helpPanel != nullptr && menu->selected >= 0 &&
      menu->selected < menu->itemCount) {
    const MenuItem& selected = menu->items[menu->selected];
    // An item without help text leaves the panel's previous text in place.
    if (selected.helpText != nullptr) menu->helpPanel->text = selected.helpText;
    menu->helpPanel->flags |= PF_VCENTER;
    DrawPanel(*menu->helpPanel, page);
  }

  int32_t row = menu->row;
  if (menu->header != nullptr) {
    SetCursor(page, static_cast<uint8_t>(row), static_cast<uint8_t>(menu->column));
    PutColourString(page, menu->header);
    // Resets the attribute after the header so its mark-up does not carry into the items.
    gConsole.attribute = static_cast<uint8_t>(menu->attribute);
    ++row;
  }

  // Start at the first shown item at or after `first` (the selection itself
  // is always shown once RunMenu has chosen it).
  int32_t index = first > 0 ? first - 1 : -1;
  // Starting from first - 1 lets NextShownItem return `first` itself when it is shown.
  MenuItem* item = NextShownItem(menu, &index);
  // The header row counts against height, so a header leaves height - 1 item rows.
  for (; row < menu->row + menu->height && item != nullptr; ++row) {
    SetCursor(page, static_cast<uint8_t>(row), static_cast<uint8_t>(menu->column));
    if (menu->flags & MF_MARKS) {
      const bool marked = item->flags & MI_MARKED;
      // For attribute 0x0F, (0x0F & 0xFA) | 0x0A gives 0x0A for a marked item.
      gConsole.attribute = marked ? static_cast<uint8_t>((menu->attribute & 0xFA) | 0x0A)
                                  : static_cast<uint8_t>(menu->attribute);
      WriteRun(page, marked ? &kSubMenuMark : " ", 1);
    }
    gConsole.attribute = static_cast<uint8_t>(menu->attribute);
    char number[16] = "";
    // Numbers come from the raw index + 1, so hidden items leave gaps in the numbering; without
    // MF_NUMBERED the empty string prints nothing.
    if (menu->flags & MF_NUMBERED) FormatString(number, "%2d.  ", index + 1);
    if (highlight && index == menu->selected) {
      // Six characters match the "%2d.  " prefix for numbers up to 99; the highlighted item is
      // printed with its colour codes stripped.
      if (menu->flags & MF_NUMBERED) PrintPlain(number, 6, kHighlightAttribute, page);
      PrintPlain(item->text, 0xFFFFFFFFu, kHighlightAttribute, page);
    } else {
      PutColourString(page, number);
      PutColourString(page, item->text);
    }
    item = NextShownItem(menu, &index);
  }
}

// Each key test is independent, so equal key words in MenuKeys trigger every matching action.
void MenuHandleKey(Menu* menu, uint32_t* key) {
  const bool hasSelection = menu->selected >= 0 && menu->selected < menu->itemCount;
  if (IsKey(*key, menu->keys.markToggle) && hasSelection) {
    menu->items[menu->selected].flags ^= MI_MARKED;
    RunCallback(menu);
  }
  if (IsKey(*key, menu->keys.next)) {
    int32_t index = menu->selected;
    if (NextShownItem(menu, &index) != nullptr) {
      menu->selected = index;
      // Caps the highlight at the last window row, one higher when a header takes a row.
      const int32_t lastRow = menu->header != nullptr ? menu->height - 2 : menu->height - 1;
      if (menu->highlightRow < lastRow) ++menu->highlightRow;
    } else if (menu->flags & MF_WRAP) {
      // Wrapping goes to the first shown item on row 0; without MF_WRAP the selection stays put.
      index = -1;
      if (NextShownItem(menu, &index) != nullptr) menu->selected = index;
      menu->highlightRow = 0;
    }
    // With MF_NO_HIGHLIGHT the callback runs even when the selection did not move.
    if (menu->flags & MF_NO_HIGHLIGHT) RunCallback(menu);
  }
  if (IsKey(*key, menu->keys.previous)) {
    int32_t index = menu->selected;
    if (PrevShownItem(menu, &index) != nullptr) {
      menu->selected = index;
      if (menu->highlightRow > 0) --menu->highlightRow;
    } else if (menu->flags & MF_WRAP) {
      index = -1;
      if (PrevShownItem(menu, &index) != nullptr) menu->selected = index;
      // Puts the highlight on the last shown row when everything fits; otherwise height - 2.
      menu->highlightRow =
          menu->shownCount < menu->height ? menu->shownCount - 1 : menu->height - 2;
    }
    if (menu->flags & MF_NO_HIGHLIGHT) RunCallback(menu);
  }
  if (menu->flags & MF_NUMBERED) {
    const int32_t c = static_cast<int32_t>(*key & 0xFF);
    // Key '3' with at least 3 items shown selects index 2 and row 2, and becomes Enter, which ends
    // the loop with the standard keys.
    if (c >= '1' && c <= '0' + menu->shownCount) {
      menu->selected = c - '1';
      menu->highlightRow = c - '1';
      *key = KEY_ENTER;
    }
  }
}

uint32_t RunMenu(Menu* menu) {
  // shownCount must be fresh because MenuHandleKey bounds digit keys and wrap rows with it.
  CountShownItems(menu, &menu->shownCount);
  // Returns without drawing anything.
  if (menu->shownCount == 0) return KEY_ESC;

  if (menu->selected == -1) {
    int32_t before = 0;  // shown items up to and including the first marked one
    int32_t after = 0;   // shown items after it
    int32_t marked = -1;
    for (int32_t i = 0; i < menu->itemCount; ++i) {
      if (!(menu->items[i].flags & MI_SHOWN)) continue;
      if (marked >= 0) {
        ++after;
        continue;
      }
      ++before;
      if (menu->items[i].flags & MI_MARKED) marked = i;
    }
    if (marked < 0) {
      int32_t index = -1;
      NextShownItem(menu, &index);
      menu->selected = index;
      menu->highlightRow = 0;
    } else {
      menu->selected = marked;
      // When more items follow the mark, it goes on the top row; otherwise, with 3 shown items up
      // to the mark and height 8, the row is min(7, 2) = 2, so drawing starts at the first item.
      if (after > before) {
        menu->highlightRow = 0;
      } else {
        menu->highlightRow = menu->height - 1 < before - 1 ? menu->height - 1 : before - 1;
      }
    }
  }

  // Draws without presenting and skips the key loop.
  if (menu->flags & MF_DRAW_ONLY) {
    DrawMenu(menu, false);
    return 0;
  }

  uint32_t key;
  for (;;) {
    DrawMenu(menu, !(menu->flags & MF_NO_HIGHLIGHT));
    Present();
    CopyBack();
    key = ReadKey();
    MenuHandleKey(menu, &key);
    // The key is tested after MenuHandleKey, so a digit turned into Enter counts; Insert, Delete
    // and both plus keys end the loop whatever the key table says.
    if ((!(menu->flags & MF_MARKS) && IsKey(key, menu->keys.markToggle)) ||
        IsKey(key, menu->keys.accept) || IsKey(key, menu->keys.cancel) ||
        IsKey(key, menu->keys.extraExit1) || IsKey(key, menu->keys.extraExit2) ||
        key == KEY_INSERT || key == KEY_DELETE || key == KEY_KEYPAD_PLUS || key == KEY_MAIN_PLUS)
      break;
  }
  // The last drawing leaves no highlight on screen.
  DrawMenu(menu, false);
  Present();
  return key;
}

void SetMenuItemTexts(Menu* menu, const char* const* texts) {
  // `texts` must hold itemCount entries.
  for (int32_t i = 0; i < menu->itemCount; ++i)
    menu->items[i].text = texts[i];
}

void ShowMenuItem(Menu* menu, int32_t index, bool shown) {
  // An out-of-range index is ignored.
  if (index < 0 || index >= menu->itemCount) return;
  if (shown) {
    menu->items[index].flags |= MI_SHOWN;
  } else {
    menu->items[index].flags &= ~static_cast<uint32_t>(MI_SHOWN);
  }
}

}  // namespace kelvar
