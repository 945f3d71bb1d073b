// The coprocessor's password as it keeps it: never the text, only a salted
// PBKDF2-HMAC-SHA256 digest (RFC 8018) that a typed password is checked
// against. Its text form, as a scenario or state file holds it:
//
//   pbkdf2-sha256:ITERATIONS:SALT:DIGEST   (salt 16 and digest 32 bytes in hex)
//
// A real coprocessor draws each salt at random. The simulated one derives a
// new salt from the one before, so that every run stays repeatable and two
// runs of the same boots keep the same file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sim::xcelon {

using Sha256Digest = std::array<uint8_t, 32>;

Sha256Digest Sha256(const uint8_t* data, size_t size);
// PBKDF2 with HMAC-SHA256, one block of output (32 bytes).
Sha256Digest Pbkdf2Sha256(const std::string& password, const std::vector<uint8_t>& salt,
                          uint32_t iterations);

struct PasswordHash {
  static constexpr uint32_t kIterations = 1000;
  static constexpr size_t kSaltBytes = 16;

  uint32_t iterations = kIterations;
  std::vector<uint8_t> salt;
  Sha256Digest digest{};

  // The hash of `password` with `salt`.
  static PasswordHash Of(const std::string& password, std::vector<uint8_t> salt);
  // The salt of the password that replaces this one.
  std::vector<uint8_t> NextSalt() const;
  bool Matches(const std::string& password) const;

  std::string Text() const;
  // Parses the text form; throws std::invalid_argument saying what is wrong.
  static PasswordHash Parse(const std::string& text);
};

// The salt of a password the scenario gives as text: fixed, as a factory
// would set it.
std::vector<uint8_t> FactorySalt();

// Overwrites a password's characters before the text is dropped.
void Wipe(std::string& secret);

}  // namespace sim::xcelon
