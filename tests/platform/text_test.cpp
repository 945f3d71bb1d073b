// The firmware's text and byte routines.
#include "kelvar/platform/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace kelvar {
namespace {

// Fill value laid around each area under test. A byte that still holds it afterwards was never
// written, so any write before or past the expected range shows up as a mismatch.
constexpr uint8_t kGuard = 0x5A;

// ---------------------------------------------------------------- VisibleLength

struct VisibleCase {
  // Kept as a std::string built from ""s literals so embedded NUL bytes, and the bytes after them,
  // survive. c_str() then hands the routine a text that ends early with more bytes behind it in
  // memory.
  std::string text;  // may hold bytes after its NUL that must not be read
  uint32_t length;
  // Where the out-pointer must land: just past the newline that ends the first line, or on the
  // terminating NUL when there is none. "ab\ncd\nef" gives 3 and "abc" gives 3.
  size_t next;  // offset that next-line receives
};

TEST(TextVisibleLength, SkipsMarkUpAndStopsAtTheFirstLine) {
  using namespace std::string_literals;
  // A mark-up is '#', an upper-case 'C' and two more characters, all skipped. "#C0fAB#C07C\nD"
  // drops "#C0f" and "#C07" and counts A, B and C for 3; next is 12, the D after the newline. A
  // '#' not followed by 'C' counts as a visible character.
  const VisibleCase cases[] = {
      {""s, 0, 0},
      {"abc"s, 3, 3},
      {"#C0fAB#C07C\nD"s, 3, 12},
      {"ab\ncd\nef"s, 2, 3},
      {"\nab"s, 0, 1},
      {"#C1bHello#CE4"s, 5, 13},
      {"#c0fA"s, 5, 5},  // only an upper-case C starts a mark-up
      {"a#b#"s, 4, 4},
      {"\tx\r"s, 3, 3},  // tab and carriage return are counted like any character
      // A mark-up cut by the end of the text stops at the NUL and never reads
      // past it, even when other bytes follow in memory.
      {"#C\0xy\n"s, 0, 2},
      {"#C0\0yz"s, 0, 3},
      {"a#C0\0Q"s, 1, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    // Starting from nullptr makes a routine that never stored the pointer fail the check below,
    // since every expected pointer lies inside the text.
    const char* next = nullptr;
    EXPECT_EQ(VisibleLength(c.text.c_str(), &next), c.length);
    EXPECT_EQ(next, c.text.c_str() + c.next);
    // A null out-pointer is accepted and must give the same count.
    EXPECT_EQ(VisibleLength(c.text.c_str(), nullptr), c.length);
  }
}

// ---------------------------------------------------------------- ParseNumber

struct ParseCase {
  const char* text;
  uint32_t base;
  bool ok;
  uint32_t value;
  size_t end;  // offset of the ending character when ok
};

TEST(TextParseNumber, ReadsPlainAndDottedNumbers) {
  // In every base a number must fit in 16 bits: 65535 and FFFF pass, while 65536 and 10000 fail.
  // The digits end at a NUL or a '.', and any other character outside the base fails the whole
  // parse. Base 0 takes the base from the prefix: "0x" or "0X" gives 16, a leading 0 gives 8,
  // otherwise 10. So "017" is 15, and "0x" alone is 0 ending after the prefix.
  const ParseCase cases[] = {
      {"", 10, true, 0, 0},
      {"192", 10, true, 192, 3},
      {"255.0.1", 10, true, 255, 3},
      {".", 10, true, 0, 0},
      {"65535", 10, true, 65535, 5},
      {"65536", 10, false, 0, 0},
      {"99999999999999999999", 10, false, 0, 0},  // fails, never wraps
      {"12a", 10, false, 0, 0},
      {"-1", 10, false, 0, 0},
      {" 1", 10, false, 0, 0},
      {"1 ", 10, false, 0, 0},
      {"0f", 16, true, 0x0F, 2},
      {"Ab", 16, true, 0xAB, 2},
      {"FFFF", 16, true, 0xFFFF, 4},
      {"10000", 16, false, 0, 0},
      {"1g", 16, false, 0, 0},
      {"0x1F", 0, true, 31, 4},
      {"0X1f.", 0, true, 31, 4},
      {"0x", 0, true, 0, 2},
      {"017", 0, true, 15, 3},
      {"08", 0, false, 0, 0},  // a leading zero means octal
      {"0", 0, true, 0, 1},
      {"19", 0, true, 19, 2},
      {"777", 8, true, 511, 3},
      {"1", 20, true, 1, 1},  // above base 16 a NUL still ends the number
      {"1.", 36, true, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " base " + std::to_string(c.base));
    // end starts on a local sentinel so a failure can be told apart from any position inside the
    // text. ok starts as the opposite of the expected result, so the check below proves it was
    // written.
    const char sentinel = 0;
    const char* end = &sentinel;
    bool ok = !c.ok;
    EXPECT_EQ(ParseNumber(c.text, c.base, &end, &ok), c.value);
    EXPECT_EQ(ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(end, c.text + c.end);
    } else {
      EXPECT_EQ(end, &sentinel) << "end moved on a failure";
    }
    // Both out-parameters may be null. The returned value must be the same, including 0 on
    // failure.
    EXPECT_EQ(ParseNumber(c.text, c.base, nullptr, nullptr), c.value);
  }
}

TEST(TextParseNumber, NullTextFails) {
  bool ok = true;
  // A null text returns 0 and reports failure through ok.
  EXPECT_EQ(ParseNumber(nullptr, 10, nullptr, &ok), 0u);
  EXPECT_FALSE(ok);
}

// ---------------------------------------------------------------- HexToBytes

struct HexCase {
  const char* digits;
  std::vector<uint8_t> bytes;  // the whole adjusted count: bytes, then zeros
};

TEST(TextHexToBytes, DecodesInPlaceAndClearsTheRest) {
  // The returned count is the digit count rounded up to even. "ABC" has 3 digits, so it returns 4:
  // the odd leading digit forms 0x0A on its own, 0xBC follows, and the last two of the four bytes
  // are zeroed. "" returns 0 and writes nothing.
  const HexCase cases[] = {
      {"ABC", {0x0A, 0xBC, 0, 0}},
      {"abcdef", {0xAB, 0xCD, 0xEF, 0, 0, 0}},
      {"aBcD", {0xAB, 0xCD, 0, 0}},
      {"0123456789", {0x01, 0x23, 0x45, 0x67, 0x89, 0, 0, 0, 0, 0}},
      {"7", {0x07, 0}},
      {"fF", {0xFF, 0}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.digits);
    // Eight guard bytes follow the counted area. The digits are copied without a terminator, so
    // for "ABC" the fourth byte starts as a guard and must end as zero.
    std::vector<uint8_t> buffer(c.bytes.size() + 8, kGuard);
    memcpy(buffer.data(), c.digits, strlen(c.digits));
    EXPECT_EQ(HexToBytes(buffer.data(), static_cast<uint32_t>(strlen(c.digits))), c.bytes.size());
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + c.bytes.size()), c.bytes);
    for (size_t i = c.bytes.size(); i < buffer.size(); ++i)
      EXPECT_EQ(buffer[i], kGuard) << i;
  }
}

