// A simulated board installed as the firmware's machine, with the firmware's
// console and status-code state put back to what the image stores, so every
// test starts from a fresh boot.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "kelvar/platform/checkpoint.h"
#include "kelvar/platform/console.h"
#include "kelvar/port/host/machine.h"
#include "sim/board/board.h"

namespace testing_support {

class BoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelvar::gConsole = kelvar::ConsoleState{-1, 1, 0x07, 3, 0, 0, 0, 1};
    kelvar::DisableStatusCodes();
    kelvar::port::host::Install(&board);
  }
  void TearDown() override { kelvar::port::host::Install(nullptr); }

  // The row of the page as text, trailing blanks removed.
  std::string Row(int page, int row) const {
    std::string s = board.video.Page(page).RowText(row);
    return s.erase(s.find_last_not_of(' ') + 1);
  }
  uint8_t Attr(int page, int row, int column) const {
    return board.video.Page(page).At(row, column).attr;
  }

  sim::Board board;
};

}  // namespace testing_support
