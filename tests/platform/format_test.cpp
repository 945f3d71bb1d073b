// The firmware formatter: every conversion the firmware's texts use, widths and
// fill, the bound on the output and the returned count.
#include <gtest/gtest.h>
#include <stdarg.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelvar/platform/format.h"

namespace kelvar {
namespace {

constexpr char kGuard = '\x5A';

// Formats into a buffer that runs kSlack guard bytes past the limit, and
// checks that none of them was touched.
class FormatTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kSlack = 16;

  std::string Format(uint32_t limit, const char* format, ...) {
    buffer_.assign(limit + kSlack, kGuard);
    va_list args;
    va_start(args, format);
    count_ = FormatText(buffer_.data(), limit, format, args);
    va_end(args);
    for (uint32_t i = limit; i < buffer_.size(); ++i) {
      EXPECT_EQ(buffer_[i], kGuard) << "written past the limit at " << i;
    }
    if (limit == 0) return {};
    return std::string(buffer_.data());
  }

  std::vector<char> buffer_;
  uint32_t count_ = 0;
};

struct NumberCase {
  const char* format;
  uint32_t value;
  const char* expected;
};

TEST_F(FormatTest, NumericConversions) {
  const NumberCase cases[] = {
      // %d: signed 32-bit, fill between the sign and the digits.
      {"%d", 0, "0"},
      {"%d", 192, "192"},
      {"%d", static_cast<uint32_t>(-5), "-5"},
      {"%d", 0x80000000u, "-2147483648"},
      {"%d", 0x7FFFFFFFu, "2147483647"},
      {"%d", 0xFFFFFFFFu, "-1"},
      {"%2d", 5, " 5"},
      {"%2d", 123, "123"},
      {"%4d", 42, "  42"},
      {"%4d", static_cast<uint32_t>(-5), "-  5"},
      {"%04d", static_cast<uint32_t>(-5), "-005"},
      {"%10d", 7, "         7"},  // a '0' inside the width is a digit, not zero fill
      {"%010d", 7, "0000000007"},
      // ',' groups by three from the right, the sign counting as a character.
      {"%,d", 1234567, "1,234,567"},
      {"%,d", 123, "123"},
      {"%,d", 1000, "1,000"},
      {"%,d", static_cast<uint32_t>(-12345), "-12,345"},
      {"%,d", static_cast<uint32_t>(-123), "-,123"},
      // Flags without a visible effect.
      {"%-4d", 5, "   5"},
      {"%+d", 5, "5"},
      {"% d", 5, "5"},
      {"%nd", 5, "5"},
      {"%N3d", 5, "  5"},
      // %x: low 16 bits unless long, blank or zero fill.
      {"%x", 0x1F, "1F"},
      {"%x", 0xabcd, "ABCD"},
      {"%x", 0x12345, "2345"},
      {"%lx", 0x12345, "12345"},
      {"%Fx", 0xDEADBEEF, "DEADBEEF"},
      {"%4x", 0x1F, "  1F"},
      {"%04x", 0x1F, "001F"},
      // %X: always zero-filled.
      {"%X", 0, "0"},
      {"%X", 0xBEEF, "BEEF"},
      {"%2X", 5, "05"},
      {"%2X", 0xAB, "AB"},
      {"%4X", 0xF, "000F"},
      {"%8X", 0x12345, "00002345"},
      {"%8lX", 0x12345, "00012345"},
      {"%LX", 0xDEADBEEF, "DEADBEEF"},
      {"%fX", 0x10000, "10000"},
      // %c: the low 8 bits.
      {"%c", 'A', "A"},
      {"%c", 0x141, "A"},
      {"[%c]", ' ', "[ ]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(Format(kFormatLimit, c.format, c.value), c.expected);
    EXPECT_EQ(count_, strlen(c.expected) + 1);
  }
}

struct StringCase {
  const char* format;
  const char* value;
  const char* expected;
};

TEST_F(FormatTest, StringConversions) {
  const StringCase cases[] = {
      {"%s", "ab", "ab"},
      {"%s", "", ""},
      {"%S", "ab", "ab"},
      {"%a", "ab", "ab"},
      {"%7s", "ab", "ab     "},
      {"%2s", "abc", "abc"},
      {"%s", nullptr, "<null string>"},
      {"%7s", nullptr, "<null string>"},
      {"%32s", nullptr, "<null string>                   "},
      {"%32s|", "Name", "Name                            |"},
      // Text arguments are copied as they stand: no CR added, mark-up kept.
      {"%s", "a\nb", "a\nb"},
      {"%s", "#C0fX", "#C0fX"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(Format(kFormatLimit, c.format, c.value), c.expected);
  }
}

TEST_F(FormatTest, OrdinaryCharactersAndLineFeeds) {
  EXPECT_EQ(Format(kFormatLimit, "plain #C0ftext"), "plain #C0ftext");
  EXPECT_EQ(Format(kFormatLimit, "a\nb\n"), "a\r\nb\r\n");
  EXPECT_EQ(count_, 7u);
  EXPECT_EQ(Format(kFormatLimit, "100%%"), "100%");
  EXPECT_EQ(Format(kFormatLimit, ""), "");
  EXPECT_EQ(count_, 1u);
}

TEST_F(FormatTest, UnknownConversionPrintsItselfAndTakesNoArgument) {
  EXPECT_EQ(Format(kFormatLimit, "%q%d", 5), "q5");
  EXPECT_EQ(Format(kFormatLimit, "%.2d", 5), ".2d");
  EXPECT_EQ(Format(kFormatLimit, "%%%d", 5), "%5");
}

TEST_F(FormatTest, FormatEndingInsideAConversionStops) {
  EXPECT_EQ(Format(kFormatLimit, "ab%"), "ab");
  EXPECT_EQ(Format(kFormatLimit, "ab%04l"), "ab");
  EXPECT_EQ(count_, 3u);
}

TEST_F(FormatTest, ArgumentsAreConsumedInOrder) {
  EXPECT_EQ(Format(kFormatLimit, "%d %s %c %x %X|%7s|", 1, "two", '3', 0x4, 0x5, "six"),
            "1 two 3 4 5|six    |");
  // A 32-bit value in full as two halves, high first.
  EXPECT_EQ(Format(kFormatLimit, "%4X%4X", 0x000F, 0x1234), "000F1234");
  EXPECT_EQ(Format(kFormatLimit, "%s%d.%d.%d.%d\n", "XC v", 7, 0, 12, 1040), "XC v7.0.12.1040\r\n");
}

// Each case passes `text` as its one argument (unused by formats without %s).
struct LimitCase {
  uint32_t limit;
  const char* format;
  const char* text;
  const char* expected;
};

TEST_F(FormatTest, LimitCutsOutputAndKeepsRoomForTheNul) {
  const LimitCase cases[] = {
      {4, "abcdef", nullptr, "abc"},
      {6, "abcdef", nullptr, "abcde"},
      {7, "abcdef", nullptr, "abcdef"},
      {8, "abcdef", nullptr, "abcdef"},
      {1, "abcdef", nullptr, ""},
      {3, "a\nb", nullptr, "a\r"},  // the pair is cut between CR and LF
      {4, "a\nb", nullptr, "a\r\n"},
      {5, "%7s", "ab", "ab  "},
      {4, "%s", nullptr, "<nu"},
      {6, "%s-%s", "abcd", "abcd-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " limit " + std::to_string(c.limit));
    EXPECT_EQ(Format(c.limit, c.format, c.text, c.text), c.expected);
    EXPECT_EQ(count_, strlen(c.expected) + 1);
    EXPECT_EQ(buffer_[strlen(c.expected)], '\0');
  }
  EXPECT_EQ(Format(3, "%d", 12345), "12");
  EXPECT_EQ(Format(5, "%8X", 0x1234), "0000");
  EXPECT_EQ(Format(6, "%,d", 1234567), "1,234");
  EXPECT_EQ(count_, 6u);
}

TEST_F(FormatTest, ZeroLimitWritesNothing) {
  Format(0, "abc");
  EXPECT_EQ(count_, 0u);
  EXPECT_EQ(buffer_[0], kGuard);
}

TEST_F(FormatTest, HugeWidthIsCutAtTheLimit) {
  EXPECT_EQ(Format(8, "%4294967295d", 1), "       ");
  EXPECT_EQ(Format(8, "%99999999999s", "x"), "x      ");
  EXPECT_EQ(count_, 8u);
}

TEST(FormatString, BoundsOutputTo256Characters) {
  std::vector<char> buffer(kFormatLimit + 16, kGuard);
  std::string longText(300, 'y');
  EXPECT_EQ(FormatString(buffer.data(), "%s", longText.c_str()), kFormatLimit);
  EXPECT_EQ(std::string(buffer.data()), std::string(kFormatLimit - 1, 'y'));
  for (size_t i = kFormatLimit; i < buffer.size(); ++i)
    EXPECT_EQ(buffer[i], kGuard) << i;

  EXPECT_EQ(FormatString(buffer.data(), "%2X:%s", 0xA, "ok"), 6u);
  EXPECT_STREQ(buffer.data(), "0A:ok");
}

}  // namespace
}  // namespace kelvar
