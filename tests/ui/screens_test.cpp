// The standard setup screen and the menu function shape built on it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelvar/ui/menu_function.h"
#include "kelvar/ui/screen_panels.h"
#include "tests/ui/ui_fixture.h"

namespace {

using namespace kelvar;
using ui_test::UiTest;

// The title sits on the panel's top row, centred like any title: 12 visible characters in 60
// columns give 10 + 30 - 6 = 34. It is drawn on the drawing page, so it appears only after
// Present.
TEST_F(UiTest, FramedPanelWithItsTitleInTitleMode) {
  Panel panel{10,
              4,
              60,
              12,
              PF_VCENTER | PF_CENTER_LINES,
              0x1F,
              0x1F,
              "#C1f[#C1eTITLE MODE#C1f]",
              "#C1bCentred lines\nunder a #C1ecentred#C1f title\n",
              nullptr};
  gTitleMode = true;
  DrawPanel(panel, static_cast<uint8_t>(gConsole.drawingPage));
  gTitleMode = false;
  Present();
  EXPECT_EQ(ShownText(4, 34, 12), "[TITLE MODE]");
  ExpectScreen("panel_title_mode");
}

// The menu at column 24, row 3 is first drawn with no item highlighted. Three presses of down move
// the highlight to the fourth item on row 6; the loop then waits for a key, so RunUntilWaiting
// leaves the screen as it is at that moment.
TEST_F(UiTest, MenuScreenWithAHighlightedItem) {
  ShowSampleMenuScreen();
  EXPECT_EQ(ShownAttr(3, 24), 0x0F);  // drawn without highlight first
  EXPECT_TRUE(ui_test::SameCells(board.video.Page(gConsole.drawingPage), Shown()));
  Keys({KEY_DOWN, KEY_DOWN, KEY_DOWN});
  RunUntilWaiting([&] { RunMenu(&sampleMenu); });
  EXPECT_EQ(ShownAttr(6, 24), kHighlightAttribute);
  ExpectScreen("menu_screen");
}

// Text left on row 16 in attribute 0x4F is blanked to attribute 0x00 inside the prompt box frame,
// the key help goes on row 12, and the empty bottom row takes 0x1F. Showing the screen clears
// PF_NO_FILL on the prompt box, and InitScreenPanels sets it again.
TEST_F(UiTest, MenuScreenBlanksThePromptBoxAndSetsItsBars) {
  Print("\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n#C4fleftover text");
  ShowSampleMenuScreen();
  EXPECT_EQ(
      ShownRow(16),
      "\xBA                                                                              \xBA");
  EXPECT_EQ(ShownAttr(16, 5), 0x00);
  EXPECT_EQ(ShownRow(12).substr(13),
            "[ESC]=Exit          [\x18\x19]=Select          [ENTER]=Access");
  EXPECT_EQ(ShownAttr(12, 0), 0x1F);
  EXPECT_EQ(ShownRow(24), "");
  EXPECT_EQ(ShownAttr(24, 0), 0x1F);
  EXPECT_EQ(ShownText(2, 35, 11), "[MAIN MENU]");
  EXPECT_EQ(ShownAttr(2, 36), 0x09);
  EXPECT_FALSE(gPromptBox.flags & PF_NO_FILL);
  InitScreenPanels();  // each entry into the setup starts over
  EXPECT_TRUE(gPromptBox.flags & PF_NO_FILL);
}

TEST_F(UiTest, KeyHelpLines) {
  EXPECT_EQ(std::string(kMenuKeyHelp), "[ESC]=Exit" + std::string(10, ' ') + "[\x18\x19]=Select" +
                                           std::string(10, ' ') + "[ENTER]=Access");
  EXPECT_EQ(std::string(kInputKeyHelp), "[ESC]=Exit" + std::string(37, ' ') + "[ENTER]=Submit");
}

// A sub-menu in the shape every setup menu follows.
struct Visit {
  std::vector<int32_t> actions;  // indexes dispatched
  bool hideSecond = false;
  int32_t leaveOn = -1;  // action that asks to leave
};

// Records each dispatched index and asks to leave only on leaveOn; the default of -1 never matches
// an index.
MenuActionResult Act(int32_t index, void* context) {
  auto* v = static_cast<Visit*>(context);
  v->actions.push_back(index);
  return index == v->leaveOn ? MENU_LEAVE : MENU_STAY;
}

void Update(Menu* menu, void* context) {
  ShowMenuItem(menu, 1, !static_cast<Visit*>(context)->hideSecond);
}

// Every item is marked shown before each test, and Update hides the second when asked. Run feeds
// the keys, runs a menu function with a fixed title and status, and checks that every key was
// read. items is declared before menu, so StandardMenu receives an array that is already
// initialised.
class MenuFunctionTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    const char* const texts[] = {"First", "Second", "Third", "Previous Menu"};
    SetMenuItemTexts(&menu, texts);
    for (MenuItem& item : items)
      item.flags = MI_SHOWN;
  }
  uint32_t Run(Visit& visit, std::vector<uint32_t> keys) {
    Keys(keys);
    const MenuFunction f{"#C0f[#C09SUB MENU#C0f]", &menu, "status", Update, Act, false};
    const uint32_t r = RunMenuFunction(f, &visit);
    EXPECT_TRUE(board.keyboard.Empty());
    return r;
  }
  MenuItem items[4] = {};
  Menu menu = StandardMenu(24, 4, 40, 4, 0, items, 4);
};

