// Vector kernels of the JPEG decoder for x86-64 hosts with AVX2 (host builds
// only: the tools and tests run them; the driver image does not carry them).
// They compute exactly what the portable kernels compute.
//
// Transform in 32-bit lanes. Each product of the transform is v * k >> 14
// with k <= 41990. Following every intermediate value of the row pass and
// then the column pass as a linear form of the 64 input coefficients (plus
// the rounding of each shift, at most one unit per product and per halving),
// the largest sum of absolute weights feeding a product belongs to the column
// pass's (x1 + x3 + x5 + x7) term before its multiplication by 11585: 10.57.
// So with every |coefficient| <= 17540 each product stays below 2^31 and the
// 32-bit products equal the 64-bit ones. The lanes take blocks whose
// coefficients are all below kVectorLimit = 2^13; valid 8-bit data stays
// near 2^10 (DC within 8 x 128 plus half a quantiser step, AC below that),
// and a block outside the limit takes the 64-bit transform instead. Outputs
// of such a block are below 6.98 x 2^13 + 27 < 2^16 in magnitude (largest
// output weight sum 6.98, rounding at most 27), which keeps the colour terms'
// products (largest factor 28190 + 5638 / 8) below 2^31 as well.
#include <immintrin.h>

#include "drivers/os_chooser/jpeg_decoder_internal.h"
#include "drivers/os_chooser/jpeg_kernels.h"

#define KELVAR_AVX2 __attribute__((target("avx2,bmi,bmi2")))
#define KELVAR_JPEG_STORE_TARGET KELVAR_AVX2
#include "drivers/os_chooser/jpeg_store_vector.h"

