// Result of the configuration services: 0 is success; otherwise the class is
// in bits 16-31 and the index of the failed setting's name in bits 0-15.
#pragma once

#include <stdint.h>

namespace kelvar {

using FailureCode = uint32_t;

enum FailureClass : uint32_t {
  FAILURE_GENERAL = 0,  // the item text alone is shown
  FAILURE_XC = 1,       // a coprocessor setting
  FAILURE_FEATURE = 2,  // a setting of the feature set in force
  FAILURE_MAILBOX = 3,  // the mailbox interface failed
};

constexpr FailureCode MakeFailure(uint32_t failureClass, uint32_t item) {
  return (failureClass << 16) | (item & 0xFFFF);
}
constexpr uint32_t FailureClassOf(FailureCode code) {
  return code >> 16;
}
constexpr uint32_t FailureItemOf(FailureCode code) {
  return code & 0xFFFF;
}

}  // namespace kelvar
