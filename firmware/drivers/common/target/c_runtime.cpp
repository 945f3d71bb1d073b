// The few C library symbols the compiler may call on its own (structure
// copies and clears) in a freestanding build with no C library.
#include <stddef.h>
#include <stdint.h>

#include "drivers/common/memory.h"

extern "C" {

void* memcpy(void* target, const void* source, size_t n) {
  drivers::CopyMem(target, source, n);
  return target;
}
void* memmove(void* target, const void* source, size_t n) {
  drivers::CopyMem(target, source, n);
  return target;
}
void* memset(void* target, int value, size_t n) {
  drivers::FillMem(target, static_cast<uint8_t>(value), n);
  return target;
}
int memcmp(const void* a, const void* b, size_t n) {
  return drivers::CompareMem(a, b, n);
}

}  // extern "C"
