/*
 * Fills, marks and redraws the shared chooser ChoiceList from a caller's Choices buffers.
 * FillChoiceList copies the texts, points ChoiceList at those copies and marks the current one,
 * MoveChoiceMark moves the mark, and RedrawChoiceList shows it; ChoiceList keeps pointing into
 * Choices afterwards.
 */
#include "kelvar/ui/choice_list.h"

#include "kelvar/platform/console.h"

namespace kelvar {

constinit Menu ChoiceList = StandardMenu(30, 14, 40, 9, MF_WRAP, nullptr, 0);

namespace {

constexpr uint32_t kMarkPosition = 2;  // " [*] ..."

// Indexes outside ChoiceList.itemCount are ignored; a text shorter than three characters keeps no
// mark, so " [" stays as it is.
void SetMark(Choices* choices, int32_t index, char mark) {
  if (index < 0 || index >= ChoiceList.itemCount) return;
  char* text = choices->texts[index];
  for (uint32_t i = 0; i < kMarkPosition; ++i)
    if (text[i] == '\0') return;  // too short to carry a mark
  if (text[kMarkPosition] != '\0') text[kMarkPosition] = mark;
}

}  // namespace

void FillChoiceList(Choices* choices, const char* const* texts, int32_t count, int32_t current) {
  if (count > kMaxChoices) count = kMaxChoices;
  if (count < 0) count = 0;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t n = 0;
    // A null text gives an empty choice; longer texts are cut at 69 characters.
    for (; texts[i] != nullptr && texts[i][n] != '\0' && n < kChoiceTextSize - 1; ++n)
      choices->texts[i][n] = texts[i][n];
    choices->texts[i][n] = '\0';
    choices->items[i] = MenuItem{choices->texts[i], nullptr, 0, MI_SHOWN, 0, 0};
  }
  ChoiceList.items = choices->items;
  ChoiceList.itemCount = count;
  ChoiceList.selected = -1;
  ChoiceList.highlightRow = 0;
  // Must follow setting itemCount, since SetMark checks the index against it.
  SetMark(choices, current, '*');
}

void MoveChoiceMark(Choices* choices, int32_t from, int32_t to) {
  SetMark(choices, from, ' ');
  SetMark(choices, to, '*');
}

void RedrawChoiceList() {
  ChoiceList.flags |= MF_DRAW_ONLY;
  RunMenu(&ChoiceList);
  ChoiceList.flags &= ~static_cast<uint32_t>(MF_DRAW_ONLY);
  Present();
  CopyBack();
}

}  // namespace kelvar
