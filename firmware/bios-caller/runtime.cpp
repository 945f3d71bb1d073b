// The two routines the compiler may call for copies and clears of records.
#include <stddef.h>
#include <stdint.h>

extern "C" void* memcpy(void* d, const void* s, size_t n) {
  auto* dp = static_cast<uint8_t*>(d);
  auto* sp = static_cast<const uint8_t*>(s);
  while (n--)
    *dp++ = *sp++;
  return d;
}

extern "C" void* memset(void* d, int v, size_t n) {
  auto* dp = static_cast<uint8_t*>(d);
  while (n--)
    *dp++ = static_cast<uint8_t>(v);
  return d;
}
