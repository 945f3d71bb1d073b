// The one-row edit field of the input dialog and its editors. Overwrite mode;
// the whole value is highlighted when the field opens, so the first character
// typed (or Backspace/Delete) replaces it, and an arrow key only ends the
// highlight. The text is typed text, kept and shown exactly as typed: every
// character is one column, and "#C" in it is never read as a colour code.
#pragma once

#include <stdint.h>

#include "kelvar/ui/menu.h"
#include "kelvar/ui/panel.h"

namespace kelvar {

struct EditControl {
  MenuKeys keys;  // Right, Left, 0, 0, 0, Enter, Esc (the editors test their keys directly)
  Panel* field;
  Panel* promptPanel;  // the prompt box, or null
  const char* promptText;
  uint32_t reserved;
  int32_t highlightStart;
  int32_t highlightLength;
  int32_t cursor;
};

// The field: column 24, row 20, width 32, one row, no frame, lines from the
// left, white on light grey. Its text is the buffer being edited (always one
// of the writable input buffers); its shadow text the hidden text of a
// masked field.
extern Panel gEditField;
extern EditControl gEditControl;

constexpr uint8_t kActiveFieldAttribute = 0x1F;  // white on blue

// Edits the field's text until Enter, or Esc on an unchanged text (the first
// Esc after a change restores the text). Returns the key, or 0 when the field
// is draw-only or disabled (then it is only drawn).
uint32_t EditText(EditControl* control);
// The scrolling certificate hash field: 49 shown columns of the full hash
// buffer, at most as long as gHashKind allows. Returns Enter or Esc.
uint32_t EditLongText(EditControl* control);
// One key of EditText.
void EditHandleKey(EditControl* control, uint32_t key);
// Draws the field (and, when active, the prompt in the prompt box) on the drawing page.
void DrawEdit(EditControl* control, bool active);

// Removes the character at `position`, shifting the rest left; nothing past
// the end.
void DeleteCharAt(uint32_t position, char* text);
// Overwrites the character at `position`; at or past the end of the text the
// character is appended and ends the text (no blanks are put in between).
void PutCharAt(uint32_t position, char* text, char character);

// The field's text as the writable buffer it is.
inline char* EditBuffer(const EditControl* control) {
  return const_cast<char*>(control->field->text);
}

}  // namespace kelvar
