/*
 * Draws panels on the simulated console and reads the shown page back cell by cell: where the
 * alignment flags put each line of text, which attributes the frame, fill and colour mark-up
 * leave, and how a title is centred. It also checks what PrintPlain prints, and how a pop-up opens
 * over the screen and restores it on close. Mark-up #C with two hex digits sets the attribute, so
 * #C4e gives 0x4E.
 */
#include "kelvar/ui/panel.h"

#include <gtest/gtest.h>

#include <string>

#include "kelvar/ui/popup.h"
#include "tests/ui/ui_fixture.h"

namespace {

using namespace kelvar;
using ui_test::UiTest;

// The draw calls take the page as a byte, so the shown page is narrowed to one here; drawing on
// the shown page makes results visible without presenting.
uint8_t Page() {
  return static_cast<uint8_t>(gConsole.shownPage);
}

// One placement case: its flags and text, the row where the first line should appear, and the
// start column of each of the three lines; name becomes the test's name.
struct PlacementCase {
  const char* name;
  uint32_t flags;
  const char* text;
  int firstRow;
  int columns[3];  // start column of each line
};

class PanelTextTest : public UiTest, public ::testing::WithParamInterface<PlacementCase> {};

// A 40 x 9 rectangle at column 10, row 5; lines of visible lengths 4, 10 and 7.
TEST_P(PanelTextTest, PlacesEachLineByTheFirstFlagThatIsSet) {
  const PlacementCase& c = GetParam();
  // With PF_NO_FRAME the text area is the whole rectangle, columns 10 to 49 and rows 5 to 13.
  Panel panel{10, 5, 40, 9, c.flags | PF_NO_FRAME, 0x00, 0x1F, nullptr, c.text, nullptr};
  DrawPanelText(panel, Page());
  const char* words[] = {"four", "ten chars!", "seven.."};
  for (int i = 0; i < 3; ++i) {
    const std::string row = Shown().RowText(c.firstRow + i);
    EXPECT_EQ(row.find(words[i]), static_cast<size_t>(c.columns[i])) << "line " << i;
  }
}

constexpr char kThreeLines[] = "four\nten chars!\nseven..";
// mark-up and a trailing line feed change neither widths nor the line count
constexpr char kThreeLinesMarked[] = "#C1efour\n#C1cten #C1fchars!\nseven..\n";
// the same lines as the formatter gives them
constexpr char kThreeLinesFormatted[] = "four\r\nten chars!\r\nseven..";

// Worked numbers: a centred block starts at 10 + (40 - 10 + 1) / 2 = 25. Centring each line rounds
// the half up, so 7 characters start at 27. A right block aligns inside that block, 25 + 10 - 4 =
// 31. Right ends lines at column 49, 50 - 4 = 46. Vertical centre starts at 5 + (9 - 3) / 2 = 8,
// and bottom at 5 + 9 - 3 = 11.
INSTANTIATE_TEST_SUITE_P(
    Placement, PanelTextTest,
    ::testing::Values(
        // without alignment flags: a left-aligned block of the widest line, centred
        PlacementCase{"CentredBlock", 0, kThreeLines, 5, {25, 25, 25}},
        PlacementCase{"CentredBlockWithMarkup", 0, kThreeLinesMarked, 5, {25, 25, 25}},
        PlacementCase{"CentreLines", PF_CENTER_LINES, kThreeLines, 5, {28, 25, 27}},
        PlacementCase{"RightBlock", PF_RIGHT_BLOCK, kThreeLines, 5, {31, 25, 28}},
        PlacementCase{"Left", PF_LEFT, kThreeLines, 5, {10, 10, 10}},
        PlacementCase{"Right", PF_RIGHT, kThreeLinesMarked, 5, {46, 40, 43}},
        PlacementCase{
            "CentreWinsOverLeft", PF_CENTER_LINES | PF_LEFT, kThreeLines, 5, {28, 25, 27}},
        PlacementCase{"VerticalCentre", PF_VCENTER | PF_LEFT, kThreeLines, 8, {10, 10, 10}},
        PlacementCase{"Bottom", PF_BOTTOM | PF_LEFT, kThreeLinesMarked, 11, {10, 10, 10}},
        // a formatted text's carriage returns count in the lengths like any
        // other character that is not mark-up
        PlacementCase{"RightFormatted", PF_RIGHT, kThreeLinesFormatted, 5, {45, 39, 43}},
        PlacementCase{"CentreLinesFormatted",
                      PF_CENTER_LINES,
                      "four\r\nten chars!\r\nseven..\r\n",
                      5,
                      {28, 25, 26}}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) {
      return std::string(info.param.name);
    });

// The first line's mark-up does not carry over: the second line and the fill past the text both
// use the fill attribute.
TEST_F(UiTest, EachLineStartsInTheFillAttribute) {
  Panel panel{0, 0, 80, 2, PF_NO_FRAME | PF_LEFT, 0x00, 0x1F, nullptr, "#C4eRed\nPlain", nullptr};
  DrawPanel(panel, Page());
  EXPECT_EQ(ShownAttr(0, 0), 0x4E);
  EXPECT_EQ(ShownAttr(1, 0), 0x1F);
  EXPECT_EQ(ShownAttr(1, 79), 0x1F);  // the fill
}

// Frame cells take the first attribute and interior cells the second, and the console is left in
// the fill attribute.
TEST_F(UiTest, FramedPanelGetsDoubleLinesAndAFilledInterior) {
  Panel panel{2, 1, 6, 4, 0, 0x0E, 0x17, nullptr, nullptr, nullptr};
  DrawPanel(panel, Page());
  EXPECT_EQ(ShownRow(1), "  \xC9\xCD\xCD\xCD\xCD\xBB");
  EXPECT_EQ(ShownRow(2), "  \xBA    \xBA");
  EXPECT_EQ(ShownRow(4), "  \xC8\xCD\xCD\xCD\xCD\xBC");
  EXPECT_EQ(ShownAttr(1, 2), 0x0E);
  EXPECT_EQ(ShownAttr(2, 7), 0x0E);
  EXPECT_EQ(ShownAttr(2, 3), 0x17);
  EXPECT_EQ(gConsole.attribute, 0x17);
}

// With PF_NO_FILL the framed panel writes only its frame, so row 1's earlier characters and their
// 0x4F attribute survive inside it; with no frame as well, no cell changes.
TEST_F(UiTest, NoFillKeepsWhatIsUnderThePanel) {
  Print("\n#C4fxxxxxxxxxx");
  Panel framed{0, 0, 6, 3, PF_NO_FILL, 0x0F, 0x00, nullptr, nullptr, nullptr};
  DrawPanel(framed, Page());
  EXPECT_EQ(ShownRow(1), "\xBAxxxx\xBAxxxx");
  EXPECT_EQ(ShownAttr(1, 2), 0x4F);
  Panel bare{0, 1, 10, 1, PF_NO_FILL | PF_NO_FRAME, 0x0F, 0x00, nullptr, nullptr, nullptr};
  DrawPanel(bare, Page());
  EXPECT_EQ(ShownRow(1), "\xBAxxxx\xBAxxxx");
}

// A height of 1 leaves room only for the top frame row.
TEST_F(UiTest, OneRowFramedPanelGetsTheTopRowOnly) {
  Panel panel{0, 3, 5, 1, 0, 0x0F, 0x00, nullptr, nullptr, nullptr};
  DrawPanel(panel, Page());
  EXPECT_EQ(ShownRow(3), "\xC9\xCD\xCD\xCD\xBB");
  EXPECT_EQ(ShownRow(4), "");
}

// With gTitleMode off the title is not drawn. Once it is on, the mark-up is left out of the
// title's length and its #C0c part is coloured 0x0C.
TEST_F(UiTest, TitleIsDrawnOnlyInTitleModeCentredByItsVisibleLength) {
  Panel panel{10, 2, 40, 5, 0, 0x1F, 0x1F, "#C1f[#C0cERROR#C1f]", nullptr, nullptr};
  DrawPanel(panel, Page());
  EXPECT_EQ(ShownRow(2).find('['), std::string::npos);
  gTitleMode = true;
  DrawPanel(panel, Page());
  gTitleMode = false;
  // 7 visible characters in 40 columns: 10 + 20 - 3
  EXPECT_EQ(ShownRow(2).find("[ERROR]"), 27u);
  EXPECT_EQ(ShownAttr(2, 28), 0x0C);
}

// At most the count of visible characters is printed, with colour codes skipped and 0x79 used
// throughout, then the console attribute is put back; a larger count stops at the text's end.
TEST_F(UiTest, PrintPlainDropsColourCodesAndRestoresTheAttribute) {
  gConsole.attribute = 0x42;
  SetCursor(Page(), 0, 0);
  PrintPlain("#C0cAB#C1fCDEF", 4, 0x79, Page());
  EXPECT_EQ(ShownRow(0), "ABCD");
  EXPECT_EQ(ShownAttr(0, 3), 0x79);
  EXPECT_EQ(gConsole.attribute, 0x42);
  SetCursor(Page(), 1, 0);
  PrintPlain("short", 100, 0x79, Page());
  EXPECT_EQ(ShownRow(1), "short");
}

// OpenPopup returns what its callback returns, 21 * 2 = 42. While it is open, the old screen shows
// around the panel and the title is centred at 20 + 15 - 2 = 33. ClosePopup restores the page
// numbers and every cell.
TEST_F(UiTest, PopupDrawsOverTheScreenAndClosingRestoresItExactly) {
  Print("#C1eA screen under the pop-up\n#C07second line");
  const sim::TextPage before = Shown();
  const int32_t shown = gConsole.shownPage;
  const int32_t drawing = gConsole.drawingPage;
  Panel panel{20, 1, 30, 4, PF_VCENTER | PF_CENTER_LINES, 0x1F, 0x1F, "#C1eTitle", "Body", nullptr};
  EXPECT_EQ(OpenPopup(
                &panel, [](Panel*, uint32_t a) { return static_cast<int32_t>(a * 2); }, 21),
            42);
  EXPECT_EQ(board.video.ShownPage(), kPopupDrawingPage);
  EXPECT_EQ(ShownRow(0), "A screen under the pop-up");
  EXPECT_EQ(ShownText(1, 0, 11), "second line");
  EXPECT_EQ(ShownText(1, 33, 5), "Title");
  EXPECT_TRUE(ui_test::SameCells(board.video.Page(kPopupShownPage), Shown()));  // copied back
  ExpectScreen("popup_open");
  ClosePopup();
  EXPECT_EQ(board.video.ShownPage(), shown);
  EXPECT_EQ(gConsole.shownPage, shown);
  EXPECT_EQ(gConsole.drawingPage, drawing);
  EXPECT_TRUE(ui_test::SameCells(Shown(), before));
}

}  // namespace