namespace os_chooser {
namespace {

constexpr int32_t kVectorLimit = 1 << 13;   // |coefficient| bound of the 32-bit transform
constexpr int32_t kNarrowOutput = 1 << 16;  // |sample| bound of the 32-bit colour terms

KELVAR_AVX2 inline __m256i MulK(__m256i v, int32_t k) {
  return _mm256_srai_epi32(_mm256_mullo_epi32(v, _mm256_set1_epi32(k)), 14);
}
KELVAR_AVX2 inline __m256i Add(__m256i a, __m256i b) {
  return _mm256_add_epi32(a, b);
}
KELVAR_AVX2 inline __m256i Sub(__m256i a, __m256i b) {
  return _mm256_sub_epi32(a, b);
}

// Idct8 on eight transforms at once: v[i] holds value i of each lane's one.
KELVAR_AVX2 inline void Idct8Lanes(__m256i* v) {
  __m256i x0 = MulK(v[0], kInvSqrt2);
  __m256i a = MulK(v[4], kInvSqrt2);
  __m256i g0 = Add(x0, a), g1 = Sub(x0, a);
  __m256i b = MulK(Add(v[2], v[6]), kInvSqrt2);
  __m256i h0 = MulK(Add(v[2], b), kHalfSec8[0]), h1 = MulK(Sub(v[2], b), kHalfSec8[1]);
  __m256i e0 = Add(g0, h0), e3 = Sub(g0, h0), e1 = Add(g1, h1), e2 = Sub(g1, h1);

  __m256i y0 = v[1], y1 = Add(v[1], v[3]), y2 = Add(v[3], v[5]), y3 = Add(v[5], v[7]);
  a = MulK(y2, kInvSqrt2);
  g0 = Add(y0, a);
  g1 = Sub(y0, a);
  b = MulK(Add(y1, y3), kInvSqrt2);
  h0 = MulK(Add(y1, b), kHalfSec8[0]);
  h1 = MulK(Sub(y1, b), kHalfSec8[1]);
  __m256i o0 = MulK(Add(g0, h0), kHalfSec16[0]), o3 = MulK(Sub(g0, h0), kHalfSec16[3]);
  __m256i o1 = MulK(Add(g1, h1), kHalfSec16[1]), o2 = MulK(Sub(g1, h1), kHalfSec16[2]);

  v[0] = _mm256_srai_epi32(Add(e0, o0), 1);
  v[7] = _mm256_srai_epi32(Sub(e0, o0), 1);
  v[1] = _mm256_srai_epi32(Add(e1, o1), 1);
  v[6] = _mm256_srai_epi32(Sub(e1, o1), 1);
  v[2] = _mm256_srai_epi32(Add(e2, o2), 1);
  v[5] = _mm256_srai_epi32(Sub(e2, o2), 1);
  v[3] = _mm256_srai_epi32(Add(e3, o3), 1);
  v[4] = _mm256_srai_epi32(Sub(e3, o3), 1);
}

// 8x8 transpose: lane j of v[i] moves to lane i of v[j].
KELVAR_AVX2 inline void Transpose8(__m256i* v) {
  __m256i t0 = _mm256_unpacklo_epi32(v[0], v[1]), t1 = _mm256_unpackhi_epi32(v[0], v[1]);
  __m256i t2 = _mm256_unpacklo_epi32(v[2], v[3]), t3 = _mm256_unpackhi_epi32(v[2], v[3]);
  __m256i t4 = _mm256_unpacklo_epi32(v[4], v[5]), t5 = _mm256_unpackhi_epi32(v[4], v[5]);
  __m256i t6 = _mm256_unpacklo_epi32(v[6], v[7]), t7 = _mm256_unpackhi_epi32(v[6], v[7]);
  __m256i u0 = _mm256_unpacklo_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t0, t2);
  __m256i u2 = _mm256_unpacklo_epi64(t1, t3), u3 = _mm256_unpackhi_epi64(t1, t3);
  __m256i u4 = _mm256_unpacklo_epi64(t4, t6), u5 = _mm256_unpackhi_epi64(t4, t6);
  __m256i u6 = _mm256_unpacklo_epi64(t5, t7), u7 = _mm256_unpackhi_epi64(t5, t7);
  v[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
  v[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
  v[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
  v[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
  v[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
  v[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
  v[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
  v[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

// 2-D transform of a transposed block (t[column * 8 + row]) into out[row],
// eight outputs each, no bias; clears the block. `acRows` is 0 for a block
// with only its DC value. False when an output may reach kNarrowOutput.
__attribute__((always_inline)) KELVAR_AVX2 inline bool InverseDctVector(int32_t* t, uint32_t acRows,
                                                                        __m256i* out) {
  if (acRows == 0) {
    int32_t v = DcOnlyValue(t[0]);
    t[0] = 0;
    for (int i = 0; i < 8; ++i)
      out[i] = _mm256_set1_epi32(v);
    return v > -kNarrowOutput && v < kNarrowOutput;
  }
  __m256i v[8];
  __m256i any = _mm256_setzero_si256();
  for (int i = 0; i < 8; ++i) {
    v[i] = _mm256_load_si256(reinterpret_cast<const __m256i*>(t + 8 * i));
    any = _mm256_or_si256(any, _mm256_abs_epi32(v[i]));
  }
  if (!_mm256_testz_si256(any, _mm256_set1_epi32(-kVectorLimit))) {
    // Outside the range of exact 32-bit products: the 64-bit transform.
    alignas(32) int32_t tmp[64], res[64];
    for (int r = 0; r < 8; ++r)
      Idct8(t + r, 8, tmp + r * 8, 1);
    for (int c = 0; c < 8; ++c)
      Idct8(tmp + c, 8, res + c, 8);
    for (int i = 0; i < 8; ++i) {
      out[i] = _mm256_load_si256(reinterpret_cast<const __m256i*>(res + 8 * i));
      _mm256_store_si256(reinterpret_cast<__m256i*>(t + 8 * i), _mm256_setzero_si256());
    }
    return false;
  }
  for (int i = 0; i < 8; ++i)
    _mm256_store_si256(reinterpret_cast<__m256i*>(t + 8 * i), _mm256_setzero_si256());
  Idct8Lanes(v);  // rows of the block, one per lane
  Transpose8(v);
  Idct8Lanes(v);  // columns, one per lane
  for (int i = 0; i < 8; ++i)
    out[i] = v[i];
  return true;
}

// Eight 32-bit values -> their low 16 bits (all the colour formulas use).
KELVAR_AVX2 inline __m128i Low16(__m256i v) {
  v = _mm256_srai_epi32(_mm256_slli_epi32(v, 16), 16);
  return _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

// Luminance rows (+128) into `lum`, rows `stride` values apart.
KELVAR_AVX2 inline void StoreLuma(const __m256i* rows, int16_t* lum, int stride) {
  __m256i bias = _mm256_set1_epi32(128);
  for (int i = 0; i < 8; ++i)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lum + i * stride), Low16(Add(rows[i], bias)));
}

// The three chrominance terms of 8x8 samples, low 16 bits.
KELVAR_AVX2 inline void ChromaTermsVector(const __m256i* cb, const __m256i* cr, bool narrow,
                                          int16_t* tr, int16_t* tg, int16_t* tb) {
  if (!narrow) {
    alignas(32) int32_t b[64], r[64];
    for (int i = 0; i < 8; ++i) {
      _mm256_store_si256(reinterpret_cast<__m256i*>(b + 8 * i), cb[i]);
      _mm256_store_si256(reinterpret_cast<__m256i*>(r + 8 * i), cr[i]);
    }
    for (int i = 0; i < 64; ++i) {
      tr[i] = static_cast<int16_t>(TermR(r[i]));
      tg[i] = static_cast<int16_t>(TermG(b[i], r[i]));
      tb[i] = static_cast<int16_t>(TermB(b[i]));
    }
    return;
  }
  for (int i = 0; i < 8; ++i) {
    __m256i r = _mm256_srai_epi32(_mm256_mullo_epi32(cr[i], _mm256_set1_epi32(23400)), 14);
    __m256i g = _mm256_srai_epi32(Add(_mm256_mullo_epi32(cb[i], _mm256_set1_epi32(-5638)),
                                      _mm256_mullo_epi32(cr[i], _mm256_set1_epi32(-11700))),
                                  14);
    __m256i b = _mm256_srai_epi32(
        Add(_mm256_srai_epi32(_mm256_mullo_epi32(cb[i], _mm256_set1_epi32(5638)), 3),
            _mm256_mullo_epi32(cb[i], _mm256_set1_epi32(28190))),
        14);
    _mm_store_si128(reinterpret_cast<__m128i*>(tr + 8 * i), Low16(r));
    _mm_store_si128(reinterpret_cast<__m128i*>(tg + 8 * i), Low16(g));
    _mm_store_si128(reinterpret_cast<__m128i*>(tb + 8 * i), Low16(b));
  }
}

}  // namespace

KELVAR_AVX2 uefi::Status JpegScanAvx2(const JpegDecoder* dec, const uint8_t* start,
                                      const uint8_t* end, uint32_t* out, uint64_t rowLength,
                                      uint64_t rows) {
  BitReader r{start, end, 0, 0, 0};
  alignas(32) int32_t block[64] = {};
  alignas(32) int16_t lum[256];  // the unit's luminance (low 16 bits), 8 or 16 a row
  alignas(16) int16_t tr[64], tg[64], tb[64];
  int32_t predictor[3] = {0, 0, 0};
  const HuffmanTable& lumDc = dec->huff[0];
  const HuffmanTable& chrDc = dec->huff[1];
  const HuffmanTable& lumAc = dec->huff[2];
  const HuffmanTable& chrAc = dec->huff[3];

  bool sub = dec->layout == kLayout420;
  int unit = sub ? 16 : 8;
  uint64_t across = (dec->width + unit - 1) / unit;
  uint64_t down = (dec->height + unit - 1) / unit;
  uint32_t ac;
  __m256i v[8], cb[8], cr[8];
  for (uint64_t uy = 0; uy < down; ++uy) {
    for (uint64_t ux = 0; ux < across; ++ux) {
      for (int b = 0; b < (sub ? 4 : 1); ++b) {
        if (!DecodeBlock<false>(r, lumDc, lumAc, dec->quant[0], kZigZagToTransposed, &predictor[0],
                                block, &ac))
          return kJpegCorrupt;
        InverseDctVector(block, ac, v);
        StoreLuma(v, lum + (b >> 1) * 8 * unit + (b & 1) * 8, unit);
      }
      if (!DecodeBlock<false>(r, chrDc, chrAc, dec->quant[1], kZigZagToTransposed, &predictor[1],
                              block, &ac))
        return kJpegCorrupt;
      bool narrow = InverseDctVector(block, ac, cb);
      if (!DecodeBlock<false>(r, chrDc, chrAc, dec->quant[1], kZigZagToTransposed, &predictor[2],
                              block, &ac))
        return kJpegCorrupt;
      narrow &= InverseDctVector(block, ac, cr);
      ChromaTermsVector(cb, cr, narrow, tr, tg, tb);
      uint64_t x = ux * unit, y = uy * unit;
      if (x + unit <= rowLength && y + unit <= rows)
        PutUnitVector(lum, sub, tr, tg, tb, out + y * rowLength + x, rowLength);
      else
        PutUnitClipped(lum, unit, sub ? 1 : 0, tr, tg, tb, out, rowLength, rows, x, y);
    }
  }
  return uefi::kSuccess;
}

}  // namespace os_chooser
