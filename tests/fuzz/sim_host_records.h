// The input of the simulator target: records of what a host does to the
// mailbox device, one after another:
//   kind (1 byte), length (2 bytes, little-endian), that many bytes.
// kind bits 0-1: 0 a kernel message (coprocessor address 7, host 0), 1 a bus
// message (0, 0), 2 a client message (coprocessor address = kind >> 2, host 1),
// each framed into fragments as a host does; 3 raw register work, the bytes
// taken as pairs of 32-bit words (see fuzz_sim_host.cpp).
#pragma once

#include <cstdint>
#include <vector>

namespace fuzz {

inline void AppendRecord(std::vector<uint8_t>& out, uint8_t xcAddress, uint8_t hostAddress,
                         const std::vector<uint8_t>& bytes) {
  uint8_t kind = 2 | static_cast<uint8_t>(xcAddress << 2);
  if (xcAddress == 7 && hostAddress == 0) kind = 0;
  if (xcAddress == 0 && hostAddress == 0) kind = 1;
  const size_t n = bytes.size() < 0xFFFF ? bytes.size() : 0xFFFF;
  out.push_back(kind);
  out.push_back(static_cast<uint8_t>(n));
  out.push_back(static_cast<uint8_t>(n >> 8));
  out.insert(out.end(), bytes.begin(), bytes.begin() + static_cast<long>(n));
}

}  // namespace fuzz
