/*
 * Serves INT 10h requests by AH against eight in-memory text pages: it scrolls, writes and reads
 * cells and cursors, and answers mode and VESA queries. Each request that can alter what is shown
 * bumps the generation counter. Mode sets call onBeforeClear before wiping the pages, and onChange
 * runs after each request, whatever its function.
 */
#include "sim/board/video.h"

namespace sim {

using kelvar::port::High8;
using kelvar::port::Low16;
using kelvar::port::Low8;
using kelvar::port::WithHigh8;
using kelvar::port::WithLow16;
using kelvar::port::WithLow8;

// Cell bytes become chars unchanged, so a NUL cell gives a NUL in the string.
std::string TextPage::RowText(int row) const {
  std::string s(kColumns, ' ');
  for (int c = 0; c < kColumns; ++c)
    s[c] = static_cast<char>(At(row, c).ch);
  return s;
}

// NUL cells count as blank, like spaces.
bool TextPage::Blank() const {
  for (const Cell& c : cells)
    if (c.ch != ' ' && c.ch != 0) return false;
  return true;
}

Video::Video() {
  ClearAll(0x07);
}

// Blanks every page in `attr` and homes every page's cursor; the shown page and the mode are left
// as they are.
void Video::ClearAll(uint8_t attr) {
  for (TextPage& p : pages_) {
    for (Cell& c : p.cells)
      c = Cell{' ', attr};
    p.cursorRow = p.cursorColumn = 0;
  }
}

void Video::ScrollUp(int page, int lines, uint8_t attr, int top, int left, int bottom, int right) {
  if (bottom >= kRows) bottom = kRows - 1;
  if (right >= kColumns) right = kColumns - 1;
  if (top > bottom || left > right) return;
  TextPage& p = pages_[page & 7];
  const int height = bottom - top + 1;
  if (lines == 0 || lines > height) lines = height;  // 0 clears the window
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      const int from = r + lines;
      p.At(r, c) = from <= bottom ? p.At(from, c) : Cell{' ', attr};
    }
  }
}

void Video::Int10(kelvar::port::BiosRegs& r) {
  const uint8_t ah = High8(r.eax);
  const uint8_t al = Low8(r.eax);
  const uint8_t bh = High8(r.ebx);
  switch (ah) {
    case 0x00: {  // set video mode; bit 7 keeps the display memory
      const bool clear = (al & 0x80) == 0;
      if (clear && onBeforeClear) onBeforeClear();
      mode_ = al & 0x7F;
      shownPage_ = 0;
      if (clear) ClearAll(0x07);
      ++generation_;
      // The mode-set flag of Phoenix- and AMI-style BIOSes, which SeaVGABIOS
      // returns too: 0x30 for the text and CGA modes, 0x3F for mode 6, 0x20
      // above mode 7.
      r.eax = WithLow8(r.eax, mode_ > 7 ? 0x20 : mode_ == 6 ? 0x3F : 0x30);
      break;
    }
    case 0x01:
      cursorShape_ = Low16(r.ecx);
      break;
    case 0x02: {
      TextPage& p = pages_[bh & 7];
      p.cursorRow = High8(r.edx);
      p.cursorColumn = Low8(r.edx);
      break;
    }
    case 0x03: {
      const TextPage& p = pages_[bh & 7];
      r.edx = WithLow16(r.edx, static_cast<uint16_t>(p.cursorRow << 8 | p.cursorColumn));
      r.ecx = WithLow16(r.ecx, cursorShape_);
      break;
    }
    case 0x05:
      shownPage_ = al & 7;
      ++generation_;
      break;
    // Always scrolls the shown page. BH is the fill attribute here, CH,CL the top-left corner and
    // DH,DL the bottom-right corner.
    case 0x06:
      ScrollUp(shownPage_, al, bh, High8(r.ecx), Low8(r.ecx), High8(r.edx), Low8(r.edx));
      ++generation_;
      break;
    case 0x08: {
      const TextPage& p = pages_[bh & 7];
      // AH = 02 stores any byte as the row and column, so a cursor off the page leaves AX
      // unchanged.
      if (p.cursorRow < kRows && p.cursorColumn < kColumns) {
        const Cell& c = p.At(p.cursorRow, p.cursorColumn);
        r.eax = WithLow16(r.eax, static_cast<uint16_t>(c.attr << 8 | c.ch));
      }
      break;
    }
    case 0x09: {  // write character and attribute CX times from the cursor, cursor stays
      TextPage& p = pages_[bh & 7];
      // The position runs on through the following rows and stops at the page's last cell; the
      // attribute comes from BL.
      int pos = p.cursorRow * kColumns + p.cursorColumn;
      for (uint32_t n = Low16(r.ecx); n > 0 && pos < kColumns * kRows; --n, ++pos)
        p.cells[pos] = Cell{al, Low8(r.ebx)};
      ++generation_;
      break;
    }
    // AL gets the mode, AH the column count and BH the shown page.
    case 0x0F:
      r.eax = WithHigh8(WithLow8(r.eax, mode_), kColumns);
      r.ebx = WithHigh8(r.ebx, static_cast<uint8_t>(shownPage_));
      break;
    case 0x4F:
      if (vesaMode_ == 0) break;  // no VESA BIOS: AX comes back unchanged
      if (al == 0x03) {
        r.eax = WithLow16(r.eax, 0x004F);
        r.ebx = WithLow16(r.ebx, vesaMode_);
      } else if (al == 0x02) {
        const uint16_t bx = Low16(r.ebx);
        // Bit 15 of BX keeps the display memory, and bits 15 and 14 are not part of the mode. A
        // VESA number below 0x100 also becomes the legacy mode that AH = 0F reports.
        const bool clear = (bx & 0x8000) == 0;
        if (clear && onBeforeClear) onBeforeClear();
        vesaMode_ = bx & 0x3FFF;
        mode_ = static_cast<uint8_t>(vesaMode_ < 0x100 ? vesaMode_ : mode_);
        shownPage_ = 0;
        if (clear) ClearAll(0x07);
        ++generation_;
        r.eax = WithLow16(r.eax, 0x004F);
      }
      break;
    default:
      break;
  }
  // Runs after every function, known or not.
  if (onChange) onChange();
}

}  // namespace sim
