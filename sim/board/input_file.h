// Reading the files a user names (board files and their tables, scenarios,
// key scripts, provisioning blocks) with a bound: a file is read in pieces and
// refused as soon as it passes its limit, so /dev/zero or a runaway table ends
// at once with a message instead of filling memory first.
#pragma once

#include <cstddef>
#include <string>

namespace sim {

// The limits, far above any real file of each kind.
inline constexpr size_t kMaxJsonFileBytes = 4u << 20;   // board files and scenarios: 4 MiB
inline constexpr size_t kMaxTableFileBytes = 1u << 20;  // one SMBIOS or ACPI table: 1 MiB
inline constexpr size_t kMaxKeyScriptBytes = 4u << 20;  // a key script: 4 MiB

// The bytes of `path`, at most `maxBytes` of them. Throws std::runtime_error
// "PATH: cannot read WHAT: REASON" or "PATH: WHAT is larger than N bytes".
std::string ReadInputFile(const std::string& path, size_t maxBytes, const std::string& what);

}  // namespace sim
