// The buffers the input dialog edits. Callers put the current value into the
// buffer of the input type (or clear it) before PromptInput and read the
// entered text from it afterwards.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace kelvar {

constexpr uint32_t kTextRecordChars = 80;

// A length word and 80 characters, zero-filled after the text. The password
// buffer in this form is the 82-byte password record of the login.
struct TextRecord {
  uint16_t length;
  char text[kTextRecordChars];
};
static_assert(sizeof(TextRecord) == 82);
static_assert(offsetof(TextRecord, text) == 2);

extern TextRecord gSharedText;    // shared text buffer (shows '*' for a password)
extern TextRecord gPasswordText;  // password buffer: the characters of a password

constexpr uint32_t kNumberBufferSize = 48;
constexpr uint32_t kNameBufferSize = 81;  // 80 characters and the NUL
constexpr uint32_t kIpv6AddressBufferSize = 48;
constexpr uint32_t kHashViewBufferSize = 50;   // the 49 shown columns and the NUL
constexpr uint32_t kFullHashBufferSize = 120;  // up to 119 characters and the NUL

extern char gNumberBuffer[kNumberBufferSize];
extern char gHostNameBuffer[kNameBufferSize];
extern char gDomainNameBuffer[kNameBufferSize];
extern char gIpv6AddressBuffer[kIpv6AddressBufferSize];
extern char gHashViewBuffer[kHashViewBufferSize];
extern char gFullHashBuffer[kFullHashBufferSize];

// Kind of certificate hash being entered, set by the caller before a type 12
// input; it fixes the longest text: 1 gives 49, 2 gives 79, others 119.
extern uint32_t gHashKind;

}  // namespace kelvar
