// Decimal numbers typed into the setup's number fields (timeouts, intervals,
// TTLs, VLAN IDs).
#pragma once

#include <stdint.h>

namespace kelvar {

// 1 with the value when `text` is one decimal number of at least one digit,
// nothing after it, between `minimum` and `maximum` (at most 65535, the
// number parser's limit); else 0.
int ParseNumberInRange(const char* text, uint32_t minimum, uint32_t maximum, uint32_t& value);

// The checks of the individual fields.
inline bool IsValidIdleTimeout(uint32_t value) {
  return value >= 1 && value <= 65535;
}
inline bool IsValidUpdateInterval(uint32_t value) {  // 0 switches the periodic update off
  return value == 0 || (value >= 20 && value <= 65535);
}
inline bool IsValidDnsTtl(uint32_t value) {
  return value >= 1 && value <= 65535;
}
inline bool IsValidVlanId(uint32_t value) {  // 0 and 4095 are reserved by IEEE 802.1Q
  return value >= 1 && value <= 4094;
}

}  // namespace kelvar