TEST(TextHexToBytes, ReadsAtMost96Digits) {
  // 200 digits are cut to 96. The 48 bytes decoded from them, 0x11 each, are followed by 48 zeros,
  // and bytes 96 to 199 keep their '1' characters.
  std::vector<uint8_t> buffer(200, '1');
  EXPECT_EQ(HexToBytes(buffer.data(), 200), 96u);
  for (size_t i = 0; i < 48; ++i)
    EXPECT_EQ(buffer[i], 0x11) << i;
  for (size_t i = 48; i < 96; ++i)
    EXPECT_EQ(buffer[i], 0) << i;
  for (size_t i = 96; i < 200; ++i)
    EXPECT_EQ(buffer[i], '1') << i;
}

// ---------------------------------------------------------------- Texts

TEST(TextTrimSpaces, RemovesBlanksAtBothEnds) {
  // Only the space character counts as blank. A leading tab stays, spaces inside the text stay,
  // and a text of only spaces becomes empty.
  const std::pair<const char*, const char*> cases[] = {
      {"  ab  ", "ab"}, {"ab", "ab"},    {"   ", ""},     {"", ""},
      {" a b ", "a b"}, {"ab   ", "ab"}, {"   ab", "ab"}, {"\tab ", "\tab"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    // 16 bytes hold the longest case with its NUL.
    char buffer[16];
    strcpy(buffer, text);
    TrimSpaces(buffer);
    EXPECT_STREQ(buffer, expected);
  }
}

TEST(TextCopyText, CopiesUpToAndIncludingTheNul) {
  char buffer[8];
  memset(buffer, kGuard, sizeof(buffer));
  CopyText("abc", buffer);
  EXPECT_STREQ(buffer, "abc");
  // buffer[4] is the byte right after the copied NUL, so it must keep the guard value.
  EXPECT_EQ(static_cast<uint8_t>(buffer[4]), kGuard);

  // Copying "" writes only the NUL, so the 'b' left from "abc" is still at index 1.
  CopyText("", buffer);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(buffer[1], 'b');
}

TEST(TextAppendText, AppendsAfterTheExistingText) {
  char buffer[16] = "ab";
  AppendText(buffer, "cd");
  EXPECT_STREQ(buffer, "abcd");
  // Appending "" leaves the text as it was, and appending to an empty buffer acts as a plain copy.
  AppendText(buffer, "");
  EXPECT_STREQ(buffer, "abcd");
  char empty[8] = "";
  AppendText(empty, "xyz");
  EXPECT_STREQ(empty, "xyz");
}

TEST(TextLength, CountsCharactersBeforeTheNul) {
  EXPECT_EQ(TextLength(""), 0u);
  // Unlike VisibleLength, every byte before the NUL counts, mark-up and newline included, so
  // "#C0fab\n" is 7.
  EXPECT_EQ(TextLength("#C0fab\n"), 7u);
  std::string longText(70000, 'x');
  // 70000 is above 65535, so the count must not be held in 16 bits.
  EXPECT_EQ(TextLength(longText.c_str()), 70000u);
}

struct PaddedCase {
  const char* source;
  uint16_t n;
  std::vector<char> written;  // the n bytes of the destination
};

TEST(TextCopyTextPadded, FillsTheFieldWithZerosAndAddsNoTerminator) {
  // The source is copied up to n bytes and the rest of the field is filled with zeros. A source of
  // n bytes or more is cut at n with no NUL, and an n of 0 writes nothing.
  const PaddedCase cases[] = {
      {"ab", 5, {'a', 'b', 0, 0, 0}},
      {"abcde", 5, {'a', 'b', 'c', 'd', 'e'}},
      {"abcdefg", 3, {'a', 'b', 'c'}},
      {"", 2, {0, 0}},
      {"abc", 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " n " + std::to_string(c.n));
    // Four guard bytes after the field catch any terminator written past n.
    std::vector<char> buffer(c.n + 4, static_cast<char>(kGuard));
    CopyTextPadded(buffer.data(), c.source, c.n);
    EXPECT_EQ(std::vector<char>(buffer.begin(), buffer.begin() + c.n), c.written);
    for (size_t i = c.n; i < buffer.size(); ++i) {
      EXPECT_EQ(static_cast<uint8_t>(buffer[i]), kGuard) << "written past n at " << i;
    }
  }
}

// ---------------------------------------------------------------- Bytes

// Every alignment of destination and source and lengths around the word size,
// against a plain byte loop, with guard bytes on both sides.
TEST(TextFillBytes, SetsExactlyNBytesAtAnyAlignment) {
  // Lengths sit around multiples of 4, up to 65535, the largest uint16_t count.
  const uint16_t lengths[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 300, 65535};
  for (uint32_t offset = 0; offset < 4; ++offset) {
    for (uint16_t n : lengths) {
      SCOPED_TRACE("offset " + std::to_string(offset) + " n " + std::to_string(n));
      // Four guard bytes before the destination, plus offsets 0 to 3, put its start at each
      // position within a 4-byte word. At least nine guard bytes follow the filled range.
      std::vector<uint8_t> buffer(n + 16, kGuard);
      FillBytes(buffer.data() + 4 + offset, 0xA7, n);
      std::vector<uint8_t> expected(n + 16, kGuard);
      for (uint32_t i = 0; i < n; ++i)
        expected[4 + offset + i] = 0xA7;
      EXPECT_EQ(buffer, expected);
    }
  }
}

TEST(TextCopyBytes, CopiesExactlyNBytesAtAnyAlignment) {
  const uint16_t lengths[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 300, 65535};
  // Destination and source offsets vary independently, giving 16 alignment pairs for each length.
  for (uint32_t to = 0; to < 4; ++to) {
    for (uint32_t from = 0; from < 4; ++from) {
      for (uint16_t n : lengths) {
        SCOPED_TRACE("to " + std::to_string(to) + " from " + std::to_string(from) + " n " +
                     std::to_string(n));
        std::vector<uint8_t> source(n + 16);
        for (size_t i = 0; i < source.size(); ++i)
          source[i] = static_cast<uint8_t>(i * 7 + 1);
        std::vector<uint8_t> buffer(n + 16, kGuard);
        CopyBytes(buffer.data() + 4 + to, source.data() + 4 + from, n);
        std::vector<uint8_t> expected(n + 16, kGuard);
        for (uint32_t i = 0; i < n; ++i)
          expected[4 + to + i] = source[4 + from + i];
        EXPECT_EQ(buffer, expected);
      }
    }
  }
}

// Overlapping areas are copied front to back, exactly as a byte loop would.
TEST(TextCopyBytes, OverlappingCopyRunsForward) {
  for (uint32_t shift : {1u, 2u, 4u, 5u, 8u}) {
    SCOPED_TRACE("shift " + std::to_string(shift));
    // alignas(4) fixes the base, so shifts 1, 2 and 5 give unaligned destinations and shifts 4 and
    // 8 aligned ones.
    alignas(4) uint8_t buffer[40];
    uint8_t expected[40];
    for (uint32_t i = 0; i < 40; ++i)
      buffer[i] = expected[i] = static_cast<uint8_t>(i + 1);
    // The forward byte loop reads bytes it has already overwritten, so the first shift bytes
    // repeat. With shift 1, bytes 1 to 24 all become 1, where memmove would give 1 to 24.
    for (uint32_t i = 0; i < 24; ++i)
      expected[shift + i] = expected[i];
    CopyBytes(buffer + shift, buffer, 24);
    EXPECT_EQ(0, memcmp(buffer, expected, sizeof(buffer)));
  }
}

struct CompareTextCase {
  const char* first;
  const char* second;
  uint16_t n;
  int32_t expected;
};

TEST(TextCompareText, ComparesAtMostNCharactersAsSignedBytes) {
  // The result is the difference of the first pair that differs, each read as a signed 8-bit char.
  // Comparing stops after n characters or at a NUL both texts share, and a NUL against a character
  // takes part as 0. "\x80" against "\x01" is -128 - 1 = -129, "a" against "\xff" is 97 - (-1) =
  // 98, and upper and lower case differ.
  const CompareTextCase cases[] = {
      {"abc", "abc", 3, 0},
      {"abc", "abc", 10, 0},
      {"abc", "abd", 3, 'c' - 'd'},
      {"abc", "abd", 2, 0},
      {"abc", "xyz", 0, 0},
      {"ab", "abc", 5, -'c'},  // the first text ends first
      {"abc", "ab", 5, 'c'},
      {"", "x", 1, -'x'},
      {"", "x", 0, 0},
      {"\x80", "\x01", 1, -129},  // characters are signed 8-bit
      {"a", "\xff", 1, 'a' + 1},
      {"Admin", "admin", 5, 'A' - 'a'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.first)) + " vs " +
                 testing::PrintToString(std::string(c.second)) + " n " + std::to_string(c.n));
    EXPECT_EQ(CompareText(c.first, c.second, c.n), c.expected);
  }
}

struct CompareBytesCase {
  std::vector<uint8_t> first;
  std::vector<uint8_t> second;
  uint16_t n;
  uint32_t expected;
};

TEST(TextCompareBytes, ReturnsTheBytesLeftAtTheFirstDifference) {
  // The result is the number of bytes left from the first difference, n minus its index. A
  // difference at index 0 of 5 gives 5, at index 2 gives 3, and at index 4 gives 1. 0 means the
  // first n bytes match, and the unsigned result does not show which side is larger.
  const CompareBytesCase cases[] = {
      {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, 5, 0},
      {{9, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, 5, 5},
      {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 6}, 5, 1},
      {{1, 2, 0, 4, 5}, {1, 2, 3, 0, 5}, 5, 3},
      {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 6}, 4, 0},  // difference beyond n
      {{0, 0}, {1, 1}, 0, 0},
      {{0, 'a'}, {0, 'b'}, 2, 1},  // NUL bytes are compared like any other
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareBytes(c.first.data(), c.second.data(), c.n), c.expected)
        << testing::PrintToString(c.first) << " vs " << testing::PrintToString(c.second) << " n "
        << c.n;
  }
}

}  // namespace
}  // namespace kelvar
