// The shared pop-up chooser: a wrapping list drawn in the prompt box area over
// the current screen, without a frame. The current value is shown by a '*'
// in the third character of its choice text (" [*] Enabled"); the highlight
// always opens on the first choice.
#pragma once

#include <stdint.h>

#include "kelvar/ui/menu.h"

namespace kelvar {

extern Menu ChoiceList;

constexpr int32_t kMaxChoices = 8;
// The longest choice text is " [ ] " and a 64-character power package name.
constexpr uint32_t kPowerPackageNameChars = 64;
constexpr uint32_t kChoiceTextSize = 5 + kPowerPackageNameChars + 1;

// The local buffers of one chooser: the item array and editable copies of the
// choice texts that ChoiceList points at while the chooser runs.
struct Choices {
  MenuItem items[kMaxChoices];
  char texts[kMaxChoices][kChoiceTextSize];
};

// Copies `count` (at most kMaxChoices) texts into `choices`, all shown and
// none marked, puts the '*' on `current` (none for -1) and makes ChoiceList
// show them from the first choice (selected -1).
void FillChoiceList(Choices* choices, const char* const* texts, int32_t count, int32_t current);
// Moves the '*' from one choice to another (-1: none).
void MoveChoiceMark(Choices* choices, int32_t from, int32_t to);
// Draws ChoiceList once without highlight, shows it and copies it back: shows
// the moved '*' before a status message.
void RedrawChoiceList();

}  // namespace kelvar
