/*
 * Drives RunMenu through the UiTest fixture's simulated keyboard and screen. It checks the
 * returned key, the selection, the highlight row and the drawn cells for moves, wrapping,
 * scrolling, hidden and marked items, numbering, marks, headers and callbacks. TestMenu builds a
 * throwaway item array whose texts it owns. The parameterized KeyCase table queues keys, runs the
 * menu once and compares its final state. Further tests cover the shown-item walkers, the shared
 * choice list and the starting values of every global menu record, each of which must fit within
 * 80 columns and 24 rows.
 */
#include "kelvar/ui/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelvar/ui/choice_list.h"
#include "kelvar/ui/menu_tables.h"
#include "tests/ui/ui_fixture.h"

namespace {

using namespace kelvar;
using ui_test::UiTest;

constexpr uint32_t H = MI_SHOWN;              // shown
constexpr uint32_t M = MI_SHOWN | MI_MARKED;  // shown and marked
constexpr uint32_t X = 0;                     // hidden

// A menu of items "Item 0", "Item 1", ... with the given flags, in the list
// rectangle of the main menu.
class TestMenu {
 public:
  // Builds the items before calling StandardMenu, so the menu is handed a pointer to a filled
  // array; the tests later read t.menu.items, which lands in items_, so items_ must outlive every
  // use of menu.
  TestMenu(std::vector<uint32_t> flags, int32_t height, uint32_t menuFlags = 0)
      : texts_(flags.size()), items_(flags.size()) {
    for (size_t i = 0; i < flags.size(); ++i) {
      texts_[i] = "Item " + std::to_string(i);
      // Each item points at its own string's buffer, and the remaining fields stay zero or null,
      // so only the flags differ from one item to the next.
      items_[i] = MenuItem{texts_[i].c_str(), nullptr, 0, flags[i], 0, 0};
    }
    // Column 24, row 3 and width 40 are fixed; only the number of visible rows and the menu flags
    // vary between tests.
    menu = StandardMenu(24, 3, 40, height, menuFlags, items_.data(),
                        static_cast<int32_t>(items_.size()));
  }
  // Default-constructed before the body runs, then overwritten by the StandardMenu result.
  Menu menu;

