#include "kelvar/ui/panel.h"

#include "kelvar/platform/console.h"
#include "kelvar/platform/text.h"

namespace kelvar {

bool gTitleMode = false;

namespace {

// Longest line a panel prints in one piece; a longer line is cut.
constexpr uint32_t kLineLimit = 256;
constexpr uint32_t kPlainLimit = 92;

void PutCell(uint8_t page, int32_t row, int32_t column, char c, uint32_t attribute) {
  SetCursor(page, static_cast<uint8_t>(row), static_cast<uint8_t>(column));
  gConsole.attribute = static_cast<uint8_t>(attribute);
  PutChar(page, c);
}

// One line of a multi-line text: its visible length and its bytes. A text
// that went through the formatter ends its lines in carriage return and line
// feed; the carriage return counts in the visible length like any character
// that is not mark-up, and printing it only moves the cursor.
struct Line {
  const char* start;
  uint32_t bytes;    // without the line feed
  uint32_t visible;  // without colour codes
  const char* next;  // start of the next line, or the NUL
};

Line ReadLine(const char* text) {
  Line line{text, 0, 0, nullptr};
  line.visible = VisibleLength(text, &line.next);
  const char* end = line.next;
  if (end > text && end[-1] == '\n') --end;
  line.bytes = static_cast<uint32_t>(end - text);
  return line;
}

void PrintLine(const Line& line, uint8_t page) {
  char buffer[kLineLimit];
  uint32_t n = line.bytes < kLineLimit - 1 ? line.bytes : kLineLimit - 1;
  for (uint32_t i = 0; i < n; ++i)
    buffer[i] = line.start[i];
  buffer[n] = '\0';
  PutColourString(page, buffer);
}

}  // namespace

void DrawPanel(const Panel& panel, uint8_t page) {
  gConsole.attribute = static_cast<uint8_t>(panel.fillAttribute);
  const int32_t right = panel.column + panel.width - 1;
  const int32_t bottom = panel.row + panel.height - 1;
  if (panel.flags & PF_NO_FRAME) {
    if (!(panel.flags & PF_NO_FILL)) {
      for (int32_t r = panel.row; r <= bottom; ++r)
        for (int32_t c = panel.column; c <= right; ++c)
          PutCell(page, r, c, ' ', panel.fillAttribute);
    }
  } else {
    for (int32_t r = panel.row; r <= bottom; ++r) {
      const bool top = r == panel.row;
      const bool last = r == bottom && !top;  // a one-row panel gets the top row only
      for (int32_t c = panel.column; c <= right; ++c) {
        const bool edge = c == panel.column || c == right;
        if (top || last) {
          char ch = kFrameHorizontal;
          if (c == panel.column) ch = top ? kFrameTopLeft : kFrameBottomLeft;
          if (c == right) ch = top ? kFrameTopRight : kFrameBottomRight;
          PutCell(page, r, c, ch, panel.frameAttribute);
        } else if (edge) {
          PutCell(page, r, c, kFrameVertical, panel.frameAttribute);
        } else if (!(panel.flags & PF_NO_FILL)) {
          PutCell(page, r, c, ' ', panel.fillAttribute);
        }
      }
    }
    gConsole.attribute = static_cast<uint8_t>(panel.fillAttribute);
    if (gTitleMode && panel.title != nullptr) {
      const Line title = ReadLine(panel.title);
      const int32_t column =
          panel.column + (panel.width / 2 - static_cast<int32_t>(title.visible) / 2);
      SetCursor(page, static_cast<uint8_t>(panel.row), static_cast<uint8_t>(column));
      gConsole.attribute = static_cast<uint8_t>(panel.frameAttribute);
      PrintLine(title, page);
    }
  }
  DrawPanelText(panel, page);
}

void DrawPanelText(const Panel& panel, uint8_t page) {
  if (panel.text == nullptr) return;
  int32_t lines = 0;
  int32_t widest = 0;
  for (const char* p = panel.text; *p != '\0';) {
    const Line line = ReadLine(p);
    ++lines;
    if (static_cast<int32_t>(line.visible) > widest) widest = static_cast<int32_t>(line.visible);
    p = line.next;
  }
  int32_t row = panel.row;
  if (panel.flags & PF_VCENTER) {
    row = panel.row + panel.height / 2 - lines / 2;
  } else if (panel.flags & PF_BOTTOM) {
    row = panel.row + panel.height - lines;
  }
  for (const char* p = panel.text; *p != '\0'; ++row) {
    const Line line = ReadLine(p);
    const int32_t length = static_cast<int32_t>(line.visible);
    int32_t column;
    if (panel.flags & PF_CENTER_LINES) {
      column = panel.column + panel.width / 2 - length / 2;
    } else if (panel.flags & PF_RIGHT_BLOCK) {
      column = panel.column + panel.width / 2 + widest / 2 - length;
    } else if (panel.flags & PF_LEFT) {
      column = panel.column;
    } else if (panel.flags & PF_RIGHT) {
      column = panel.column + panel.width - length;
    } else {
      column = panel.column + panel.width / 2 - widest / 2;
    }
    gConsole.attribute = static_cast<uint8_t>(panel.fillAttribute);
    SetCursor(page, static_cast<uint8_t>(row), static_cast<uint8_t>(column));
    PrintLine(line, page);
    p = line.next;
  }
}

void PrintPlain(const char* text, uint32_t count, uint8_t attribute, uint8_t page) {
  if (text == nullptr) return;
  char plain[kPlainLimit];
  uint32_t n = 0;
  for (const char* p = text; *p != '\0' && n < count && n < kPlainLimit - 1;) {
    if (p[0] == '#' && p[1] == 'C') {
      if (p[2] == '\0' || p[3] == '\0') break;  // a cut-off code ends the text, as on the console
      p += 4;
      continue;
    }
    plain[n++] = *p++;
  }
  const uint8_t saved = gConsole.attribute;
  gConsole.attribute = attribute;
  WriteRun(page, plain, n);
  gConsole.attribute = saved;
}

}  // namespace kelvar
