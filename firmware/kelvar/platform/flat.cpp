#include "kelvar/platform/flat.h"

#include "kelvar/port/port.h"

namespace kelvar {

// Image-side words are assembled byte by byte so that an unaligned buffer in
// the image is never read or written with a wider access than it allows.
static uint32_t LoadWord(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

static void StoreWord(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

void CopyFromFlat(uint32_t flatSource, void* destination, uint16_t count) {
  auto* d = static_cast<uint8_t*>(destination);
  uint32_t n = count;
  for (; n >= 4; n -= 4, flatSource += 4, d += 4) StoreWord(d, port::FlatRead32(flatSource));
  for (; n > 0; --n, ++flatSource, ++d) *d = port::FlatRead8(flatSource);
}

void CopyToFlat(const void* source, uint32_t flatDestination, uint16_t count) {
  const auto* s = static_cast<const uint8_t*>(source);
  uint32_t n = count;
  for (; n >= 4; n -= 4, flatDestination += 4, s += 4) port::FlatWrite32(flatDestination, LoadWord(s));
  for (; n > 0; --n, ++flatDestination, ++s) port::FlatWrite8(flatDestination, *s);
}

uint32_t ReadFlat32(uint32_t flatAddress) { return port::FlatRead32(flatAddress); }
void WriteFlat32(uint32_t flatAddress, uint32_t value) { port::FlatWrite32(flatAddress, value); }

uint32_t ImageOffsetOf(const void* object) {
  return port::ImageOffset(object);
}

}  // namespace kelvar
