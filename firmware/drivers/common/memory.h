// Memory and number routines of the drivers (no C library in firmware).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "drivers/uefi/types.h"

namespace drivers {

// Copies n bytes; overlapping areas are handled (copies backwards when the
// target lies above the source within the copied range).
void CopyMem(void* target, const void* source, size_t n);
void FillMem(void* target, uint8_t value, size_t n);
// 0 when equal, otherwise the difference of the first differing bytes.
int CompareMem(const void* a, const void* b, size_t n);

// Unsigned 64-bit division: returns the quotient, stores the remainder when
// `remainder` is given.
uint64_t DivRem(uint64_t dividend, uint64_t divisor, uint64_t* remainder);

// Writes `value` in `radix` (2..36) as text with a terminating zero; digits
// above 9 are lower-case letters, negative numbers get a "-" in radix 10
// (other radixes show the two's-complement bits). `out` needs 66 characters
// for every case. Returns the number of characters before the zero.
size_t NumberToText(int64_t value, unsigned radix, char* out);
size_t NumberToWideText(int64_t value, unsigned radix, uefi::Char16* out);

}  // namespace drivers
