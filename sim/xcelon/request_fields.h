// Fields of a host-interface request payload, read without trusting its
// length: bytes past the end of the request read as zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim::xcelon {

inline uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i)
    if (at + i < b.size()) v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
  return v;
}
inline uint16_t Le16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(Le32(b, at) & 0xFFFF);
}
// `n` bytes from `at`, zero-filled where the request ends.
inline std::vector<uint8_t> Slice(const std::vector<uint8_t>& b, size_t at, size_t n) {
  std::vector<uint8_t> out(n, 0);
  for (size_t i = 0; i < n && at + i < b.size(); ++i)
    out[i] = b[at + i];
  return out;
}
// At most `n` characters from `at`, up to a NUL or the end of the request.
inline std::string Text(const std::vector<uint8_t>& b, size_t at, size_t n) {
  std::string s;
  for (size_t i = 0; i < n && at + i < b.size() && b[at + i] != 0; ++i)
    s.push_back(static_cast<char>(b[at + i]));
  return s;
}

}  // namespace sim::xcelon
