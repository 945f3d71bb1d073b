// The coprocessor's stored password: SHA-256 and PBKDF2 against their
// published vectors, the text form a state file holds, and its mistakes.
#include "sim/xcelon/password_hash.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace sim::xcelon {
namespace {

// Writes each byte as two lowercase hex digits, high nibble first, so 0xAB becomes "ab" and a
// 32-byte digest becomes the 64-character form the expected strings use.
std::string HexOf(const Sha256Digest& d) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (uint8_t b : d) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

Sha256Digest Sha(const std::string& text) {
  // Hashes exactly the string's size() bytes with no terminator, so Sha("") hashes zero bytes.
  return Sha256(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(Sha256, PublishedVectors) {
  EXPECT_EQ(HexOf(Sha("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(HexOf(Sha("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // 56 bytes: the length no longer fits the first block.
  EXPECT_EQ(HexOf(Sha("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  // 1000 bytes make 15 full 64-byte blocks and 40 left over; 40 + 1 + 8 fits one more block, so
  // the state is chained across 16 blocks.
  EXPECT_EQ(HexOf(Sha(std::string(1000, 'a'))),
            "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
}

// The 32-byte output is a single PBKDF2 block: one iteration checks the first HMAC round alone,
// and 4096 checks that the rounds are XORed together.
TEST(Pbkdf2Sha256, PublishedVectors) {
  const std::vector<uint8_t> salt{'s', 'a', 'l', 't'};
  EXPECT_EQ(HexOf(Pbkdf2Sha256("passwd", salt, 1)),
            "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc");
  EXPECT_EQ(HexOf(Pbkdf2Sha256("password", salt, 4096)),
            "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
  // A key longer than the hash's block is hashed first.
  EXPECT_EQ(HexOf(Pbkdf2Sha256(std::string(65, 'k'), salt, 1)),
            HexOf(Pbkdf2Sha256(
                std::string(reinterpret_cast<const char*>(Sha(std::string(65, 'k')).data()), 32),
                salt, 1)));
}

// Each wrong password is one edit away from "N3wPass!" (one character short, one extra, a case
// change), and the empty one is refused as well, so only an exact match passes.
TEST(PasswordHash, MatchesOnlyItsPassword) {
  const PasswordHash h = PasswordHash::Of("N3wPass!", FactorySalt());
  EXPECT_TRUE(h.Matches("N3wPass!"));
  EXPECT_FALSE(h.Matches("N3wPass"));
  EXPECT_FALSE(h.Matches("N3wPass!!"));
  EXPECT_FALSE(h.Matches("n3wPass!"));
  EXPECT_FALSE(h.Matches(""));
}

TEST(PasswordHash, TextRoundTripsWithoutThePassword) {
  const PasswordHash h = PasswordHash::Of("Secret-1", FactorySalt());
  const std::string text = h.Text();
  EXPECT_EQ(text.find("Secret-1"), std::string::npos);
  // rfind with a start position of 0 can only match at index 0, so this checks that the text
  // begins with the scheme and the count 1000.
  EXPECT_EQ(text.rfind("pbkdf2-sha256:1000:", 0), 0u) << text;
  const PasswordHash back = PasswordHash::Parse(text);
  EXPECT_EQ(back.iterations, 1000u);
  EXPECT_EQ(back.salt, h.salt);
  EXPECT_EQ(back.digest, h.digest);
  EXPECT_TRUE(back.Matches("Secret-1"));
}

// NextSalt must be repeatable: two hashes built from the same FactorySalt give equal NextSalt
// values, yet the next password's salt differs from the last one, so equal passwords give
// different digests.
TEST(PasswordHash, EachNewPasswordHasANewSaltThatRunsRepeat) {
  const PasswordHash first = PasswordHash::Of("same", FactorySalt());
  const PasswordHash second = PasswordHash::Of("same", first.NextSalt());
  EXPECT_NE(first.salt, second.salt);
  EXPECT_NE(first.digest, second.digest) << "the same password must not show as the same hash";
  EXPECT_EQ(second.salt.size(), PasswordHash::kSaltBytes);
  EXPECT_EQ(first.NextSalt(), PasswordHash::Of("same", FactorySalt()).NextSalt());
}

struct BadText {
  const char* text;
  const char* why;
};
class PasswordHashParse : public ::testing::TestWithParam<BadText> {};

// Parse must throw std::invalid_argument; a normal return reaches FAIL, and the message must equal
// the expected reason exactly.
TEST_P(PasswordHashParse, RefusesWithTheReason) {
  try {
    PasswordHash::Parse(GetParam().text);
    FAIL() << "accepted " << GetParam().text;
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().why);
  }
}

// The order of the checks shows here: the field count comes first (3 and 5 fields), then
// iterations, then salt, then digest. "1000::aa" reports the salt even though "aa" is a 1-byte
// digest, and the last case has a 33-byte digest.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, PasswordHashParse,
    ::testing::Values(
        BadText{"P@ssw0rd", "must be \"pbkdf2-sha256:ITERATIONS:SALT:DIGEST\""},
        BadText{"pbkdf2-sha256:1000:0011", "must be \"pbkdf2-sha256:ITERATIONS:SALT:DIGEST\""},
        BadText{"pbkdf2-sha256:1000:00:11:22", "must be \"pbkdf2-sha256:ITERATIONS:SALT:DIGEST\""},
        BadText{"pbkdf2-sha256:0:0011:aa",
                "the iteration count must be a number from 1 to 9999999"},
        BadText{"pbkdf2-sha256:10000000:0011:aa",
                "the iteration count must be a number from 1 to 9999999"},
        BadText{"pbkdf2-sha256:x:0011:aa",
                "the iteration count must be a number from 1 to 9999999"},
        BadText{"pbkdf2-sha256:1000::aa", "the salt must have 1 to 64 bytes"},
        BadText{"pbkdf2-sha256:1000:001:aa", "the salt has an odd number of digits"},
        BadText{"pbkdf2-sha256:1000:00zz:aa", "the salt is not hexadecimal"},
        BadText{"pbkdf2-sha256:1000:0011:aabb", "the digest must have 32 bytes"},
        BadText{"pbkdf2-sha256:1000:0011:"
                "aabbccddeeff00112233445566778899aabbccddeeff0011223344556677889900",
                "the digest must have 32 bytes"}));

TEST(PasswordHash, SaltOfSixtyFourBytesIsTheLongest) {
  const std::string digest(64, 'a');
  // 128 zero digits make a 64-byte salt, which is accepted; 130 digits make 65 bytes, which is
  // refused. The digest of 64 'a' digits is always 32 bytes, so only the salt length varies.
  EXPECT_NO_THROW(PasswordHash::Parse("pbkdf2-sha256:1:" + std::string(128, '0') + ":" + digest));
  EXPECT_THROW(PasswordHash::Parse("pbkdf2-sha256:1:" + std::string(130, '0') + ":" + digest),
               std::invalid_argument);
}

TEST(Wipe, ClearsTheCharacters) {
  std::string secret = "Secret-1";
  // The pointer is taken before Wipe so the old characters can be read afterwards; the loop runs 8
  // times because "Secret-1" has 8 characters.
  const char* data = secret.data();
  Wipe(secret);
  EXPECT_TRUE(secret.empty());
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(data[i], 0) << "at " << i;
}

}  // namespace
}  // namespace sim::xcelon
