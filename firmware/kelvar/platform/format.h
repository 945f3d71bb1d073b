// The firmware's formatter: percent conversions %d %x %X %s %S %a %c %% with
// flags, zero fill and width, bounded by a limit that includes the NUL.
#pragma once

#include <stdarg.h>
#include <stdint.h>

namespace kelvar {

// Formats into `destination`, writing at most `limit` characters including the
// terminating NUL; output past that is cut. A line feed in the format comes out
// as carriage return plus line feed. Returns the characters written plus 1 for
// the NUL (limit 0 writes nothing, not even the NUL, and returns 0).
// Arguments are 32-bit integers (%d %x %X %c) and text pointers (%s %S %a).
uint32_t FormatText(char* destination, uint32_t limit, const char* format, va_list args);

// FormatText with a limit of 256.
uint32_t FormatString(char* destination, const char* format, ...);

constexpr uint32_t kFormatLimit = 256;

}  // namespace kelvar
