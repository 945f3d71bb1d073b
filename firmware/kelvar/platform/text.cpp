// Text and byte routines of the firmware runtime.
#include "kelvar/platform/text.h"

#include <stddef.h>

namespace kelvar {
namespace {

// Word access to byte buffers of any type: the fill and copy routines move four
// bytes at a time through this alias-safe view.
typedef uint32_t __attribute__((may_alias)) Word;

// The hex decoder reads the caller's buffer as at most this many digits (the
// longest hexadecimal field the firmware converts: a 384-bit hash).
constexpr uint32_t kMaxHexDigits = 96;

bool Aligned(const void* p) {
  return (reinterpret_cast<uintptr_t>(p) & 3) == 0;
}

// Value of a character as a digit (0-15). A non-digit gives a value no base
// reaches, so it ends the number whatever base the caller passes (a NUL read
// as digit 16 would walk a base-17+ parse past the end of the text).
constexpr uint32_t kNotADigit = 0xFFFFFFFFu;
uint32_t DigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<uint32_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<uint32_t>(c - 'a' + 10);
  return kNotADigit;
}

// A digit character's nibble as the decoder reads it: the low four bits, plus
// 9 for a letter (so 'A' and 'a' both give 10).
uint8_t HexNibble(uint8_t c) {
  uint8_t nibble = c & 0x0F;
  if (c >= 'A') nibble = static_cast<uint8_t>(nibble + 9);
  return nibble & 0x0F;
}

}  // namespace

uint32_t VisibleLength(const char* text, const char** nextLine) {
  uint32_t count = 0;
  const char* p = text;
  while (*p != '\0' && *p != '\n') {
    if (p[0] == '#' && p[1] == 'C') {
      // A mark-up prints nothing: step over "#C" and the two characters after
      // it, stopping at the NUL when the text ends inside the mark-up.
      p += 2;
      for (int i = 0; i < 2 && *p != '\0'; ++i)
        ++p;
      continue;
    }
    ++count;
    ++p;
  }
  if (nextLine != nullptr) *nextLine = *p == '\n' ? p + 1 : p;
  return count;
}

uint32_t ParseNumber(const char* text, uint32_t base, const char** end, bool* ok) {
  if (text == nullptr) {
    if (ok != nullptr) *ok = false;
    return 0;
  }
  const char* p = text;
  if (base == 0) {
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
      base = 16;
      p += 2;
    } else if (p[0] == '0') {
      base = 8;
      p += 1;
    } else {
      base = 10;
    }
  }

  uint32_t value = 0;
  for (;; ++p) {
    uint32_t digit = DigitValue(*p);
    if (digit >= base) break;
    // 64-bit product: value stays below 0x10000, but the base is the caller's.
    uint64_t next = static_cast<uint64_t>(value) * base + digit;
    if (next >= 0x10000) {
      if (ok != nullptr) *ok = false;
      return 0;
    }
    value = static_cast<uint32_t>(next);
  }

  if (*p != '.' && *p != '\0') {
    if (ok != nullptr) *ok = false;
    return 0;
  }
  if (end != nullptr) *end = p;
  if (ok != nullptr) *ok = true;
  return value;
}

uint32_t HexToBytes(uint8_t* buffer, uint32_t count) {
  // Callers hold at most 96 digits; a larger count is read as 96, so the work
  // never reaches past the adjusted count the caller sized the buffer for.
  if (count > kMaxHexDigits) count = kMaxHexDigits;
  uint32_t odd = count & 1;
  uint32_t adjusted = count + odd;

  // Decoded in place from the front: byte k is built from the digits at
  // 2k - odd and 2k + 1 - odd, which are never before k, so every digit is
  // read before its place is overwritten. An odd count reads as if a '0'
  // preceded the digits.
  for (uint32_t k = 0; k < adjusted / 2; ++k) {
    uint32_t low = 2 * k + 1 - odd;
    uint8_t high = (k == 0 && odd) ? 0 : HexNibble(buffer[low - 1]);
    uint8_t byte = static_cast<uint8_t>(high << 4 | HexNibble(buffer[low]));
    buffer[k] = byte;
  }
  // The rest of the adjusted count is cleared.
  for (uint32_t i = adjusted / 2; i < adjusted; ++i)
    buffer[i] = 0;
  return adjusted;
}

void TrimSpaces(char* text) {
  uint32_t length = TextLength(text);
  while (length > 0 && text[length - 1] == ' ')
    --length;
  text[length] = '\0';
  uint32_t lead = 0;
  while (text[lead] == ' ')
    ++lead;
  if (lead == 0) return;
  uint32_t i = 0;
  do {
    text[i] = text[i + lead];
  } while (text[i++] != '\0');
}

void CopyText(const char* source, char* destination) {
  uint32_t i = 0;
  do {
    destination[i] = source[i];
  } while (source[i++] != '\0');
}

void CopyTextPadded(char* destination, const char* source, uint16_t n) {
  uint32_t i = 0;
  for (; i < n && source[i] != '\0'; ++i)
    destination[i] = source[i];
  for (; i < n; ++i)
    destination[i] = '\0';
}

void AppendText(char* destination, const char* source) {
  CopyText(source, destination + TextLength(destination));
}

uint32_t TextLength(const char* text) {
  uint32_t length = 0;
  while (text[length] != '\0')
    ++length;
  return length;
}

void FillBytes(void* destination, uint8_t value, uint16_t n) {
  uint8_t* d = static_cast<uint8_t*>(destination);
  uint32_t left = n;
  while (left > 0 && !Aligned(d)) {
    *d++ = value;
    --left;
  }
  uint32_t pattern = value * 0x01010101u;
  for (; left >= 4; left -= 4, d += 4)
    *reinterpret_cast<Word*>(d) = pattern;
  while (left > 0) {
    *d++ = value;
    --left;
  }
}

void CopyBytes(void* destination, const void* source, uint16_t n) {
  // Forward, as a byte loop would copy, also when the areas overlap: words
  // are only used when both sides share their alignment, and then the word
  // steps see the same bytes a byte loop would.
  uint8_t* d = static_cast<uint8_t*>(destination);
  const uint8_t* s = static_cast<const uint8_t*>(source);
  uint32_t left = n;
  if (((reinterpret_cast<uintptr_t>(d) ^ reinterpret_cast<uintptr_t>(s)) & 3) == 0) {
    while (left > 0 && !Aligned(d)) {
      *d++ = *s++;
      --left;
    }
    for (; left >= 4; left -= 4, d += 4, s += 4) {
      *reinterpret_cast<Word*>(d) = *reinterpret_cast<const Word*>(s);
    }
  }
  while (left > 0) {
    *d++ = *s++;
    --left;
  }
}

int32_t CompareText(const char* first, const char* second, uint16_t n) {
  uint32_t left = n;
  while (*first != '\0') {
    if (left == 0) return 0;
    if (*first != *second) break;
    ++first;
    ++second;
    --left;
  }
  if (left == 0) return 0;
  return static_cast<int8_t>(*first) - static_cast<int8_t>(*second);
}

uint32_t CompareBytes(const void* first, const void* second, uint16_t n) {
  const uint8_t* a = static_cast<const uint8_t*>(first);
  const uint8_t* b = static_cast<const uint8_t*>(second);
  for (uint32_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return n - i;
  }
  return 0;
}

}  // namespace kelvar
