// Texts the coprocessor reports (power package names) made ready for a
// screen that reads colour mark-up and line feeds in everything it prints:
// shown as they stand and cut to the columns they are given.
#pragma once

#include <stdint.h>

namespace kelvar {

// Writes the first `columns` characters of `text` (at most `limit` bytes of
// it, up to its NUL) into `out` (`size` bytes, always terminated) so that
// they show literally in `attribute`, the attribute they are printed in:
// a control character (line feed, carriage return, tab, ...) becomes a
// blank, and a "#C" that the console would take for a colour code is
// written as '#', a colour code that sets `attribute` again, and 'C' (a
// highlighted line drops the code and shows the same "#C"). A character
// whose written form no longer fits in `out` ends the copy. Returns the
// number of characters shown.
uint32_t CopyLiteral(char* out, uint32_t size, const char* text, uint32_t limit, uint32_t columns,
                     uint8_t attribute);

}  // namespace kelvar
