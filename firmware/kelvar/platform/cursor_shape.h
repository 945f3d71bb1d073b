// The text cursor's shape (scan lines of the character cell), set through the
// video service. Start 1 and end 0 hides it; 6 to 7 is the usual underline.
#pragma once

#include <stdint.h>

namespace kelvar {

void SetCursorShape(uint8_t startLine, uint8_t endLine);
inline void HideCursor() {
  SetCursorShape(1, 0);
}
inline void ShowCursor() {
  SetCursorShape(6, 7);
}

}  // namespace kelvar
