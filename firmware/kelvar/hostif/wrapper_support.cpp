/*
 * Copies reply texts into fixed areas; a text with at least `area` non-zero bytes overwrites the
 * whole area and leaves no terminating zero.
 */
#include "kelvar/hostif/wrapper_support.h"

#include "kelvar/platform/text.h"

namespace kelvar {

void CopyReplyText(char* destination, uint16_t area, const uint8_t* source, uint16_t length) {
  FillBytes(destination, 0, area);
  const uint16_t n = length < area ? length : area;
  for (uint16_t i = 0; i < n && source[i] != 0; ++i)
    destination[i] = static_cast<char>(source[i]);
}

}  // namespace kelvar
