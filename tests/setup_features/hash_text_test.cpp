// The certificate hash list's texts: rows, digest rows and typed digests.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "kelvar/setup/hash_text.h"
#include "kelvar/setup/text_builder.h"

namespace {

std::string Row(const char* name, uint32_t length, uint32_t active, uint32_t isDefault,
                uint32_t algorithm) {
  char row[kelvar::kHashRowSize];
  kelvar::FormatHashRow(row, sizeof row, name, length, active, isDefault, algorithm);
  return row;
}

TEST(HashRow, Table) {
  const std::string name32(32, 'N');
  // A stored name fills its 80-byte area with no terminator; the bytes after
  // it (the next slot) must not reach the row.
  char unterminated[96];
  // Together with the next line this fills all 96 bytes with no NUL anywhere, so only the length
  // argument can stop the name from being read into the following bytes.
  std::memset(unterminated, 'L', 80);
  std::memcpy(unterminated + 80, "GARBAGE-AFTER-THE-NAME", 16);
  // Each expected row pads the name to 32 columns. The length argument bounds the name rather than
  // its NUL, so "abcdef" with length 3 becomes "abc". Marks other than 0 and 1, and algorithm 4,
  // print as N/A, while algorithm 0 prints as Undefined.
  struct Case {
    const char* what;
    const char* name;
    uint32_t length, active, isDefault, algorithm;
    std::string row;
  } cases[] = {
      {"short name, SHA256 default", "Root CA", 7, 1, 1, 2,
       "Root CA                         "
       "       [*]       [*]           SHA256 "},
      {"inactive customised SHA1", "mine", 4, 0, 0, 1,
       "mine                            "
       "       [ ]       [ ]           SHA1   "},
      {"32 characters whole", name32.c_str(), 32, 1, 0, 3,
       name32 + "       [*]       [ ]           SHA384 "},
      {"unknown mark and algorithm", "odd", 3, 7, 2, 4,
       "odd                             "
       "       N/A       N/A           N/A    "},
      {"undefined algorithm", "u", 1, 0, 1, 0,
       "u                               "
       "       [ ]       [*]           Undefined"},
      {"80-byte name without NUL cut to the column", unterminated, 80, 1, 0, 2,
       std::string(32, 'L') + "       [*]       [ ]           SHA256 "},
      {"length shorter than the text", "abcdef", 3, 1, 0, 1,
       "abc                             "
       "       [*]       [ ]           SHA1   "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Row(c.name, c.length, c.active, c.isDefault, c.algorithm), c.row) << c.what;
}

// Builds the digest rows into a 400-byte buffer and takes them up to their NUL, so the whole text,
// line endings included, is compared at once.
std::string Digest(const uint8_t* digest, uint32_t algorithm) {
  char text[400];
  kelvar::TextBuilder b = kelvar::StartText(text, sizeof text);
  kelvar::AppendDigestRows(&b, digest, algorithm);
  return text;
}

TEST(HashRow, DigestRows) {
  uint8_t digest[64] = {};
  for (int i = 0; i < 48; ++i)
    digest[i] = static_cast<uint8_t>(i == 1 ? 0x05 : 0xA0 + i);
  const std::string row1 = "A005-A2A3-A4A5-A6A7-A8A9-AAAB-ACAD-AEAF-B0B1-B2B3\r\n";
  EXPECT_EQ(Digest(digest, 1), row1);
  // A row holds ten groups of two bytes. SHA256's 32 bytes give rows of 10 and 6 groups, and
  // SHA384's 48 bytes give 10, 10 and 4. Each continuation row starts with a dash.
  EXPECT_EQ(Digest(digest, 2), row1 + "-B4B5-B6B7-B8B9-BABB-BCBD-BEBF\r\n");
  EXPECT_EQ(Digest(digest, 3), row1 + "-B4B5-B6B7-B8B9-BABB-BCBD-BEBF-C0C1-C2C3-C4C5-C6C7\r\n" +
                                   "-C8C9-CACB-CCCD-CECF\r\n");
  // An unknown algorithm number prints SHA1's 20 bytes.
  EXPECT_EQ(Digest(digest, 9), row1);
}

TEST(CertificateText, Table) {
  const std::string sha1Upper = "ABCD-0123-4567-89EF-FEDC-BA98-7654-3210-A1B2-C3D4";
  std::string sha1Lower = sha1Upper;
  for (char& ch : sha1Lower)
    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  std::string sha256;
  // Sixteen groups of "0F1e" make 64 mixed-case digits, a full SHA256 digest.
  for (int g = 0; g < 16; ++g)
    sha256 += (g ? "-" : "") + std::string("0F1e");
  struct Case {
    const char* what;
    std::string text;
    // This is the number of hex digits taken, or -1 for refused text. A short text such as
    // "ABCD-01" still yields 6, so judging its length is left to the caller.
    int32_t digits;
  } cases[] = {
      {"SHA1 upper case", sha1Upper, 40},
      {"SHA1 lower case", sha1Lower, 40},
      {"SHA256 mixed case", sha256, 64},
      {"blank instead of a dash", "ABCD 0123", -1},
      {"dash out of place", "ABC-D0123", -1},
      {"non-hex digit", "ABCG-0123", -1},
      {"short text", "ABCD-01", 6},
      {"too many digits for the digest", sha256 + "-" + sha256, -1},
  };
  for (const Case& c : cases) {
    uint8_t digest[48];
    // A 48-byte output takes at most 96 digits, so the 129-digit doubled SHA256 text is refused.
    EXPECT_EQ(kelvar::ParseCertificateText(c.text.c_str(), digest, 48), c.digits) << c.what;
  }
  uint8_t upper[48], lower[48];
  ASSERT_EQ(kelvar::ParseCertificateText(sha1Upper.c_str(), upper, 48), 40);
  ASSERT_EQ(kelvar::ParseCertificateText(sha1Lower.c_str(), lower, 48), 40);
  EXPECT_EQ(std::memcmp(upper, lower, 48), 0);
  const uint8_t expected[20] = {0xAB, 0xCD, 0x01, 0x23, 0x45, 0x67, 0x89, 0xEF, 0xFE, 0xDC,
                                0xBA, 0x98, 0x76, 0x54, 0x32, 0x10, 0xA1, 0xB2, 0xC3, 0xD4};
  EXPECT_EQ(std::memcmp(upper, expected, 20), 0);
  // upper was never initialised, so these zeros show that the parse clears the output beyond the
  // 20 bytes it fills.
  for (int i = 20; i < 48; ++i)
    EXPECT_EQ(upper[i], 0) << i;
}

}  // namespace
