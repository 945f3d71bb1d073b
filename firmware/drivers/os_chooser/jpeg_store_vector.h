// Storing a decoded unit from 16-bit luminance and chrominance terms, shared
// by the vector kernel files. Each includes this with
// KELVAR_JPEG_STORE_TARGET set to the target of its own functions, and gets
// its own copy (internal linkage) compiled for the vector registers it uses.
#pragma once

#include <emmintrin.h>
#include <stddef.h>
#include <stdint.h>

#ifndef KELVAR_JPEG_STORE_TARGET
#error "define KELVAR_JPEG_STORE_TARGET before including this file"
#endif

namespace os_chooser {
namespace {

// 16 pixels from 16-bit blue, green and red sums: each clamped to 0..255
// (packus does exactly that to a signed 16-bit value), reserved byte 0.
KELVAR_JPEG_STORE_TARGET inline void Store16(uint32_t* out, __m128i b0, __m128i b1, __m128i g0,
                                             __m128i g1, __m128i r0, __m128i r1) {
  __m128i b = _mm_packus_epi16(b0, b1), g = _mm_packus_epi16(g0, g1), r = _mm_packus_epi16(r0, r1),
          zero = _mm_setzero_si128();
  __m128i bgLo = _mm_unpacklo_epi8(b, g), bgHi = _mm_unpackhi_epi8(b, g);
  __m128i rLo = _mm_unpacklo_epi8(r, zero), rHi = _mm_unpackhi_epi8(r, zero);
  auto* o = reinterpret_cast<__m128i*>(out);
  _mm_storeu_si128(o, _mm_unpacklo_epi16(bgLo, rLo));
  _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(bgLo, rLo));
  _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(bgHi, rHi));
  _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(bgHi, rHi));
}

// A whole unit inside the buffer: 16x16 pixels with 2x2 chrominance (sub) or
// 8x8 with 1x1, rows `rowLength` apart.
KELVAR_JPEG_STORE_TARGET inline void PutUnitVector(const int16_t* lum, bool sub, const int16_t* tr,
                                                   const int16_t* tg, const int16_t* tb,
                                                   uint32_t* out, uint64_t rowLength) {
  if (sub) {
    for (int y = 0; y < 16; ++y, out += rowLength) {
      __m128i y0 = _mm_load_si128(reinterpret_cast<const __m128i*>(lum + 16 * y));
      __m128i y1 = _mm_load_si128(reinterpret_cast<const __m128i*>(lum + 16 * y + 8));
      int c = (y >> 1) * 8;
      __m128i r = _mm_load_si128(reinterpret_cast<const __m128i*>(tr + c));
      __m128i g = _mm_load_si128(reinterpret_cast<const __m128i*>(tg + c));
      __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(tb + c));
      Store16(
          out, _mm_add_epi16(y0, _mm_unpacklo_epi16(b, b)),
          _mm_add_epi16(y1, _mm_unpackhi_epi16(b, b)), _mm_add_epi16(y0, _mm_unpacklo_epi16(g, g)),
          _mm_add_epi16(y1, _mm_unpackhi_epi16(g, g)), _mm_add_epi16(y0, _mm_unpacklo_epi16(r, r)),
          _mm_add_epi16(y1, _mm_unpackhi_epi16(r, r)));
    }
    return;
  }
  // 4:4:4: rows of 8.
  __m128i zero = _mm_setzero_si128();
  for (int y = 0; y < 8; ++y, out += rowLength) {
    __m128i yy = _mm_load_si128(reinterpret_cast<const __m128i*>(lum + 8 * y));
    auto channel = [&](const int16_t* t) {
      __m128i v = _mm_add_epi16(yy, _mm_load_si128(reinterpret_cast<const __m128i*>(t + 8 * y)));
      return _mm_packus_epi16(v, v);
    };
    __m128i bg = _mm_unpacklo_epi8(channel(tb), channel(tg));
    __m128i r0 = _mm_unpacklo_epi8(channel(tr), zero);
    auto* o = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(o, _mm_unpacklo_epi16(bg, r0));
    _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(bg, r0));
  }
}

inline uint32_t Channel16(int16_t y, int16_t term) {
  int32_t v = static_cast<int16_t>(static_cast<uint16_t>(y + term));
  return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// A unit that reaches past the buffer: pixel by pixel, clipped.
inline void PutUnitClipped(const int16_t* lum, int size, int shift, const int16_t* tr,
                           const int16_t* tg, const int16_t* tb, uint32_t* pixels,
                           uint64_t rowLength, uint64_t rows, uint64_t x, uint64_t y) {
  if (x >= rowLength || y >= rows) return;
  uint64_t w = rowLength - x < static_cast<uint64_t>(size) ? rowLength - x : size;
  uint64_t h = rows - y < static_cast<uint64_t>(size) ? rows - y : size;
  for (uint64_t j = 0; j < h; ++j) {
    uint32_t* out = pixels + (y + j) * rowLength + x;
    for (uint64_t i = 0; i < w; ++i) {
      int16_t yy = lum[j * size + i];
      size_t c = (j >> shift) * 8 + (i >> shift);
      out[i] = Channel16(yy, tb[c]) | Channel16(yy, tg[c]) << 8 | Channel16(yy, tr[c]) << 16;
    }
  }
}

}  // namespace
}  // namespace os_chooser
