// Text and byte routines of the firmware runtime (there is no C library in the
// image). Texts are 8-bit and NUL-terminated and may carry the console's colour
// mark-up "#Cxy", which only VisibleLength knows about.
#pragma once

#include <stdint.h>

namespace kelvar {

// Characters of the first line that appear on screen: counting stops at NUL or
// line feed, and each "#C" skips itself and the two characters after it (never
// past the end of the text). `nextLine`, if given, receives the position just
// after the line feed, or of the NUL.
uint32_t VisibleLength(const char* text, const char** nextLine);

// Parses a number that ends at '.' or at the NUL (parts of dotted addresses,
// plain numbers, the two digits of a colour mark-up). Base 0 picks 16 for a
// "0x" prefix, 8 for a leading 0, else 10. Values of 0x10000 and more, a null
// text and any other ending character fail: 0 is returned and *ok is 0.
uint32_t ParseNumber(const char* text, uint32_t base, const char** end, bool* ok);

// Converts `count` hexadecimal digit characters in place into (count + 1) / 2 bytes
// at the start of the buffer (an odd count reads as if a '0' preceded the
// digits). Returns the adjusted (even) count; the buffer is cleared over it
// past the bytes. At most 96 digits are read: a larger count is taken as 96.
uint32_t HexToBytes(uint8_t* buffer, uint32_t count);

// Removes trailing blanks, then shifts the text left over its leading blanks.
void TrimSpaces(char* text);

void CopyText(const char* source, char* destination);
// Copies at most n characters, stops at the source's NUL and fills the rest of
// the n with zero bytes (no terminator when the source has n or more characters).
void CopyTextPadded(char* destination, const char* source, uint16_t n);
void AppendText(char* destination, const char* source);
uint32_t TextLength(const char* text);
void FillBytes(void* destination, uint8_t value, uint16_t n);
void CopyBytes(void* destination, const void* source, uint16_t n);
// Walks while the first text has not ended and n is not used up, stopping at the
// first differing pair. Returns 0 when n ran out, else (first - second) of the
// characters where the walk stopped, as signed 8-bit values.
int32_t CompareText(const char* first, const char* second, uint16_t n);
// 0 when the first n bytes are equal; otherwise the number of bytes still left
// to compare at the first difference.
uint32_t CompareBytes(const void* first, const void* second, uint16_t n);

}  // namespace kelvar
