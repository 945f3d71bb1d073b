/*
 * Runs a pop-up chooser on the shared ChoiceList: FillChoiceList puts the '*' on the current
 * value, and RunMenu repeats until Enter or Esc.
 */
#include "kelvar/setup/chooser.h"

#include "kelvar/platform/keys.h"

namespace kelvar {

int32_t RunChooser(Choices& choices, const char* const* texts, int32_t count, int32_t current) {
  FillChoiceList(&choices, texts, count, current);
  uint32_t key;
  do {
    key = RunMenu(&ChoiceList);  // Insert, Delete and '+' end the loop too: no use here
  } while (key != KEY_ENTER && key != KEY_ESC);
  if (key != KEY_ENTER) return kNoChoice;
  const int32_t chosen = ChoiceList.selected;
  // Picking the value already marked skips the move and the redraw.
  if (chosen != current) {
    MoveChoiceMark(&choices, current, chosen);
    RedrawChoiceList();
  }
  return chosen;
}

int32_t RunOnOffChooser(Choices& choices, int32_t current) {
  static const char* const kTexts[] = {" [ ] Disabled", " [ ] Enabled"};
  return RunChooser(choices, kTexts, 2, current);
}

}  // namespace kelvar
