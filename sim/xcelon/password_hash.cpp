/*
 * Computes SHA-256, HMAC-SHA256 and one-block PBKDF2, and uses them to keep the coprocessor's
 * password as a salted digest. PasswordHash::Of and Matches both run Pbkdf2Sha256, which calls
 * HmacSha256 once per iteration; each HMAC feeds two Sha256State instances. Only the salt, the
 * iteration count and the digest are stored. NextSalt derives each new salt from the hash before
 * it, and Text and Parse convert between a hash and its colon-separated hex form. Wipe zeroes
 * password text that callers hold.
 */
#include "sim/xcelon/password_hash.h"

#include <cstring>
#include <stdexcept>

namespace sim::xcelon {
namespace {

// The 64 round constants, one added in each round of Compress.
constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Callers pass shift counts from 2 to 25; a count of 0 would shift by 32, which C++ leaves
// undefined.
uint32_t Rotr(uint32_t x, int n) {
  return x >> n | x << (32 - n);
}

// Incremental SHA-256. Add buffers bytes into a 64-byte block and compresses each full block.
// Finish pads and returns the digest; call it only once, since its padding goes through Add and
// changes the state.
class Sha256State {
 public:
  void Add(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
      block_[used_++] = data[i];
      if (used_ == 64) Compress();
    }
    length_ += size;
  }
  Sha256Digest Finish() {
    // The bit length is taken before padding, because the padding bytes also pass through Add and
    // raise length_.
    const uint64_t bits = length_ * 8;
    const uint8_t one = 0x80, zero = 0;
    Add(&one, 1);
    // After the 0x80 byte, zeros fill the block up to byte 56, wrapping through one compression
    // when 0x80 landed past byte 55. A 3-byte message needs one block and a 56-byte message two.
    // The eight length bytes then fill the block to 64 and trigger the last compression.
    while (used_ != 56)
      Add(&zero, 1);
    for (int i = 7; i >= 0; --i) {
      const uint8_t b = static_cast<uint8_t>(bits >> (8 * i));
      Add(&b, 1);
    }
    Sha256Digest out;
    // Each state word goes out big-endian.
    for (int i = 0; i < 8; ++i)
      for (int b = 0; b < 4; ++b)
        out[4 * i + b] = static_cast<uint8_t>(h_[i] >> (24 - 8 * b));
    return out;
  }

