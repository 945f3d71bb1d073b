// The input dialog: a prompt in the prompt box, the edit field below it and
// the submit/exit line in the status bar.
#pragma once

#include <stdint.h>

namespace kelvar {

// Input types: each fixes the field's width, column and buffer.
enum InputType : uint32_t {
  INPUT_HOST_NAME = 1,           // 64 columns at 8, gHostNameBuffer
  INPUT_DOMAIN_NAME = 2,         // 70 at 5, gDomainNameBuffer
  INPUT_PASSWORD = 4,            // 32 at 24, masked: gSharedText shows '*', gPasswordText holds it
  INPUT_IPV4_ADDRESS = 5,        // 15 at 33, gNumberBuffer
  INPUT_NUMBER = 6,              // 6 at 37, gNumberBuffer
  INPUT_PID = 7,                 // 9 at 36, gSharedText
  INPUT_PPS = 8,                 // 39 at 21, gSharedText
  INPUT_PRTC = 9,                // 19 at 31, gSharedText
  INPUT_FQDN = 10,               // 70 at 5, gSharedText
  INPUT_PKI_DNS_SUFFIX = 11,     // 70 at 5, gSharedText
  INPUT_CERTIFICATE_HASH = 12,   // 49 at 16, gHashViewBuffer (scrolling, gFullHashBuffer)
  INPUT_IDLE_TIMEOUT = 13,       // 5 at 37, gNumberBuffer
  INPUT_IPV6_ADDRESS = 17,       // 39 at 21, gIpv6AddressBuffer
  INPUT_IPV6_INTERFACE_ID = 18,  // 17 at 32, gSharedText
  INPUT_HASH_NAME = 19,          // 32 at 24, gSharedText
};

// Asks for a value of the given type. The caller fills the type's buffer with
// the current value (or clears it) first; the whole value is highlighted when
// the field opens. Empty input confirmed with Enter is refused with "Input
// Required". Returns Enter or Esc; the text is left in the buffer, trimmed of
// leading and trailing spaces. Any other type keeps width 32, column 24 and
// the buffer of the previous call.
uint32_t PromptInput(uint32_t type, const char* prompt, uint8_t initialCursor);

}  // namespace kelvar
