#include "kelvar/ui/edit_field.h"

#include "kelvar/platform/console.h"
#include "kelvar/platform/cursor_shape.h"
#include "kelvar/platform/keys.h"
#include "kelvar/platform/text.h"

namespace kelvar {

Panel gEditField = {24, 20, 32, 1, PF_NO_FRAME | PF_LEFT, 0x7F, 0x7F, nullptr, nullptr, nullptr};

EditControl gEditControl = {
    {KEY_RIGHT, KEY_LEFT, 0, 0, 0, KEY_ENTER, KEY_ESC}, &gEditField, nullptr, nullptr, 0, 0, 0, 0};

namespace {

// The saved copy that Esc restores holds at most this many characters.
constexpr uint32_t kSavedChars = 80;

// The field holds typed text, stored and shown exactly as typed: every byte
// is one character in one column, and "#C" in it is two characters like any
// others, never a colour code. (Read as mark-up, a typed "#Cde" would take no
// column, so positions in the shown and the hidden text of a password would
// part and the characters would land in the wrong places.)
uint32_t Length(const char* text) {
  return text != nullptr ? TextLength(text) : 0;
}

// Whether PutCharAt(position, text, ...) leaves the text at most `limit`
// characters long. Overwriting never lengthens it; writing at or past the end
// adds one. (The cursor a caller passes to PromptInput may stand beyond the
// field, so the cursor bound alone does not bound the text.)
bool PutFits(const char* text, uint32_t position, uint32_t limit) {
  const uint32_t length = Length(text);
  return position < length || length + 1 <= limit;
}

// Writes `count` characters of the field's text from column `column` in
// `attribute`, with no mark-up read from them.
void WriteTyped(uint8_t page, const Panel& field, int32_t column, const char* text, uint32_t count,
                uint8_t attribute) {
  SetCursor(page, static_cast<uint8_t>(field.row), static_cast<uint8_t>(field.column + column));
  const uint8_t saved = gConsole.attribute;
  gConsole.attribute = attribute;
  WriteRun(page, text, count);
  gConsole.attribute = saved;
}

// The field's rectangle in `attribute`, then its text on it as typed.
void DrawField(uint8_t page, Panel* field, uint32_t attribute) {
  const uint32_t own = field->fillAttribute;
  const char* text = field->text;
  field->fillAttribute = attribute;
  field->text = nullptr;
  DrawPanel(*field, page);
  field->text = text;
  field->fillAttribute = own;
  const uint32_t length = Length(text);
  const uint32_t width = field->width > 0 ? static_cast<uint32_t>(field->width) : 0;
  WriteTyped(page, *field, 0, text, length < width ? length : width,
             static_cast<uint8_t>(attribute));
}

bool IsMasked(const EditControl* control) {
  return (control->field->flags & PF_MASKED) && control->field->shadowText != nullptr;
}

void DeleteAt(EditControl* control, int32_t position) {
  DeleteCharAt(static_cast<uint32_t>(position), EditBuffer(control));
  if (IsMasked(control)) DeleteCharAt(static_cast<uint32_t>(position), control->field->shadowText);
}

void DeleteHighlight(EditControl* control) {
  for (int32_t i = 0; i < control->highlightLength; ++i)
    DeleteAt(control, control->highlightStart);
  control->highlightLength = 0;
}

bool SameText(const char* a, const char* b) {
  for (uint32_t i = 0;; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == '\0') return true;
  }
}

void CopyBounded(char* destination, const char* source, uint32_t chars) {
  uint32_t i = 0;
  for (; i < chars && source[i] != '\0'; ++i)
    destination[i] = source[i];
  destination[i] = '\0';
}

}  // namespace

void DeleteCharAt(uint32_t position, char* text) {
  if (position >= Length(text)) return;
  for (uint32_t offset = position; text[offset] != '\0'; ++offset)
    text[offset] = text[offset + 1];
}

void PutCharAt(uint32_t position, char* text, char character) {
  const uint32_t length = Length(text);
  if (position < length) {
    text[position] = character;
    return;
  }
  text[length] = character;
  text[length + 1] = '\0';
}

