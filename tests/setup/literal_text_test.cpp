// Coprocessor texts made ready for the screen: shown as they stand (no colour
// from "#C", no line breaks) and cut to their columns and their buffer.
#include <gtest/gtest.h>

#include <string>

#include "kelvar/platform/text.h"
#include "kelvar/setup/literal_text.h"

namespace {

// A '#' followed by 'C' is written as "##C" plus the attribute in two lowercase hex digits, and it
// still counts as one shown column. Control characters become spaces. Copying stops at the source
// limit, the column count or the buffer size, whichever is reached first.
TEST(CopyLiteral, Table) {
  struct Case {
    const char* what;
    std::string text;
    uint32_t limit, columns, size;
    uint8_t attribute;
    std::string out;
    uint32_t shown;
  };
  const Case cases[] = {
      {"plain", "Balanced", 64, 52, 80, 0x1F, "Balanced", 8},
      {"mark-up shown", "Eco#C1b", 64, 52, 80, 0x1F, "Eco##C1fC1b", 7},
      {"in the menu's colours", "#C", 64, 52, 80, 0x0F, "##C0fC", 2},
      {"a lone # and a C apart", "#x C", 64, 52, 80, 0x1F, "#x C", 4},
      {"line feed, return, tab", "a\nb\rc\td\x7F", 64, 52, 80, 0x1F, "a b c d ", 8},
      {"cut at the columns", std::string(64, 'n'), 64, 52, 80, 0x1F, std::string(52, 'n'), 52},
      {"columns reached exactly", "abc", 64, 3, 80, 0x1F, "abc", 3},
      {"one column short", "abcd", 64, 3, 80, 0x1F, "abc", 3},
      {"an unterminated name ends at its limit", "abcdef", 4, 52, 80, 0x1F, "abcd", 4},
      {"a # at the limit is not mark-up", "ab#C", 3, 52, 80, 0x1F, "ab#", 3},
      {"the buffer holds the text exactly", "abc", 64, 52, 4, 0x1F, "abc", 3},
      {"one byte short", "abcd", 64, 52, 4, 0x1F, "abc", 3},
      {"an escape that does not fit", "a#Cb", 64, 52, 6, 0x1F, "a", 1},
      {"an escape that just fits", "a#Cb", 64, 52, 7, 0x1F, "a##C1f", 2},
  };
  for (const Case& c : cases) {
    char out[96];
    // The 0x55 fill reveals any byte written past c.size. Since out has 96 bytes and the largest
    // size is 80, out[c.size] is always within the array.
    std::fill(std::begin(out), std::end(out), '\x55');
    const uint32_t shown =
        kelvar::CopyLiteral(out, c.size, c.text.c_str(), c.limit, c.columns, c.attribute);
    EXPECT_EQ(std::string(out), c.out) << c.what;
    EXPECT_EQ(shown, c.shown) << c.what;
    EXPECT_EQ(out[c.size], '\x55') << c.what << ": nothing written past the buffer";
    EXPECT_EQ(kelvar::VisibleLength(out, nullptr), c.shown) << c.what;
  }
}

}  // namespace
