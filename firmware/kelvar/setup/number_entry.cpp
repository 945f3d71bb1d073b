#include "kelvar/setup/number_entry.h"

#include "kelvar/platform/text.h"

namespace kelvar {

int ParseNumberInRange(const char* text, uint32_t minimum, uint32_t maximum, uint32_t& value) {
  if (text == nullptr) return 0;
  const char* end = text;
  bool ok = false;
  const uint32_t number = ParseNumber(text, 10, &end, &ok);
  // The parser also stops, successfully, at a '.' ("1.5") and on an empty
  // text: the whole text must be digits, and at least one.
  if (!ok || end == text || *end != '\0') return 0;
  if (number < minimum || number > maximum) return 0;
  value = number;
  return 1;
}

}  // namespace kelvar
