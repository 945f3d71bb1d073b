// Panels: rectangles of the 80 x 25 text screen with an optional double-line
// frame and a block of text, drawn through the console on an explicit page.
#pragma once

#include <stdint.h>

namespace kelvar {

// Panel flags (the same word also carries menu flags, see menu.h).
enum PanelFlags : uint32_t {
  PF_CENTER_LINES = 0x2,  // each text line centred on its own
  PF_RIGHT_BLOCK = 0x4,   // lines right-aligned to the right edge of a centred block
  PF_LEFT = 0x10,         // lines start at the panel's column
  PF_RIGHT = 0x20,        // lines end at the panel's right edge
  PF_DISABLED = 0x40,     // edit field dimmed and not editable
  PF_NO_FRAME = 0x80,     // the rectangle is only filled
  PF_VCENTER = 0x100,     // text block centred vertically
  PF_BOTTOM = 0x200,      // text block ends on the last row
  PF_MASKED = 0x400,      // edit field echoes '*'
  PF_DRAW_ONLY = 0x1000,  // edit field drawn once, without a key loop
  PF_NO_FILL = 0x4000,    // interior not painted
};

// Double-line frame characters of code page 437.
constexpr char kFrameTopLeft = static_cast<char>(0xC9);
constexpr char kFrameTopRight = static_cast<char>(0xBB);
constexpr char kFrameBottomLeft = static_cast<char>(0xC8);
constexpr char kFrameBottomRight = static_cast<char>(0xBC);
constexpr char kFrameHorizontal = static_cast<char>(0xCD);
constexpr char kFrameVertical = static_cast<char>(0xBA);

struct Panel {
  int32_t column;
  int32_t row;
  int32_t width;
  int32_t height;
  uint32_t flags;
  uint32_t frameAttribute;
  uint32_t fillAttribute;  // interior, and the starting attribute of each text line
  const char* title;       // centred in the top border, drawn only in title mode; may be null
  const char* text;        // lines separated by '\n', colour mark-up allowed; may be null
  char* shadowText;        // hidden text of a masked edit field, else null
};

// On while OpenPopup draws its panel: only then is a panel's title printed.
extern bool gTitleMode;

// Paints the rectangle (frame and/or fill), the title in title mode, then the text.
void DrawPanel(const Panel& panel, uint8_t page);
// Places and prints the panel's text only. Nothing is clipped.
void DrawPanelText(const Panel& panel, uint8_t page);
// Prints the first `count` visible characters of `text` (stopping at its end)
// with every "#Cxy" code removed, in `attribute`; the current attribute is
// restored afterwards. Texts are shorter than 92 characters; longer ones are cut.
void PrintPlain(const char* text, uint32_t count, uint8_t attribute, uint8_t page);

}  // namespace kelvar