 private:
  void Compress() {
    uint32_t w[64];
    // The block's 16 big-endian words are stretched to the 64-word schedule, each new word mixing
    // four earlier ones.
    for (int i = 0; i < 16; ++i)
      w[i] = uint32_t{block_[4 * i]} << 24 | uint32_t{block_[4 * i + 1]} << 16 |
             uint32_t{block_[4 * i + 2]} << 8 | block_[4 * i + 3];
    for (int i = 16; i < 64; ++i) {
      const uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4], f = h_[5], g = h_[6], h = h_[7];
    for (int i = 0; i < 64; ++i) {
      const uint32_t t1 =
          h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
      const uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    // Adds the round results into the running state and empties the block so that Add starts
    // filling it again.
    const uint32_t add[8] = {a, b, c, d, e, f, g, h};
    for (int i = 0; i < 8; ++i)
      h_[i] += add[i];
    used_ = 0;
  }

  // SHA-256's standard initial hash values.
  uint32_t h_[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  uint8_t block_[64] = {};
  size_t used_ = 0;
  uint64_t length_ = 0;
};

Sha256Digest HmacSha256(const std::string& key, const uint8_t* data, size_t size) {
  // A key longer than 64 bytes is replaced by its 32-byte digest; any shorter key is zero-padded
  // to the 64-byte block.
  uint8_t k[64] = {};
  if (key.size() > 64) {
    const Sha256Digest d = Sha256(reinterpret_cast<const uint8_t*>(key.data()), key.size());
    std::memcpy(k, d.data(), d.size());
  } else {
    std::memcpy(k, key.data(), key.size());
  }
  uint8_t inner[64], outer[64];
  for (int i = 0; i < 64; ++i) {
    inner[i] = k[i] ^ 0x36;
    outer[i] = k[i] ^ 0x5c;
  }
  Sha256State in;
  in.Add(inner, 64);
  in.Add(data, size);
  // The inner digest covers the key XOR 0x36, then the message; the outer hash covers the key XOR
  // 0x5c, then that inner digest.
  const Sha256Digest innerDigest = in.Finish();
  Sha256State out;
  out.Add(outer, 64);
  out.Add(innerDigest.data(), innerDigest.size());
  // The padded key held the password.
  volatile uint8_t* wipe = k;
  for (int i = 0; i < 64; ++i)
    wipe[i] = 0;
  return out.Finish();
}

// Writes lowercase hex, two digits per byte, high nibble first.
std::string Hex(const uint8_t* bytes, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

// Accepts upper- or lower-case digits. `what` names the field in the error, as in "the salt has an
// odd number of digits".
std::vector<uint8_t> FromHex(const std::string& text, const char* what) {
  if (text.size() % 2 != 0)
    throw std::invalid_argument(std::string(what) + " has an odd number of digits");
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < text.size(); i += 2) {
    int value = 0;
    for (size_t k = i; k < i + 2; ++k) {
      const char c = text[k];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) throw std::invalid_argument(std::string(what) + " is not hexadecimal");
      value = value * 16 + digit;
    }
    bytes.push_back(static_cast<uint8_t>(value));
  }
  return bytes;
}

}  // namespace

Sha256Digest Sha256(const uint8_t* data, size_t size) {
  Sha256State s;
  s.Add(data, size);
  return s.Finish();
}

// Computes one PBKDF2 block. U1 is the HMAC of the salt followed by block index 1 in four
// big-endian bytes, each later U is the HMAC of the one before, and the result is the XOR of all
// of them. An iteration count of 0 gives the same result as 1.
Sha256Digest Pbkdf2Sha256(const std::string& password, const std::vector<uint8_t>& salt,
                          uint32_t iterations) {
  std::vector<uint8_t> first = salt;
  first.insert(first.end(), {0, 0, 0, 1});  // block index 1
  Sha256Digest u = HmacSha256(password, first.data(), first.size());
  Sha256Digest t = u;
  for (uint32_t i = 1; i < iterations; ++i) {
    u = HmacSha256(password, u.data(), u.size());
    for (size_t b = 0; b < t.size(); ++b)
      t[b] ^= u[b];
  }
  return t;
}

PasswordHash PasswordHash::Of(const std::string& password, std::vector<uint8_t> salt) {
  PasswordHash h;
  h.salt = std::move(salt);
  h.digest = Pbkdf2Sha256(password, h.salt, h.iterations);
  return h;
}

// Takes the first 16 bytes of SHA-256 over the salt, then the digest, so the same password history
// always leads to the same next salt.
std::vector<uint8_t> PasswordHash::NextSalt() const {
  std::vector<uint8_t> input = salt;
  input.insert(input.end(), digest.begin(), digest.end());
  const Sha256Digest d = Sha256(input.data(), input.size());
  return std::vector<uint8_t>(d.begin(), d.begin() + kSaltBytes);
}

bool PasswordHash::Matches(const std::string& password) const {
  const Sha256Digest typed = Pbkdf2Sha256(password, salt, iterations);
  // Differences are ORed over all 32 bytes, so the loop does the same work wherever the first
  // mismatch lies.
  uint8_t differ = 0;
  for (size_t i = 0; i < digest.size(); ++i)
    differ |= typed[i] ^ digest[i];
  return differ == 0;
}

std::string PasswordHash::Text() const {
  // For a 16-byte salt this gives "pbkdf2-sha256:1000:" followed by 32 hex digits, a colon and 64
  // hex digits.
  return "pbkdf2-sha256:" + std::to_string(iterations) + ":" + Hex(salt.data(), salt.size()) + ":" +
         Hex(digest.data(), digest.size());
}

PasswordHash PasswordHash::Parse(const std::string& text) {
  const std::string prefix = "pbkdf2-sha256:";
  if (text.compare(0, prefix.size(), prefix) != 0)
    throw std::invalid_argument("must be \"pbkdf2-sha256:ITERATIONS:SALT:DIGEST\"");
  // `a` is where the count starts; `b` and `c` are the next two colons. Fewer than two colons, or
  // a fourth one, is rejected.
  const size_t a = prefix.size();
  const size_t b = text.find(':', a);
  const size_t c = b == std::string::npos ? b : text.find(':', b + 1);
  if (c == std::string::npos || text.find(':', c + 1) != std::string::npos)
    throw std::invalid_argument("must be \"pbkdf2-sha256:ITERATIONS:SALT:DIGEST\"");
  const std::string count = text.substr(a, b - a);
  // Allows up to seven decimal digits and rejects zero, so the count lies in 1..9999999 and stoul
  // cannot fail here.
  if (count.empty() || count.size() > 7 ||
      count.find_first_not_of("0123456789") != std::string::npos || std::stoul(count) == 0)
    throw std::invalid_argument("the iteration count must be a number from 1 to 9999999");
  PasswordHash h;
  h.iterations = static_cast<uint32_t>(std::stoul(count));
  h.salt = FromHex(text.substr(b + 1, c - b - 1), "the salt");
  // A parsed salt may have any length from 1 to 64 bytes, not only the 16 bytes that NextSalt and
  // FactorySalt produce.
  if (h.salt.empty() || h.salt.size() > 64)
    throw std::invalid_argument("the salt must have 1 to 64 bytes");
  const std::vector<uint8_t> digest = FromHex(text.substr(c + 1), "the digest");
  if (digest.size() != h.digest.size())
    throw std::invalid_argument("the digest must have 32 bytes");
  std::copy(digest.begin(), digest.end(), h.digest.begin());
  return h;
}

// Takes the first 16 bytes of the SHA-256 of a fixed label, so the salt is identical in every run.
std::vector<uint8_t> FactorySalt() {
  const std::string label = "Xcelon factory password salt";
  const Sha256Digest d = Sha256(reinterpret_cast<const uint8_t*>(label.data()), label.size());
  return std::vector<uint8_t>(d.begin(), d.begin() + PasswordHash::kSaltBytes);
}

void Wipe(std::string& secret) {
  // Writes through a volatile pointer so the compiler cannot drop the stores as dead before clear.
  volatile char* p = secret.data();
  for (size_t i = 0; i < secret.size(); ++i)
    p[i] = 0;
  secret.clear();
}

}  // namespace sim::xcelon
