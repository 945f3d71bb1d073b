// PID and PPS texts: the dash positions, the character set, the case change
// and the check characters, in both forms.
#include <gtest/gtest.h>

#include <string>

#include "kelvar/hostif/pid_pps.h"

namespace {

using kelvar::ParsePidPps;
using kelvar::PidPpsForm;

// Valid identities, their check characters worked out by hand: the last
// character of a PID checks the seven before it, the last of each PPS group
// the three before it (sum of the codes mod 36, base-36 digit).
constexpr char kPid[] = "ABCD-123K";
constexpr char kPps[] = "ABCI-DEFR-GHI0-JKL9-MNOI-PQRR-STU0-VWX9";
constexpr char kPps2[] = "K3LM-V4R4-PPSR-SEC3-RETJ-X1YA-Z2WB-Q9Q3";

struct Case {
  const char* what;
  PidPpsForm form;
  std::string text;
  int32_t count;         // -1: refused
  const char* expected;  // the characters produced
};

std::string Parse(const Case& c, int32_t* count) {
  char out[kelvar::kPpsChars] = {};
  const uint32_t limit =
      c.form == PidPpsForm::PID ? kelvar::kPidTextLength : kelvar::kPpsTextLength;
  const uint32_t size = c.form == PidPpsForm::PID ? kelvar::kPidChars : kelvar::kPpsChars;
  *count = ParsePidPps(c.text.c_str(), limit, c.form, out, size);
  return *count > 0 ? std::string(out, *count) : std::string();
}

TEST(PidPps, Table) {
  const Case cases[] = {
      {"valid PID", PidPpsForm::PID, kPid, 8, "ABCD123K"},
      {"PID in lower case", PidPpsForm::PID, "abcd-123k", 8, "ABCD123K"},
      {"PID in mixed case", PidPpsForm::PID, "KeLv-4r0K", 8, "KELV4R0K"},
      {"PID of digits", PidPpsForm::PID, "0000-000C", 8, "0000000C"},
      {"PID check character wrong", PidPpsForm::PID, "ABCD-123L", -1, ""},
      {"PID first group wrong", PidPpsForm::PID, "ABCE-123K", -1, ""},
      {"PID second group wrong", PidPpsForm::PID, "ABCD-133K", -1, ""},
      {"PID without its dash", PidPpsForm::PID, "ABCD123K", -1, ""},
      {"PID dash after three", PidPpsForm::PID, "ABC-D123K", -1, ""},
      {"PID blank for the dash", PidPpsForm::PID, "ABCD 123K", -1, ""},
      {"PID with punctuation", PidPpsForm::PID, "AB.D-123K", -1, ""},
      {"PID with a dash at the end", PidPpsForm::PID, "ABCD-", -1, ""},
      {"PID cut after nine", PidPpsForm::PID, "ABCD-123K-", 8, "ABCD123K"},
      {"empty PID", PidPpsForm::PID, "", -1, ""},
      {"valid PPS", PidPpsForm::PPS, kPps, 32, "ABCIDEFRGHI0JKL9MNOIPQRRSTU0VWX9"},
      {"another PPS", PidPpsForm::PPS, kPps2, 32, "K3LMV4R4PPSRSEC3RETJX1YAZ2WBQ9Q3"},
      {"PPS in lower case", PidPpsForm::PPS, "abci-defr-ghi0-jkl9-mnoi-pqrr-stu0-vwx9", 32,
       "ABCIDEFRGHI0JKL9MNOIPQRRSTU0VWX9"},
      // A group's sum restarts at each dash: seven groups are each valid,
      // the count (28) is what the caller refuses.
      {"PPS of seven groups", PidPpsForm::PPS, "ABCI-DEFR-GHI0-JKL9-MNOI-PQRR-STU0", 28,
       "ABCIDEFRGHI0JKL9MNOIPQRRSTU0"},
      {"PPS ending in a dash", PidPpsForm::PPS, "ABCI-DEFR-GHI0-JKL9-MNOI-PQRR-STU0-", -1, ""},
      {"PPS of a lone dash group", PidPpsForm::PPS, "ABCI-", -1, ""},
      {"PPS with a blank for a dash", PidPpsForm::PPS, "ABCI DEFR-GHI0-JKL9-MNOI-PQRR-STU0-VWX9",
       -1, ""},
      {"PPS dashes shifted", PidPpsForm::PPS, "ABC-IDEFR-GHI0-JKL9-MNOI-PQRR-STU0-VWX9", -1, ""},
      {"PPS without dashes", PidPpsForm::PPS, "ABCIDEFRGHI0JKL9MNOIPQRRSTU0VWX9", -1, ""},
      {"PID form over a PPS", PidPpsForm::PID, "ABCI-DEFR", -1, ""},
  };
  for (const Case& c : cases) {
    int32_t count = 0;
    const std::string got = Parse(c, &count);
    EXPECT_EQ(count, c.count) << c.what;
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

// One wrong character in any group of a PPS, check character or not, makes
// the whole text invalid even though the other groups are right.
TEST(PidPps, OneWrongCharacterInEachGroup) {
  for (int group = 0; group < 8; ++group) {
    for (int inGroup = 0; inGroup < 4; ++inGroup) {
      std::string text = kPps;
      char& c = text[group * 5 + inGroup];
      c = c == 'Z' ? 'Y' : c == '9' ? '8' : static_cast<char>(c + 1);
      char out[kelvar::kPpsChars];
      EXPECT_EQ(ParsePidPps(text.c_str(), kelvar::kPpsTextLength, PidPpsForm::PPS, out, sizeof out),
                -1)
          << text;
    }
  }
}

// The text is read no further than its length, and never past the output.
TEST(PidPps, BoundedByLengthAndOutput) {
  char out[kelvar::kPpsChars];
  // The first nine characters of a longer text are a whole PID.
  EXPECT_EQ(ParsePidPps("ABCD-123KXYZ", kelvar::kPidTextLength, PidPpsForm::PID, out, 8), 8);
  // A ninth group does not fit 32 characters.
  const std::string nine = std::string(kPps) + "-ABCI";
  EXPECT_EQ(ParsePidPps(nine.c_str(), 44, PidPpsForm::PPS, out, sizeof out), -1);
  EXPECT_EQ(ParsePidPps(nullptr, 9, PidPpsForm::PID, out, 8), -1);
}

TEST(PidPps, CheckCharacterDigits) {
  EXPECT_EQ(kelvar::PidPpsCheckCharacter(0), '0');
  EXPECT_EQ(kelvar::PidPpsCheckCharacter(9), '9');
  EXPECT_EQ(kelvar::PidPpsCheckCharacter(10), 'A');
  EXPECT_EQ(kelvar::PidPpsCheckCharacter(35), 'Z');
  EXPECT_EQ(kelvar::PidPpsCheckCharacter(36 + 12), 'C');
}

}  // namespace
