// A few lines of "firmware" that use the simulated board the way kelvar_main
// does: text through INT 10h, keys through INT 16h, delays on the virtual clock.
#pragma once

#include <cstdint>
#include <string>

#include "sim/board/board.h"

namespace tool::testing {

class FakeFirmware {
 public:
  explicit FakeFirmware(sim::Board& board) : board_(board) {}

  // Writes `text` from the cursor with attribute `attr`; '\n' starts the next row.
  void Print(const std::string& text, uint8_t attr = 0x07) {
    for (char c : text) {
      if (c == '\n') {
        row_ = static_cast<uint8_t>(row_ + 1);
        column_ = 0;
        continue;
      }
      kelvar::port::BiosRegs r{};
      r.eax = 0x0200;
      r.edx = static_cast<uint32_t>(row_ << 8 | column_);
      board_.Interrupt(0x10, r);
      r = {};
      r.eax = 0x0900u | static_cast<uint8_t>(c);
      r.ebx = attr;
      r.ecx = 1;
      board_.Interrupt(0x10, r);
      ++column_;
    }
  }
  void MoveTo(uint8_t row, uint8_t column) {
    row_ = row;
    column_ = column;
  }
  // Sets text mode 3, which clears the screen.
  void SetMode() {
    kelvar::port::BiosRegs r{};
    r.eax = 0x0003;
    board_.Interrupt(0x10, r);
    row_ = column_ = 0;
  }
  uint16_t ReadKey() {
    kelvar::port::BiosRegs r{};
    r.eax = 0x0000;
    board_.Interrupt(0x16, r);
    return static_cast<uint16_t>(r.eax);
  }
  // A key if one waits (removed from the queue), else 0.
  uint16_t PollKey() {
    kelvar::port::BiosRegs r{};
    r.eax = 0x0100;
    board_.Interrupt(0x16, r);
    if (r.eflags & kelvar::port::kZeroFlag) return 0;
    return ReadKey();
  }
  void Flush() {
    while (PollKey() != 0) {
    }
  }
  void DelayMs(uint32_t ms) { board_.clock.Advance(ms * sim::kMilli); }

 private:
  sim::Board& board_;
  uint8_t row_ = 0;
  uint8_t column_ = 0;
};

}  // namespace tool::testing
