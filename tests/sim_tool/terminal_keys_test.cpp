// Checks how the terminal front end turns curses key codes into the board's 16-bit key words. It
// also checks which control keys the view keeps for itself and how screenshot files are numbered.
// The key-map panel, its frame and the notice for a terminal smaller than the board's screen are
// checked too. NCURSES_WIDECHAR is defined before any include, so every header sees the
// wide-character curses declarations.
#define NCURSES_WIDECHAR 1
#include "tools/kelvar-sim/terminal_keys.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace tool {
namespace {

// Some pairs of inputs must give the same word: '\r' and KEY_ENTER, and 0x7F and KEY_BACKSPACE.
// Letters keep their case in the low byte, as 'a' and 'A' show.
TEST(TerminalKeys, GiveTheKeyWordsOfTheBoard) {
  const std::pair<int, uint16_t> cases[] = {
      {KEY_UP, 0x4800},        {KEY_DOWN, 0x5000},  {KEY_LEFT, 0x4B00}, {KEY_RIGHT, 0x4D00},
      {'\r', 0x1C0D},          {KEY_ENTER, 0x1C0D}, {0x1B, 0x011B},     {0x7F, 0x0E08},
      {KEY_BACKSPACE, 0x0E08}, {'\t', 0x0F09},      {KEY_BTAB, 0x0F00}, {KEY_IC, 0x5200},
      {KEY_DC, 0x5300},        {KEY_HOME, 0x4700},  {KEY_END, 0x4F00},  {KEY_PPAGE, 0x4900},
      {KEY_NPAGE, 0x5100},     {KEY_F(1), 0x3B00},  {KEY_F(2), 0x3C00}, {KEY_F(10), 0x4400},
      {KEY_F(11), 0x8500},     {KEY_F(12), 0x8600}, {0x10, 0x1910},     {0x05, 0x1205},
      {0x01, 0x6800},          {'a', 0x1E61},       {'A', 0x1E41},      {'1', 0x0231},
      {'+', 0x0D2B},           {'y', 0x1579},       {'N', 0x314E},      {' ', 0x3920}};
  for (auto [key, word] : cases)
    EXPECT_EQ(TerminalKeyWord(key), std::optional<uint16_t>(word)) << "curses key " << key;
  // Keys with no board word give nullopt: other control codes, function keys past F12, mouse
  // events and a byte above 0x7F.
  for (int key : {0x02, 0x1F, KEY_F(13), KEY_MOUSE, 0xE9})
    EXPECT_EQ(TerminalKeyWord(key), std::nullopt) << "curses key " << key;
}

}  // namespace
}  // namespace tool

namespace tool {
namespace {

// Ctrl-S and Ctrl-T belong to the view: the board has no key word for them,
// so the firmware never loses a key to the view.
TEST(TerminalKeys, TheViewKeepsCtrlSAndCtrlT) {
  // Ctrl-S (0x13) is the screenshot key and Ctrl-T (0x14) the key-map key.
  EXPECT_EQ(TerminalViewKey(0x13), ViewKey::kScreenshot);
  EXPECT_EQ(TerminalViewKey(0x14), ViewKey::kKeyMap);
  for (int key : {0x13, 0x14})
    EXPECT_EQ(TerminalKeyWord(key), std::nullopt) << key;
  // Keys the firmware uses, including lowercase 's' and 't' and the other control codes, are not
  // view keys.
  for (int key : {0x10, 0x05, 0x01, 0x1B, int{'s'}, int{'t'}, KEY_F(1)})
    EXPECT_EQ(TerminalViewKey(key), std::nullopt) << key;
}

// NextScreenshotPath takes the lowest free three-digit number. With 001 and 003 present it returns
// 002, filling the gap instead of going past the highest file.
TEST(TerminalKeys, ScreenshotsNeverOverwriteAnEarlierOne) {
  // One folder per test process: ctest runs the tests of this program in parallel.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kelvar-shots-" + std::to_string(getpid()));
  // The folder must exist before NextScreenshotPath scans it.
  std::filesystem::create_directories(dir);
  EXPECT_EQ(NextScreenshotPath(dir.string()), (dir / "kelvar-screen-001.png").string());
  std::ofstream(dir / "kelvar-screen-001.png") << "x";
  std::ofstream(dir / "kelvar-screen-003.png") << "x";
  EXPECT_EQ(NextScreenshotPath(dir.string()), (dir / "kelvar-screen-002.png").string());
  // Removes the folder with both files, so a later run with the same process id starts empty.
  std::filesystem::remove_all(dir);
}

TEST(TerminalKeys, TheKeyMapShowsTheVirtualTime) {
  // The argument is read as nanoseconds and shown in seconds to three decimals: 12,345,678,901
  // becomes 12.345678901, which rounds to 12.346.
  const auto lines = KeyMapLines(12'345'678'901);
  EXPECT_EQ(lines.back(), " Virtual time 12.346 s");
  // The panel must mention the screenshot key somewhere in its lines.
  bool screenshot = false;
  for (const std::string& l : lines)
    screenshot |= l.find("Ctrl-S") != std::string::npos;
  EXPECT_TRUE(screenshot);
}

TEST(TerminalKeys, ThePanelHasAFrameOfItsOwn) {
  // Every row as wide as the longest line plus one blank, between the box's sides.
  const auto framed = FramedPanel({"ab", "", "abcd"});
  // The longest line, "abcd", is 4 wide; one blank makes the inner width 5. Three lines plus the
  // top and bottom edges make five rows.
  ASSERT_EQ(framed.size(), 5u);
  EXPECT_EQ(framed[0], "\u250C\u2500\u2500\u2500\u2500\u2500\u2510");
  EXPECT_EQ(framed[1], "\u2502ab   \u2502");
  // An empty line is padded to the full inner width, so all sides line up.
  EXPECT_EQ(framed[2], "\u2502     \u2502");
  EXPECT_EQ(framed[3], "\u2502abcd \u2502");
  EXPECT_EQ(framed[4], "\u2514\u2500\u2500\u2500\u2500\u2500\u2518");
}

// A notice is given only when the terminal has fewer than 25 lines or fewer than 80 columns. 24x80
// and 25x79 are each told; 60x200 is not.
TEST(TerminalKeys, ATerminalSmallerThanTheScreenIsTold) {
  struct Case {
    int lines, columns;
    bool told;
  };
  for (const Case& c : {Case{25, 80, false}, Case{60, 200, false}, Case{24, 80, true},
                        Case{25, 79, true}, Case{10, 40, true}}) {
    const std::string notice = SmallTerminalNotice(c.lines, c.columns);
    // An empty notice means the terminal is large enough.
    EXPECT_EQ(!notice.empty(), c.told) << c.columns << "x" << c.lines;
    if (c.told) {
      // The notice must name the size as columns "x" lines, for example "79x25".
      EXPECT_NE(notice.find(std::to_string(c.columns) + "x" + std::to_string(c.lines)),
                std::string::npos)
          << notice;
    }
  }
}

}  // namespace
}  // namespace tool
