// The few C library routines the compiler may call on its own (structure
// copies and clears) for the freestanding image. Byte loops: the image is
// small and these run on short records.
#include <stddef.h>
#include <stdint.h>

extern "C" {

void* memcpy(void* destination, const void* source, size_t n) {
  auto* d = static_cast<uint8_t*>(destination);
  const auto* s = static_cast<const uint8_t*>(source);
  while (n--) *d++ = *s++;
  return destination;
}

void* memmove(void* destination, const void* source, size_t n) {
  auto* d = static_cast<uint8_t*>(destination);
  const auto* s = static_cast<const uint8_t*>(source);
  if (d < s) {
    while (n--) *d++ = *s++;
  } else {
    while (n--) d[n] = s[n];
  }
  return destination;
}

void* memset(void* destination, int value, size_t n) {
  auto* d = static_cast<uint8_t*>(destination);
  while (n--) *d++ = static_cast<uint8_t>(value);
  return destination;
}

int memcmp(const void* first, const void* second, size_t n) {
  const auto* a = static_cast<const uint8_t*>(first);
  const auto* b = static_cast<const uint8_t*>(second);
  for (; n > 0; --n, ++a, ++b)
    if (*a != *b) return *a - *b;
  return 0;
}

}  // extern "C"
