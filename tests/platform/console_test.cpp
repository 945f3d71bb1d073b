/*
 * These tests check the text console against the simulated video, keyboard and firmware modes.
 * OpenConsole records the firmware's video mode, switches to text mode 3 and sets the cursor
 * shape; CloseConsole restores the recorded mode. Print and PrintOnPage write through the console
 * state in kelvar::gConsole: its attribute, which "#C" mark-up changes and which persists between
 * calls, its shown and drawing pages, which Present swaps and CopyBack syncs, and its scroll flag.
 * Each test opens the console before printing.
 */
#include "kelvar/platform/console.h"

#include <gtest/gtest.h>

#include "kelvar/platform/keys.h"
#include "tests/support/board_fixture.h"

namespace {

using testing_support::BoardTest;

class ConsoleTest : public BoardTest {
 protected:
  void Open() { kelvar::OpenConsole(); }
  uint8_t CursorRow() { return board.video.Page(0).cursorRow; }
  uint8_t CursorColumn() { return board.video.Page(0).cursorColumn; }
};

// Print one text; `column` of row 0 should then carry `attribute`, and `finalAttribute` should be
// left in gConsole.
struct MarkupCase {
  const char* text;
  const char* shown;     // row 0 as the user sees it
  int column;            // a column to check
  uint8_t attribute;     // its attribute
  uint8_t finalAttribute;
};

class ConsoleMarkupTest : public ConsoleTest, public ::testing::WithParamInterface<MarkupCase> {};

TEST_P(ConsoleMarkupTest, SetsAttributesAndPrintsTheRest) {
  const MarkupCase& c = GetParam();
  Open();
  kelvar::Print("%s", c.text);
  EXPECT_EQ(Row(0, 0), c.shown);
  EXPECT_EQ(Attr(0, 0, c.column), c.attribute);
  // The attribute in force after Print, which also shows what later text will get.
  EXPECT_EQ(kelvar::gConsole.attribute, c.finalAttribute);
}

// "#C" is followed by two hex digits in either case, high digit first: "#C1b" gives 0x1B. An 'E'
// high digit keeps the current high nibble, so after 0x1B, "#CE4" gives 0x14. "#C4.Q" consumes
// "4." as an invalid pair, so Q is printed with 0x00, while in "#Czz" nothing is printed and
// column 0 keeps the default 0x07.
INSTANTIATE_TEST_SUITE_P(
    Markup, ConsoleMarkupTest,
    ::testing::Values(
        MarkupCase{"#C1bAB", "AB", 1, 0x1B, 0x1B},
        // 'E' keeps the background of the attribute in force
        MarkupCase{"#C1bAB#CE4X", "ABX", 2, 0x14, 0x14},
        MarkupCase{"#C1bAB#Ce4X", "ABX", 2, 0x14, 0x14},
        // digits that are not both hexadecimal give attribute 0
        MarkupCase{"#Czz", "", 0, 0x07, 0x00},
        MarkupCase{"#C4.Q", "Q", 0, 0x00, 0x00},
        MarkupCase{"#C0fW#C70K", "WK", 1, 0x70, 0x70},
        // a mark-up cut off by the end of the text ends it there
        MarkupCase{"ab#C1", "ab", 1, 0x07, 0x07},
        // '#' alone, or '#' not followed by 'C', is printed
        MarkupCase{"#A#c12", "#A#c12", 0, 0x07, 0x07}));

TEST_F(ConsoleTest, AttributeStaysInForceAcrossCalls) {
  Open();
  kelvar::Print("#C1e");
  kelvar::Print("Z");
  EXPECT_EQ(Attr(0, 0, 0), 0x1E);
}

// 80 characters fill columns 0-79 of row 5, and the cursor wraps to column 0 of row 6 without
// writing there.
TEST_F(ConsoleTest, EightyCharactersOnRowFiveWrapToRowSix) {
  Open();
  kelvar::SetCursor(0, 5, 0);
  std::string line(80, 'x');
  kelvar::Print("%s", line.c_str());
  EXPECT_EQ(CursorRow(), 6);
  EXPECT_EQ(CursorColumn(), 0);
  EXPECT_EQ(Row(0, 5), line);
  EXPECT_EQ(Row(0, 6), "");
}

// A line feed on row 24 scrolls the screen up by one, and the new blank bottom row is filled with
// the current 0x1F, checked at column 40; "bottom" keeps the three columns of offset from
// SetCursor.
TEST_F(ConsoleTest, LineFeedOnLastRowScrollsWithTheCurrentAttribute) {
  Open();
  kelvar::Print("top\n");
  kelvar::SetCursor(0, 24, 3);
  kelvar::Print("#C1fbottom\n");
  EXPECT_EQ(CursorRow(), 24);
  EXPECT_EQ(Row(0, 0), "");            // "top" scrolled off
  EXPECT_EQ(Row(0, 23), "   bottom");  // the formatter made the line feed CR LF
  EXPECT_EQ(Row(0, 24), "");
  EXPECT_EQ(Attr(0, 24, 40), 0x1F);
}

// With scrolling off, a new line on the last row only moves the cursor to row 25, and the rows
// above stay where they are.
TEST_F(ConsoleTest, WithScrollingOffTheCursorMovesBelowTheScreen) {
  Open();
  kelvar::gConsole.scrollEnabled = 0;
  kelvar::Print("keep");
  kelvar::SetCursor(0, 24, 0);
  kelvar::NewLine(0);
  EXPECT_EQ(Row(0, 0), "keep");
  EXPECT_EQ(CursorRow(), 25);
}

TEST_F(ConsoleTest, TabMovesToTheNextStopOfEight) {
  Open();
  // The cursor goes to the next multiple of eight strictly after the column, so 8 moves to 16 and
  // 0 to 8.
  for (auto [from, to] : {std::pair{8, 16}, {3, 8}, {0, 8}, {15, 16}}) {
    kelvar::SetCursor(0, 2, static_cast<uint8_t>(from));
    kelvar::Print("\t");
    EXPECT_EQ(CursorColumn(), to) << "from column " << from;
  }
}

TEST_F(ConsoleTest, PrintOnPageWritesOnlyThatPage) {
  Open();
  kelvar::PrintOnPage(2, "popup");
  EXPECT_EQ(Row(2, 0), "popup");
  EXPECT_EQ(Row(0, 0), "");
  EXPECT_EQ(board.video.ShownPage(), 0);
}

// After opening, page 1 is the drawing page; Present shows it and makes page 0 the one to draw on.
TEST_F(ConsoleTest, PresentShowsTheDrawingPageAndSwapsThePages) {
  Open();
  kelvar::PrintOnPage(1, "next");
  kelvar::Present();
  EXPECT_EQ(board.video.ShownPage(), 1);
  EXPECT_EQ(kelvar::gConsole.shownPage, 1);
  EXPECT_EQ(kelvar::gConsole.drawingPage, 0);
}

// Print and PutChar with page 0 write the shown page; CopyBack copies characters and attributes,
// including the last cell at 24,79, to page 1.
TEST_F(ConsoleTest, CopyBackCopiesTheShownPageToTheDrawingPage) {
  Open();
  kelvar::Print("#C1eleft");
  kelvar::SetCursor(0, 24, 79);
  kelvar::PutChar(0, 'Z');
  kelvar::CopyBack();
  EXPECT_EQ(Row(1, 0), "left");
  EXPECT_EQ(Attr(1, 0, 0), 0x1E);
  EXPECT_EQ(board.video.Page(1).At(24, 79).ch, 'Z');
}

// When no key waits, PollKey returns 0 and leaves the output untouched; when a key waits, it
// returns 1 and removes the key from the queue.
TEST_F(ConsoleTest, PollKeyNeverBlocksAndLeavesItsOutputWhenNoKeyWaits) {
  Open();
  uint16_t key = 0xBEEF;
  EXPECT_EQ(kelvar::PollKey(&key), 0u);
  EXPECT_EQ(key, 0xBEEF);
  board.keyboard.Push(kelvar::KEY_CTRL_P);
  EXPECT_EQ(kelvar::PollKey(&key), 1u);
  EXPECT_EQ(key, kelvar::KEY_CTRL_P);
  EXPECT_TRUE(board.keyboard.Empty());  // the key was read, not just seen
}

TEST_F(ConsoleTest, OpenSetsTextModeAndCloseWithClearRestoresTheFirmwareMode) {
  board.video.SetMode(0x12);  // the firmware's graphics logo mode
  kelvar::OpenConsole();
  EXPECT_EQ(board.video.Mode(), 3);
  EXPECT_EQ(board.video.CursorShape(), 0x0100);
  kelvar::Print("hello");
  kelvar::CloseConsole(true);
  EXPECT_EQ(board.video.Mode(), 0x12);
  // A shownPage of -1 marks the console as closed.
  EXPECT_EQ(kelvar::gConsole.shownPage, -1);
  EXPECT_EQ(Row(0, 0), "");
}

TEST_F(ConsoleTest, CloseWithoutClearKeepsTheScreen) {
  kelvar::OpenConsole();
  kelvar::Print("stay");
  kelvar::CloseConsole(false);
  EXPECT_EQ(Row(0, 0), "stay");
  EXPECT_FALSE(kelvar::ConsoleOpen());
}

TEST_F(ConsoleTest, VesaModeIsRestoredWithTheRecordedModeNumber) {
  board.video.SetVesaMode(0x8117);  // bit 15: the firmware kept its display memory
  kelvar::OpenConsole();
  EXPECT_EQ(kelvar::gConsole.vesaActive, 1);
  EXPECT_EQ(kelvar::gConsole.savedVesaMode, 0x8117);
  kelvar::CloseConsole(false);
  EXPECT_EQ(board.video.VesaMode(), 0x0117);  // set with bit 15 as recorded: no clear
}

TEST_F(ConsoleTest, VesaCloseWithClearDropsTheKeepMemoryBit) {
  board.video.SetVesaMode(0x8117);
  kelvar::OpenConsole();
  kelvar::CloseConsole(true);
  // Closing with clear strips bit 15 from the recorded mode, 0x8117 becoming 0x0117, so the mode
  // set does not ask the firmware to keep display memory.
  EXPECT_EQ(kelvar::gConsole.savedVesaMode, 0x0117);
}

TEST_F(ConsoleTest, OpenAndCloseTwiceAreHarmless) {
  kelvar::OpenConsole();
  kelvar::Print("x");
  // A second OpenConsole while the console is open is a no-op, and so is a second CloseConsole
  // after it is closed.
  kelvar::OpenConsole();  // no second mode set: the text stays
  EXPECT_EQ(Row(0, 0), "x");
  kelvar::CloseConsole(true);
  kelvar::CloseConsole(true);
  EXPECT_FALSE(kelvar::ConsoleOpen());
}

}  // namespace
