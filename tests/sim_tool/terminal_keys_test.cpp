#define NCURSES_WIDECHAR 1
#include "tools/kelvar-sim/terminal_keys.h"

#include <curses.h>
#include <gtest/gtest.h>

namespace tool {
namespace {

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
  for (int key : {0x02, 0x1F, KEY_F(13), KEY_MOUSE, 0xE9})
    EXPECT_EQ(TerminalKeyWord(key), std::nullopt) << "curses key " << key;
}

}  // namespace
}  // namespace tool
