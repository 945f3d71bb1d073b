#include "drivers/common/memory.h"

namespace drivers {

// Forward copies and fills use the processor's string instructions, which
// move whole cache lines at a time on every current x86-64 processor (the
// pictures' pixel buffers are megabytes) and need no vector registers.
void CopyMem(void* target, const void* source, size_t n) {
  auto* t = static_cast<uint8_t*>(target);
  auto* s = static_cast<const uint8_t*>(source);
  if (t > s && t < s + n) {
    while (n > 0) {
      --n;
      t[n] = s[n];
    }
    return;
  }
#if defined(__x86_64__)
  __asm__ volatile("rep movsb" : "+D"(t), "+S"(s), "+c"(n) : : "memory");
#else
  for (size_t i = 0; i < n; ++i)
    t[i] = s[i];
#endif
}

void FillMem(void* target, uint8_t value, size_t n) {
  auto* t = static_cast<uint8_t*>(target);
#if defined(__x86_64__)
  __asm__ volatile("rep stosb" : "+D"(t), "+c"(n) : "a"(value) : "memory");
#else
  for (size_t i = 0; i < n; ++i)
    t[i] = value;
#endif
}

int CompareMem(const void* a, const void* b, size_t n) {
  auto* x = static_cast<const uint8_t*>(a);
  auto* y = static_cast<const uint8_t*>(b);
  for (size_t i = 0; i < n; ++i) {
    if (x[i] != y[i]) return static_cast<int>(x[i]) - static_cast<int>(y[i]);
  }
  return 0;
}

uint64_t DivRem(uint64_t dividend, uint64_t divisor, uint64_t* remainder) {
  uint64_t q = dividend / divisor;
  if (remainder != nullptr) *remainder = dividend - q * divisor;
  return q;
}

namespace {

template <typename Ch>
size_t ToText(int64_t value, unsigned radix, Ch* out) {
  if (radix < 2 || radix > 36) radix = 10;
  char digits[66];
  size_t n = 0;
  bool negative = radix == 10 && value < 0;
  // Magnitude without overflow for the most negative value.
  uint64_t v = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    uint64_t r;
    v = DivRem(v, radix, &r);
    digits[n++] = static_cast<char>(r < 10 ? '0' + r : 'a' + (r - 10));
  } while (v != 0);
  size_t len = 0;
  if (negative) out[len++] = '-';
  while (n > 0)
    out[len++] = static_cast<Ch>(digits[--n]);
  out[len] = 0;
  return len;
}

}  // namespace

size_t NumberToText(int64_t value, unsigned radix, char* out) {
  return ToText(value, radix, out);
}
size_t NumberToWideText(int64_t value, unsigned radix, uefi::Char16* out) {
  return ToText(value, radix, out);
}

}  // namespace drivers
