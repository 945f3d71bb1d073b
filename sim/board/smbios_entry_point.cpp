/*
 * Builds an SMBIOS 2.1 entry point for a structure table that a 3.0 entry point describes, and
 * recognises the 3.0 anchor. Smbios2EntryPointFor walks the table once to count its structures and
 * find the longest. It then fills the 31-byte 2.1 layout from those figures and from the version
 * bytes of the 3.0 entry point, computing the intermediate checksum before the whole-entry
 * checksum that covers it.
 */
#include "sim/board/smbios_entry_point.h"

#include <algorithm>
#include <cstring>

namespace sim {
namespace {

// Returns the byte that makes the `count` bytes from `from` sum to zero modulo 256: bytes summing
// to 0x12 give 0xEE. The byte that will hold the checksum must still be 0 here.
uint8_t ChecksumOf(const std::vector<uint8_t>& b, size_t from, size_t count) {
  uint8_t sum = 0;
  for (size_t i = from; i < from + count; ++i)
    sum = static_cast<uint8_t>(sum + b[i]);
  return static_cast<uint8_t>(-sum);
}

}  // namespace

bool IsSmbios3EntryPoint(const std::vector<uint8_t>& entry) {
  return entry.size() >= 5 && std::memcmp(entry.data(), "_SM3_", 5) == 0;
}

std::vector<uint8_t> Smbios2EntryPointFor(const std::vector<uint8_t>& smbios3Entry,
                                          const std::vector<uint8_t>& table) {
  // Count the structures and find the largest (formatted area, then its
  // strings up to the double NUL).
  uint16_t count = 0;
  size_t largest = 0;
  // A structure needs its 4-byte header in range. A short formatted length, or strings that run
  // off the end, stops the walk. Example: formatted length 0x10 followed by "AB\0\0" counts as a
  // 20-byte structure.
  for (size_t at = 0; at + 4 <= table.size();) {
    const uint8_t type = table[at];
    const size_t formatted = table[at + 1];
    if (formatted < 4 || at + formatted > table.size()) break;
    size_t end = at + formatted;
    while (end + 1 < table.size() && !(table[end] == 0 && table[end + 1] == 0))
      ++end;
    if (end + 1 >= table.size()) break;  // strings cut off by the end of the table
    end += 2;
    largest = std::max(largest, end - at);
    ++count;
    at = end;
    if (type == 127) break;
  }

  std::vector<uint8_t> e(kSmbios2EntryPointBytes, 0);
  std::memcpy(e.data(), "_SM_", 4);
  e[0x05] = kSmbios2EntryPointBytes;
  // Bytes 7 and 8 of a 3.0 entry point are its major and minor version; a shorter entry gives 3.0.
  const uint8_t major = smbios3Entry.size() > 7 ? smbios3Entry[7] : 3;
  const uint8_t minor = smbios3Entry.size() > 8 ? smbios3Entry[8] : 0;
  e[0x06] = major;
  e[0x07] = minor;
  e[0x08] = static_cast<uint8_t>(largest);
  e[0x09] = static_cast<uint8_t>(largest >> 8);
  std::memcpy(e.data() + 0x10, "_DMI_", 5);
  e[0x16] = static_cast<uint8_t>(table.size());
  e[0x17] = static_cast<uint8_t>(table.size() >> 8);
  e[0x1C] = static_cast<uint8_t>(count);
  e[0x1D] = static_cast<uint8_t>(count >> 8);
  // BCD revision: 3.2 becomes 0x32. A version with a part above 9 has no BCD form and leaves 0.
  e[0x1E] = major < 10 && minor < 10 ? static_cast<uint8_t>(major << 4 | minor) : 0;
  e[0x15] = ChecksumOf(e, 0x10, 0x0F);  // the intermediate checksum (byte 0x15 still 0)
  e[0x04] = ChecksumOf(e, 0, kSmbios2EntryPointBytes);
  return e;
}

}  // namespace sim