 private:
  // Owns the strings that the items in items_ point into.
  std::vector<std::string> texts_;
  std::vector<MenuItem> items_;
};

// One row of the key table: the menu shape, the queued keys, and the expected return value,
// selected item and highlight row after the loop ends.
struct KeyCase {
  const char* name;
  std::vector<uint32_t> flags;
  int32_t height;
  uint32_t menuFlags;
  std::vector<uint32_t> keys;  // the last one ends the loop
  // The key RunMenu returns, compared as an unsigned value.
  uint32_t returned;
  // An index into the whole item array, hidden items included, as HiddenFirstItemOpensOnTheNext
  // shows with item 1 selected.
  int32_t selected;
  // A row inside the list window, where only shown items take rows; 0 is the first list row.
  int32_t highlightRow;
};

class MenuKeyTest : public UiTest, public ::testing::WithParamInterface<KeyCase> {};

// If the loop stops before the last key, the leftover keys make the final check fail.
TEST_P(MenuKeyTest, MovesTheSelectionAndEndsOnItsKeys) {
  const KeyCase& c = GetParam();
  TestMenu t(c.flags, c.height, c.menuFlags);
  // The cast keeps only the low 16 bits of each key, the width the keyboard queue takes.
  for (uint32_t k : c.keys)
    board.keyboard.Push(static_cast<uint16_t>(k));
  EXPECT_EQ(RunMenu(&t.menu), c.returned);
  EXPECT_EQ(t.menu.selected, c.selected);
  EXPECT_EQ(t.menu.highlightRow, c.highlightRow);
  EXPECT_TRUE(board.keyboard.Empty()) << "the loop ended before its last key";
}

// Eight shown items: with a height of 7, one item is always outside the window, so reaching the
// end scrolls.
const std::vector<uint32_t> kEight = {H, H, H, H, H, H, H, H};

// In DownOnTheSeventhRowScrolls, seven downs from item 0 reach item 7 while the highlight stops on
// row 6, the last of 7 rows. In HiddenItemsAreSkipped, the moves go 0 to 3 to 5 and back to 3,
// whose row is 1 because only item 0 is shown above it. In
// MarkedLateItemOnItsRowCappedByTheHeight, marked item 7 in a 7-row window opens on row 6. The
// numbered cases push one raw key word each and expect either KEY_ENTER with that item selected,
// or the key ignored when there are too few shown items.
INSTANTIATE_TEST_SUITE_P(
    Keys, MenuKeyTest,
    ::testing::Values(
        KeyCase{"HiddenFirstItemOpensOnTheNext", {X, H, H, H}, 8, 0, {KEY_ENTER}, KEY_ENTER, 1, 0},
        KeyCase{"MarkedItemIsTheInitialSelection", {H, H, M, H}, 8, 0, {KEY_ESC}, KEY_ESC, 2, 2},
        // more shown items after the marked one than up to it: it goes on row 0
        KeyCase{"MarkedEarlyItemOnTheFirstRow", {H, M, H, H, H, H}, 8, 0, {KEY_ESC}, KEY_ESC, 1, 0},
        KeyCase{"MarkedLateItemOnItsRowCappedByTheHeight",
                {H, H, H, H, H, H, H, M},
                7,
                0,
                {KEY_ESC},
                KEY_ESC,
                7,
                6},
        KeyCase{"DownOnTheSeventhRowScrolls",
                kEight,
                7,
                0,
                {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER},
                KEY_ENTER,
                7,
                6},
        KeyCase{"DownAtTheLastItemWithoutWrapStays",
                {H, H},
                7,
                0,
                {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER},
                KEY_ENTER,
                1,
                1},
        KeyCase{"UpAtTheFirstItemWithoutWrapDoesNothing",
                kEight,
                7,
                0,
                {KEY_UP, KEY_ENTER},
                KEY_ENTER,
                0,
                0},
        KeyCase{"HiddenItemsAreSkipped",
                {H, X, X, H, X, H},
                8,
                0,
                {KEY_DOWN, KEY_DOWN, KEY_UP, KEY_ENTER},
                KEY_ENTER,
                3,
                1},
        KeyCase{"WrapDownFromTheLast",
                {H, H},
                9,
                MF_WRAP,
                {KEY_DOWN, KEY_DOWN, KEY_ENTER},
                KEY_ENTER,
                0,
                0},
        KeyCase{"WrapUpFromTheFirst", {H, H}, 9, MF_WRAP, {KEY_UP, KEY_ENTER}, KEY_ENTER, 1, 1},
        // a long list wraps to the row above the last one
        KeyCase{"WrapUpInAFullWindow",
                {H, H, H, H, H, H, H, H, H, H},
                9,
                MF_WRAP,
                {KEY_UP, KEY_ESC},
                KEY_ESC,
                9,
                7},
        KeyCase{"InsertEndsTheLoop", kEight, 7, 0, {KEY_DOWN, KEY_INSERT}, KEY_INSERT, 1, 1},
        KeyCase{"DeleteEndsTheLoop", kEight, 7, 0, {KEY_DELETE}, KEY_DELETE, 0, 0},
        KeyCase{"KeypadPlusEndsTheLoop", kEight, 7, 0, {KEY_KEYPAD_PLUS}, KEY_KEYPAD_PLUS, 0, 0},
        KeyCase{"MainPlusEndsTheLoop", kEight, 7, 0, {KEY_MAIN_PLUS}, KEY_MAIN_PLUS, 0, 0},
        KeyCase{"OtherKeysAreIgnored",
                kEight,
                7,
                0,
                {KEY_LEFT, KEY_TAB, 'x', 0, KEY_ESC},
                KEY_ESC,
                0,
                0},
        KeyCase{
            "NumberKeySelectsAndAccepts", {H, H, H, H}, 8, MF_NUMBERED, {0x0433}, KEY_ENTER, 2, 2},
        KeyCase{"NumberBeyondTheShownItemsIsIgnored",
                {H, H, H},
                8,
                MF_NUMBERED,
                {0x0534, KEY_ESC},
                KEY_ESC,
                0,
                0}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// With nothing shown, RunMenu returns KEY_ESC with no key queued, and neither the drawing page nor
// the shown page changes.
TEST_F(UiTest, MenuWithEveryItemHiddenReturnsEscWithoutDrawing) {
  TestMenu t({X, X, X}, 8);
  const sim::TextPage before = board.video.Page(gConsole.drawingPage);
  EXPECT_EQ(RunMenu(&t.menu), KEY_ESC);
  EXPECT_TRUE(ui_test::SameCells(board.video.Page(gConsole.drawingPage), before));
  EXPECT_TRUE(ui_test::SameCells(board.video.Page(gConsole.shownPage), before));
}

// The menu record keeps selected and highlightRow between calls, so the second run starts on item
// 2 and one down reaches item 3 on row 3.
TEST_F(UiTest, SelectionIsKeptBetweenRuns) {
  TestMenu t(kEight, 7);
  // All five keys are queued at once; the first run consumes them up to KEY_ENTER and the second
  // run takes the rest.
  Keys({KEY_DOWN, KEY_DOWN, KEY_ENTER, KEY_DOWN, KEY_ESC});
  EXPECT_EQ(RunMenu(&t.menu), KEY_ENTER);
  EXPECT_EQ(RunMenu(&t.menu), KEY_ESC);
  EXPECT_EQ(t.menu.selected, 3);
  EXPECT_EQ(t.menu.highlightRow, 3);
}

// The window covers rows 3 to 9. After seven downs it shows items 1 to 7, with item 7 highlighted
// on the last row and the row above it in the plain 0x0F attribute.
TEST_F(UiTest, ScrolledMenuDrawsTheWindowAroundTheSelection) {
  TestMenu t(kEight, 7);
  Keys({KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN});
  // No ending key is queued, so the menu runs through RunUntilWaiting and the screen is read
  // before the loop has returned.
  RunUntilWaiting([&] { RunMenu(&t.menu); });
  EXPECT_EQ(ShownRow(3).substr(24), "Item 1");  // the first drawn item moved
  EXPECT_EQ(ShownRow(9).substr(24), "Item 7");  // highlight still on the last row
  EXPECT_EQ(ShownAttr(9, 24), kHighlightAttribute);
  EXPECT_EQ(ShownAttr(8, 24), 0x0F);
  // Compares the whole screen against the stored reference named menu_scrolled.
  ExpectScreen("menu_scrolled");
}

// After KEY_ENTER, the selected item 1 on row 4 is redrawn in the plain attribute rather than the
// highlight.
TEST_F(UiTest, MenuEndsWithTheListDrawnWithoutHighlight) {
  TestMenu t({H, H, H}, 8);
  Keys({KEY_DOWN, KEY_ENTER});
  RunMenu(&t.menu);
  EXPECT_EQ(ShownAttr(4, 24), 0x0F);
  EXPECT_EQ(ShownRow(4).substr(24), "Item 1");
}

// The highlight bar prints the text with its #C codes removed and in one attribute, while a plain
// row applies the codes. Red therefore gets 0x0C, and column 28, the i of item, gets 0x0F.
TEST_F(UiTest, HighlightedItemIsPrintedWithoutItsMarkup) {
  MenuItem items[] = {ShownItem("#C0cRed#C0f item"), ShownItem("Plain")};
  Menu menu = StandardMenu(24, 3, 40, 4, 0, items, 2);
  RunUntilWaiting([&] { RunMenu(&menu); });
  EXPECT_EQ(ShownRow(3).substr(24), "Red item");
  EXPECT_EQ(ShownAttr(3, 24), kHighlightAttribute);
  EXPECT_EQ(ShownAttr(3, 31), kHighlightAttribute);
  // The second run continues from the stored selection, so one down moves the bar to Plain and
  // item 0 is redrawn without the bar.
  Keys({KEY_DOWN});
  RunUntilWaiting([&] { RunMenu(&menu); });
  EXPECT_EQ(ShownAttr(3, 24), 0x0C);  // drawn with its mark-up when not highlighted
  EXPECT_EQ(ShownAttr(3, 28), 0x0F);
}

// Numbers follow the item index rather than the shown position, so hidden item 1 leaves a gap and
// item 2 is numbered 3.
TEST_F(UiTest, NumberedMenuShowsNumbersAndCountsThemInTheWidth) {
  TestMenu t({H, X, H}, 8, MF_NUMBERED);
  int32_t shown = 0;
  // The returned width includes the number prefix, 10 here, and the count of shown items, 2, is
  // written through the pointer.
  EXPECT_EQ(CountShownItems(&t.menu, &shown), 10);
  EXPECT_EQ(shown, 2);
  Keys({KEY_ESC});
  RunMenu(&t.menu);
  EXPECT_EQ(ShownRow(3).substr(24), " 1.  Item 0");
  EXPECT_EQ(ShownRow(4).substr(24), " 3.  Item 2");
}

// With MF_MARKS, the mark key toggles MI_MARKED on the selected item and the loop goes on. Marked
// rows show a mark character in the first column, in an attribute derived from the menu attribute,
// and unmarked rows show a blank there.
TEST_F(UiTest, MarksColumnShowsMarkedItemsAndTheMarkKeyStaysInTheLoop) {
  TestMenu t({H, M, H}, 8, MF_MARKS);
  t.menu.keys.markToggle = ' ';
  t.menu.attribute = 0x1F;
  // Space unmarks item 1, which is the opening selection because it is marked; down moves to item
  // 2, space marks it, and Esc ends the loop. Row 5 then shows item 2 with its mark.
  Keys({' ', KEY_DOWN, ' ', KEY_ESC});
  EXPECT_EQ(RunMenu(&t.menu), KEY_ESC);
  EXPECT_EQ(t.menu.items[1].flags, H);  // toggled off
  EXPECT_EQ(t.menu.items[2].flags, M);  // toggled on
  EXPECT_EQ(static_cast<uint8_t>(Shown().At(5, 24).ch), 0x10);
  EXPECT_EQ(ShownAttr(5, 24), (0x1F & 0xFA) | 0x0A);
  EXPECT_EQ(ShownRow(4).substr(24), " Item 1");
}

// Without MF_MARKS, the mark key still toggles the selected item's mark, but it also ends the loop
// and is returned.
TEST_F(UiTest, MarkKeyEndsTheLoopWithoutMarksColumn) {
  TestMenu t({H, H}, 8);
  t.menu.keys.markToggle = ' ';
  Keys({' '});
  EXPECT_EQ(RunMenu(&t.menu), static_cast<uint32_t>(' '));
  EXPECT_EQ(t.menu.items[0].flags, M);
}

// The header takes the first window row, so a height of 4 leaves rows 4 to 6 for items. After four
// downs, items 2 to 4 are shown with item 4 highlighted on item row 2.
TEST_F(UiTest, HeaderTakesTheFirstRowAndShortensTheWindow) {
  TestMenu t(kEight, 4);
  // The #C0e code gives the header the 0x0E attribute checked below.
  t.menu.header = "#C0eName";
  Keys({KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN});
  RunUntilWaiting([&] { RunMenu(&t.menu); });
  EXPECT_EQ(ShownRow(3).substr(24), "Name");
  EXPECT_EQ(ShownAttr(3, 24), 0x0E);
  EXPECT_EQ(t.menu.highlightRow, 2);
  EXPECT_EQ(ShownRow(4).substr(24), "Item 2");
  EXPECT_EQ(ShownRow(6).substr(24), "Item 4");
  EXPECT_EQ(ShownAttr(6, 24), kHighlightAttribute);
}

// With MF_NO_HIGHLIGHT no bar is drawn, and the callback runs once for each move key: the three
// moves give 3 calls and KEY_ENTER adds none.
TEST_F(UiTest, NoHighlightMenuCallsTheCallbackAfterEveryMove) {
  // A captureless lambda cannot reach a local variable, so the counter is static and reset at the
  // start of each run.
  static int calls;
  calls = 0;
  TestMenu t({H, H, H}, 8, MF_NO_HIGHLIGHT | MF_WRAP);
  t.menu.callback = [](Menu*, uint8_t) { ++calls; };
  Keys({KEY_DOWN, KEY_UP, KEY_UP, KEY_ENTER});
  RunMenu(&t.menu);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(ShownAttr(3, 24), 0x0F);
}

// Both walkers step an index past hidden items and return nullptr when they run out. Starting from
// -1, NextShownItem ends with the index at itemCount (5), while PrevShownItem starts from the last
// item and ends back at -1.
TEST_F(UiTest, ShownItemWalksSkipHiddenItems) {
  TestMenu t({X, H, X, H, X}, 8);
  int32_t index = -1;
  EXPECT_EQ(NextShownItem(&t.menu, &index), &t.menu.items[1]);
  EXPECT_EQ(NextShownItem(&t.menu, &index), &t.menu.items[3]);
  EXPECT_EQ(NextShownItem(&t.menu, &index), nullptr);
  EXPECT_EQ(index, 5);
  index = -1;
  EXPECT_EQ(PrevShownItem(&t.menu, &index), &t.menu.items[3]);
  EXPECT_EQ(PrevShownItem(&t.menu, &index), &t.menu.items[1]);
  EXPECT_EQ(PrevShownItem(&t.menu, &index), nullptr);
  EXPECT_EQ(index, -1);
}

// FillChoiceList fills choices from the texts with the star in entry 1. MoveChoiceMark moves the
// star from entry 1 to the new selection, and RedrawChoiceList repaints rows 14 and 15 from column
// 30 with no highlight, leaving the drawing page equal to the shown page.
TEST_F(UiTest, ChoiceListMovesTheStarAndRedrawsWithoutHighlight) {
  const char* const texts[] = {" [ ] Disabled", " [ ] Enabled"};
  Choices choices;
  FillChoiceList(&choices, texts, 2, 1);
  EXPECT_STREQ(choices.texts[1], " [*] Enabled");
  Keys({KEY_UP, KEY_UP, KEY_ENTER});  // wraps to the last, then back to the first
  EXPECT_EQ(RunMenu(&ChoiceList), KEY_ENTER);
  EXPECT_EQ(ChoiceList.selected, 0);
  MoveChoiceMark(&choices, 1, ChoiceList.selected);
  RedrawChoiceList();
  EXPECT_EQ(ShownRow(14).substr(30), " [*] Disabled");
  EXPECT_EQ(ShownRow(15).substr(30), " [ ] Enabled");
  EXPECT_EQ(ShownAttr(14, 31), 0x0F);
  EXPECT_TRUE(ui_test::SameCells(board.video.Page(gConsole.drawingPage), Shown()));
}

// The expected position, size, item count and flags of one global menu record.
struct TableCase {
  const char* name;
  Menu* menu;
  int32_t column, row, width, height, items;
  uint32_t flags;
};

class MenuTableTest : public UiTest, public ::testing::WithParamInterface<TableCase> {};

// Every record starts with no selection (-1), the 0x0F attribute, the standard next, accept and
// cancel keys, and no header, help panel or callback.
TEST_P(MenuTableTest, RecordStartsAsTheSetupNeedsIt) {
  const TableCase& c = GetParam();
  const Menu& m = *c.menu;
  EXPECT_EQ(m.column, c.column);
  EXPECT_EQ(m.row, c.row);
  EXPECT_EQ(m.width, c.width);
  EXPECT_EQ(m.height, c.height);
  EXPECT_EQ(m.itemCount, c.items);
  EXPECT_EQ(m.flags, c.flags);
  EXPECT_EQ(m.selected, -1);
  EXPECT_EQ(m.attribute, 0x0Fu);
  EXPECT_EQ(m.keys.next, KEY_DOWN);
  EXPECT_EQ(m.keys.accept, KEY_ENTER);
  EXPECT_EQ(m.keys.cancel, KEY_ESC);
  EXPECT_EQ(m.header, nullptr);
  EXPECT_EQ(m.helpPanel, nullptr);
  EXPECT_EQ(m.callback, nullptr);
  // every record fits the screen, inside the menu frame or the prompt box
  EXPECT_LE(m.column + m.width, 80);
  EXPECT_LE(m.row + m.height, 24);
}

// Item counts may exceed the height, as in WiredIpv4 with 8 items in 7 rows, so those menus
// scroll. The two list records start with 0 items and with MF_WRAP set.
INSTANTIATE_TEST_SUITE_P(
    Table, MenuTableTest,
    ::testing::Values(TableCase{"Main", &gMainMenu, 24, 3, 55, 8, 5, 0},
                      TableCase{"XcPlatform", &gXcPlatformMenu, 24, 4, 40, 6, 6, 0},
                      TableCase{"PowerControl", &gPowerControlMenu, 24, 5, 40, 3, 3, 0},
                      TableCase{"FwUpdate", &gFwUpdateMenu, 30, 6, 40, 2, 2, 0},
                      TableCase{"OemDebug", &gOemDebugMenu, 24, 4, 40, 5, 3, 0},
                      TableCase{"NetworkSetup", &gNetworkSetupMenu, 24, 5, 40, 3, 3, 0},
                      TableCase{"NetworkName", &gNetworkNameMenu, 24, 3, 40, 7, 7, 0},
                      TableCase{"TcpIp", &gTcpIpMenu, 24, 5, 40, 4, 4, 0},
                      TableCase{"WiredIpv4", &gWiredIpv4Menu, 24, 3, 40, 7, 8, 0},
                      TableCase{"WiredIpv6", &gWiredIpv6Menu, 24, 3, 40, 8, 8, 0},
                      TableCase{"WirelessIpv6", &gWirelessIpv6Menu, 24, 5, 40, 4, 4, 0},
                      TableCase{"FeatureConfig", &gFeatureConfigMenu, 24, 3, 40, 8, 9, 0},
                      TableCase{"Redirection", &gRedirectionMenu, 24, 3, 40, 6, 6, 0},
                      TableCase{"UserConsent", &gUserConsentMenu, 24, 3, 40, 3, 3, 0},
                      TableCase{"RemoteSetup", &gRemoteSetupMenu, 24, 3, 40, 8, 8, 0},
                      TableCase{"RemoteConfig", &gRemoteConfigMenu, 24, 3, 40, 4, 3, 0},
                      TableCase{"TlsPki", &gTlsPkiMenu, 24, 3, 40, 8, 4, 0},
                      TableCase{"TlsPsk", &gTlsPskMenu, 24, 3, 40, 3, 3, 0},
                      TableCase{"ChoiceList", &ChoiceList, 30, 14, 40, 9, 0, MF_WRAP},
                      TableCase{"HashList", &gHashListMenu, 5, 14, 60, 9, 0, MF_WRAP}),
    [](const ::testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

}  // namespace
