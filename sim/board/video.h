// The legacy video service (INT 10h) over eight 80 x 25 text pages, as a
// BIOS in text mode 3 provides it, plus the VESA current-mode query and set.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "kelvar/port/port.h"

namespace sim {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kPages = 8;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
};

struct TextPage {
  std::array<Cell, kColumns * kRows> cells{};
  uint8_t cursorRow = 0;
  uint8_t cursorColumn = 0;
  const Cell& At(int row, int column) const { return cells[row * kColumns + column]; }
  Cell& At(int row, int column) { return cells[row * kColumns + column]; }
  std::string RowText(int row) const;  // the 80 characters of a row
  bool Blank() const;                  // only blanks
};

class Video {
 public:
  Video();
  // Serves INT 10h. Unknown functions are ignored (registers unchanged).
  void Int10(kelvar::port::BiosRegs& r);

  // Read-only: every change goes through Int10, so Generation() sees it.
  const TextPage& Page(int n) const { return pages_[n & 7]; }
  int ShownPage() const { return shownPage_; }
  uint8_t Mode() const { return mode_; }
  uint16_t CursorShape() const { return cursorShape_; }
  // Moves on whenever what could be shown changes (cells of any page, the
  // shown page, a mode set), and only then: cursor moves and reads leave it.
  // Observers that search or copy the screen skip their work while it stands.
  uint64_t Generation() const { return generation_; }

  // The VESA mode the firmware finds (AX = 0x4F03); 0 = no VESA BIOS (the
  // query answers AX = 0x014F, "function failed").
  void SetVesaMode(uint16_t mode) { vesaMode_ = mode; }
  uint16_t VesaMode() const { return vesaMode_; }
  // The video mode reported by AH = 0x0F before anything set one.
  void SetMode(uint8_t mode) { mode_ = mode; }

  // Called just before the display is cleared by a mode set (so a viewer can
  // keep the screen the user saw) and after any change of what is shown.
  std::function<void()> onBeforeClear;
  std::function<void()> onChange;

 private:
  void ClearAll(uint8_t attr);
  void ScrollUp(int page, int lines, uint8_t attr, int top, int left, int bottom, int right);

  std::array<TextPage, kPages> pages_{};
  int shownPage_ = 0;
  uint8_t mode_ = 3;
  uint16_t cursorShape_ = 0x0607;
  uint16_t vesaMode_ = 0;
  uint64_t generation_ = 0;
};

}  // namespace sim
