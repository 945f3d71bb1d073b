// SMBIOS entry points as a BIOS publishes them. Machines of today expose only
// the 64-bit 3.0 entry point ("_SM3_", 24 bytes); a BIOS that serves firmware
// which reads only 2.x entry points ("_SM_", 31 bytes) publishes a 2.1 entry
// point for the same structure table beside it. The board loader does the
// same for a board file that gives a 3.0 entry point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

constexpr size_t kSmbios3EntryPointBytes = 0x18;
constexpr size_t kSmbios2EntryPointBytes = 0x1F;

bool IsSmbios3EntryPoint(const std::vector<uint8_t>& entry);

// A 2.1 entry point for `table`, the structure table a 3.0 entry point
// describes: its version, the table's length, its number of structures and
// its largest structure (walked up to the end-of-table structure, type 127,
// or the end of the bytes), both checksums right. The table address is 0:
// placing the table fills it in.
std::vector<uint8_t> Smbios2EntryPointFor(const std::vector<uint8_t>& smbios3Entry,
                                          const std::vector<uint8_t>& table);

}  // namespace sim