void EditHandleKey(EditControl* control, uint32_t key) {
  char* text = EditBuffer(control);
  const int32_t width = control->field->width;
  switch (key) {
    case KEY_RIGHT:
      if (control->cursor < static_cast<int32_t>(Length(text)) && control->cursor < width - 1)
        ++control->cursor;
      control->highlightLength = 0;
      return;
    case KEY_LEFT:
      if (control->cursor > 0) --control->cursor;
      control->highlightLength = 0;
      return;
    case KEY_BACKSPACE:
      if (control->highlightLength > 0) {
        DeleteHighlight(control);
        control->cursor = 0;
      } else if (control->cursor > 0) {
        --control->cursor;
        DeleteAt(control, control->cursor);
      }
      return;
    case KEY_DELETE:
      if (control->highlightLength > 0) {
        DeleteHighlight(control);
      } else {
        DeleteAt(control, control->cursor);
      }
      return;
    case KEY_TAB:
    case KEY_SHIFT_TAB:
    case KEY_ENTER:
    case KEY_ESC:
    case KEY_F2:
      return;
    default:
      break;
  }
  const uint8_t c = static_cast<uint8_t>(key & 0xFF);
  if (c < 0x20 || c > 0x7E) return;  // no character, control characters, 8-bit characters
  DeleteHighlight(control);
  // A character that would make the text longer than the field is ignored,
  // which keeps every input buffer intact.
  const uint32_t position = static_cast<uint32_t>(control->cursor);
  const uint32_t limit = static_cast<uint32_t>(width);
  if (!PutFits(text, position, limit)) return;
  if (IsMasked(control) && !PutFits(control->field->shadowText, position, limit)) return;
  if (IsMasked(control)) {
    PutCharAt(position, control->field->shadowText, static_cast<char>(c));
    PutCharAt(position, text, '*');
  } else {
    PutCharAt(position, text, static_cast<char>(c));
  }
  if (control->cursor < width - 1) ++control->cursor;
}

void DrawEdit(EditControl* control, bool active) {
  const uint8_t page = static_cast<uint8_t>(gConsole.drawingPage);
  Panel* field = control->field;
  const uint32_t ownAttribute = field->fillAttribute;
  if (active) {
    if (control->promptPanel != nullptr && control->promptText != nullptr) {
      HideCursor();
      control->promptPanel->text = control->promptText;
      DrawPanel(*control->promptPanel, page);
    }
    ShowCursor();
    DrawField(page, field, kActiveFieldAttribute);
    // The highlight covers typed characters inside the field, never more.
    uint32_t length = Length(field->text);
    if (field->width >= 0 && length > static_cast<uint32_t>(field->width))
      length = static_cast<uint32_t>(field->width);
    const uint32_t start = static_cast<uint32_t>(control->highlightStart);
    if (control->highlightLength > 0 && start < length) {
      uint32_t count = static_cast<uint32_t>(control->highlightLength);
      if (count > length - start) count = length - start;
      WriteTyped(page, *field, control->highlightStart, field->text + start, count,
                 kHighlightAttribute);
    }
    SetCursor(page, static_cast<uint8_t>(field->row),
              static_cast<uint8_t>(field->column + control->cursor));
  } else {
    HideCursor();
    uint32_t attribute = ownAttribute;
    if (field->flags & PF_DISABLED) attribute = (ownAttribute & ~0x08u) | 0x07u;
    DrawField(page, field, attribute);
  }
}

uint32_t EditText(EditControl* control) {
  char* text = EditBuffer(control);
  char saved[kSavedChars + 1];
  CopyBounded(saved, text, kSavedChars);
  if (control->field->flags & (PF_DRAW_ONLY | PF_DISABLED)) {
    DrawEdit(control, false);
    return 0;
  }
  uint32_t key;
  for (;;) {
    DrawEdit(control, true);
    Present();
    key = ReadKey();
    EditHandleKey(control, key);
    if (key == KEY_ENTER) break;
    if (key != KEY_ESC) continue;
    if (SameText(text, saved)) break;
    // First Esc after a change: undo it and go on editing.
    CopyBounded(text, saved, kSavedChars);
    if (IsMasked(control)) control->field->shadowText[0] = '\0';
    control->highlightStart = 0;
    control->highlightLength = static_cast<int32_t>(Length(text));
    control->cursor = 0;
  }
  CopyBack();
  DrawEdit(control, false);
  Present();
  return key;
}

}  // namespace kelvar