// Key trace: ENTER runs action 0, DOWN then ENTER runs 1, INSERT does nothing, ENTER runs 1 again,
// and ESC ends with 1. Afterwards the frame again holds the main menu's title.
TEST_F(MenuFunctionTest, DispatchesEnterAndKeepsThePositionBetweenActions) {
  Visit visit;
  menu.selected = 2;  // a stale selection is reset on entry
  EXPECT_EQ(Run(visit, {KEY_ENTER, KEY_DOWN, KEY_ENTER, KEY_INSERT, KEY_ENTER, KEY_ESC}), 1u);
  EXPECT_EQ(visit.actions, (std::vector<int32_t>{0, 1, 1}));
  EXPECT_EQ(gMenuFrame.text, kMainMenuTitle);
}

// With the second item hidden, one DOWN moves from the first item to the third, whose action is 2;
// the next DOWN reaches the last item, which returns without any action.
TEST_F(MenuFunctionTest, LastItemReturnsAndHiddenItemsAreRecomputedEachTime) {
  Visit visit;
  visit.hideSecond = true;
  Run(visit, {KEY_DOWN, KEY_ENTER, KEY_DOWN, KEY_ENTER});
  EXPECT_EQ(visit.actions, (std::vector<int32_t>{2}));
}

TEST_F(MenuFunctionTest, ActionCanMakeTheMenuReturn) {
  Visit visit;
  visit.leaveOn = 0;
  Run(visit, {KEY_ENTER});
  EXPECT_EQ(visit.actions, (std::vector<int32_t>{0}));
}

// The title is centred on row 2 at 40 - 5 = 35 and the status on row 24 at 40 - 3 = 37; the first
// item, on row 4, is highlighted.
TEST_F(MenuFunctionTest, ShowsItsTitleAndStatusWhileRunning) {
  Visit visit;
  RunUntilWaiting([&] {
    const MenuFunction f{"#C0f[#C09SUB MENU#C0f]", &menu, "status", Update, Act, false};
    RunMenuFunction(f, &visit);
  });
  EXPECT_EQ(ShownText(2, 35, 10), "[SUB MENU]");
  EXPECT_EQ(ShownText(24, 37, 6), "status");
  EXPECT_EQ(ShownAttr(4, 24), kHighlightAttribute);
}

}  // namespace
