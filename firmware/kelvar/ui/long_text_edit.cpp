// The certificate hash field: a 49-column window on a text of up to 119
// characters. The full text lives in gFullHashBuffer; the field shows
// gHashViewBuffer, which always holds the 49 characters from the window start.
#include "kelvar/platform/console.h"
#include "kelvar/platform/keys.h"
#include "kelvar/platform/text.h"
#include "kelvar/ui/edit_field.h"
#include "kelvar/ui/input_buffers.h"

namespace kelvar {

namespace {

constexpr int32_t kWindow = kHashViewBufferSize - 1;  // 49 columns

int32_t LongestText(uint32_t hashKind) {
  switch (hashKind) {
    case 1:
      return 49;
    case 2:
      return 79;
    default:
      return static_cast<int32_t>(kFullHashBufferSize) - 1;
  }
}

// The editing state. `count` is the length of the full text and follows it
// exactly; it decides how far the window may scroll right.
struct LongEdit {
  int32_t count;
  int32_t window;  // index in the full text of the first shown column
  int32_t longest;
};

void RefreshView(const LongEdit& e, char* view) {
  int32_t n = 0;
  for (; n < kWindow && e.window + n < e.count; ++n)
    view[n] = gFullHashBuffer[e.window + n];
  view[n] = '\0';
}

void RemoveAt(LongEdit& e, int32_t index) {
  if (index < 0 || index >= e.count) return;
  for (int32_t i = index; i < e.count; ++i)
    gFullHashBuffer[i] = gFullHashBuffer[i + 1];
  --e.count;
}

void Type(LongEdit& e, EditControl* control, char c) {
  const int32_t last = kWindow - 1;
  int32_t at = e.window + control->cursor;
  if (control->cursor == last && e.count >= kWindow && at >= e.count - 1) {
    // The cursor sits on the last character in the last column: the text
    // grows and the window follows it, so the new character shows in the last
    // column; at the longest text the last character is replaced instead.
    if (e.count < e.longest) {
      ++e.window;
      at = e.count;
    } else {
      at = e.count - 1;
    }
  }
  if (at > e.count) at = e.count;  // never leave a gap in the full text
  gFullHashBuffer[at] = c;
  if (at == e.count) {
    ++e.count;
    gFullHashBuffer[e.count] = '\0';
  }
  if (control->cursor < last) ++control->cursor;
}

void HandleKey(LongEdit& e, EditControl* control, uint32_t key) {
  const int32_t last = kWindow - 1;
  switch (key) {
    case KEY_RIGHT:
      if (control->cursor == last && e.window + kWindow < e.count) {
        ++e.window;
      } else if (control->cursor < e.count - e.window && control->cursor < last) {
        ++control->cursor;
      }
      return;
    case KEY_LEFT:
      if (control->cursor == 0 && e.window > 0) {
        --e.window;
      } else if (control->cursor > 0) {
        --control->cursor;
      }
      return;
    case KEY_BACKSPACE:
      if (e.window == 0) {
        if (control->cursor > 0) {
          --control->cursor;
          RemoveAt(e, control->cursor);
        }
      } else {
        // The window moves left with the text, so the cursor stays on the
        // character that followed the removed one.
        RemoveAt(e, e.window + control->cursor - 1);
        --e.window;
      }
      return;
    default:
      break;
  }
  const uint8_t c = static_cast<uint8_t>(key & 0xFF);
  if (c < 0x20 || c > 0x7E) return;  // Delete (ignored here), keys without a character
  Type(e, control, static_cast<char>(c));
}

}  // namespace

uint32_t EditLongText(EditControl* control) {
  char* view = EditBuffer(control);
  LongEdit e{0, 0, LongestText(gHashKind)};
  // The caller clears both buffers; a text left in the full buffer is taken
  // as it is (cut to the longest text) rather than hidden behind a zero count.
  while (e.count < e.longest && gFullHashBuffer[e.count] != '\0')
    ++e.count;
  gFullHashBuffer[e.count] = '\0';
  control->highlightStart = 0;
  control->highlightLength = 0;
  if (control->cursor > e.count) control->cursor = e.count < kWindow ? e.count : kWindow - 1;
  RefreshView(e, view);

  uint32_t key;
  for (;;) {
    DrawEdit(control, true);
    Present();
    key = ReadKey();
    if (key == KEY_ENTER || key == KEY_ESC) break;
    HandleKey(e, control, key);
    RefreshView(e, view);
  }
  CopyBack();
  DrawEdit(control, false);
  Present();
  return key;
}

}  // namespace kelvar
