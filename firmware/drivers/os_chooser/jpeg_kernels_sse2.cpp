// SSE2 kernels of the JPEG decoder: the inverse DCT, colour terms and pixel
// stores in 16-bit lanes, eight at a time. This is the one file of the driver
// compiled with vector registers; JpegDecodeScan calls it only when the
// caller chose these kernels, which the driver does only after checking that
// the processor has SSE2 and the firmware has it enabled (vector_state.h).
// They compute exactly what the portable kernels compute.
//
// 16-bit lanes. Following every intermediate value of the row pass and then
// the column pass as a linear form of the 64 input coefficients (plus the
// rounding of each shift, at most one unit per product and half a unit per
// halving), the largest sum of absolute weights of any value, sums and
// products alike, is 13.96, with at most 54 units of rounding; the outputs'
// is 6.98 with 28. So a block whose coefficients all lie in [-1024, 1023]
// keeps every value within 13.96 x 1024 + 54 < 14400, and its outputs within
// 7200. Valid 8-bit data stays within 1024 (no basis function of 8-bit
// samples weighs more) plus half a quantiser step; a unit with any
// coefficient outside the range is decoded again with the portable
// arithmetic.
//
// Each product v * k >> 14 is then one pmulhw of 2v and 2k, whose high half
// (4vk >> 16) is the same floor; a factor of 16384 or more is split into
// whole multiples of v and the rest. The colour terms' chrominance samples
// stay below 7200 too, so R's single product is formed the same way; the
// sums of two products of G and B are formed in 32 bits by pmaddwd before
// their shift, and every term fits 16 bits (largest factor
// (28190 + 5638 / 8) / 16384 = 1.76).
#include <emmintrin.h>

#include "drivers/os_chooser/jpeg_decoder_internal.h"
#include "drivers/os_chooser/jpeg_kernels.h"

#define KELVAR_JPEG_STORE_TARGET
#include "drivers/os_chooser/jpeg_store_vector.h"

namespace os_chooser {
namespace {

// v * k >> 14 in each lane, for |v| < 16384 and 0 < k < 65536:
// v * (16384 m + r) >> 14 = m v + (2v * 2r >> 16).
inline __m128i Mul16(__m128i v, int32_t k) {
  const int whole = k >> 14;
  const int16_t rest2 = static_cast<int16_t>(2 * (k & 16383));
  __m128i p = _mm_mulhi_epi16(_mm_add_epi16(v, v), _mm_set1_epi16(rest2));
  for (int i = 0; i < whole; ++i)
    p = _mm_add_epi16(p, v);
  return p;
}
inline __m128i Add(__m128i a, __m128i b) {
  return _mm_add_epi16(a, b);
}
inline __m128i Sub(__m128i a, __m128i b) {
  return _mm_sub_epi16(a, b);
}

// Idct8 on eight transforms at once: v[i] holds value i of each lane's one.
inline void Idct8Lanes(__m128i* v) {
  __m128i x0 = Mul16(v[0], kInvSqrt2);
  __m128i a = Mul16(v[4], kInvSqrt2);
  __m128i g0 = Add(x0, a), g1 = Sub(x0, a);
  __m128i b = Mul16(Add(v[2], v[6]), kInvSqrt2);
  __m128i h0 = Mul16(Add(v[2], b), kHalfSec8[0]), h1 = Mul16(Sub(v[2], b), kHalfSec8[1]);
  __m128i e0 = Add(g0, h0), e3 = Sub(g0, h0), e1 = Add(g1, h1), e2 = Sub(g1, h1);

  __m128i y0 = v[1], y1 = Add(v[1], v[3]), y2 = Add(v[3], v[5]), y3 = Add(v[5], v[7]);
  a = Mul16(y2, kInvSqrt2);
  g0 = Add(y0, a);
  g1 = Sub(y0, a);
  b = Mul16(Add(y1, y3), kInvSqrt2);
  h0 = Mul16(Add(y1, b), kHalfSec8[0]);
  h1 = Mul16(Sub(y1, b), kHalfSec8[1]);
  __m128i o0 = Mul16(Add(g0, h0), kHalfSec16[0]), o3 = Mul16(Sub(g0, h0), kHalfSec16[3]);
  __m128i o1 = Mul16(Add(g1, h1), kHalfSec16[1]), o2 = Mul16(Sub(g1, h1), kHalfSec16[2]);

  v[0] = _mm_srai_epi16(Add(e0, o0), 1);
  v[7] = _mm_srai_epi16(Sub(e0, o0), 1);
  v[1] = _mm_srai_epi16(Add(e1, o1), 1);
  v[6] = _mm_srai_epi16(Sub(e1, o1), 1);
  v[2] = _mm_srai_epi16(Add(e2, o2), 1);
  v[5] = _mm_srai_epi16(Sub(e2, o2), 1);
  v[3] = _mm_srai_epi16(Add(e3, o3), 1);
  v[4] = _mm_srai_epi16(Sub(e3, o3), 1);
}

// 8x8 transpose of 16-bit lanes: lane j of v[i] moves to lane i of v[j].
inline void Transpose8(__m128i* v) {
  __m128i a0 = _mm_unpacklo_epi16(v[0], v[1]), a1 = _mm_unpackhi_epi16(v[0], v[1]);
  __m128i a2 = _mm_unpacklo_epi16(v[2], v[3]), a3 = _mm_unpackhi_epi16(v[2], v[3]);
  __m128i a4 = _mm_unpacklo_epi16(v[4], v[5]), a5 = _mm_unpackhi_epi16(v[4], v[5]);
  __m128i a6 = _mm_unpacklo_epi16(v[6], v[7]), a7 = _mm_unpackhi_epi16(v[6], v[7]);
  __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
  __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
  __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
  __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
  v[0] = _mm_unpacklo_epi64(b0, b4);
  v[1] = _mm_unpackhi_epi64(b0, b4);
  v[2] = _mm_unpacklo_epi64(b1, b5);
  v[3] = _mm_unpackhi_epi64(b1, b5);
  v[4] = _mm_unpacklo_epi64(b2, b6);
  v[5] = _mm_unpackhi_epi64(b2, b6);
  v[6] = _mm_unpacklo_epi64(b3, b7);
  v[7] = _mm_unpackhi_epi64(b3, b7);
}

// The 2-D transform of a block decoded in 16 bits, transposed
// (t[column * 8 + row]), into out[row], eight 16-bit outputs each, no bias.
// Clears the block.
__attribute__((always_inline)) inline void InverseDct16(int16_t* t, uint32_t acRows, __m128i* out) {
  if (acRows == 0) {
    __m128i dc = _mm_set1_epi16(static_cast<int16_t>(DcOnlyValue(t[0])));
    t[0] = 0;
    for (int i = 0; i < 8; ++i)
      out[i] = dc;
    return;
  }
  // v[column] holds that column's coefficient of each row.
  __m128i v[8];
  __m128i zero = _mm_setzero_si128();
  for (int i = 0; i < 8; ++i) {
    auto* p = reinterpret_cast<__m128i*>(t + 8 * i);
    v[i] = _mm_load_si128(p);
    _mm_store_si128(p, zero);
  }
  Idct8Lanes(v);  // rows of the block, one per lane
  Transpose8(v);
  Idct8Lanes(v);  // columns, one per lane
  for (int i = 0; i < 8; ++i)
    out[i] = v[i];
}

// The three chrominance terms of one row of eight samples (low 16 bits).
__attribute__((always_inline)) inline void TermsRow(__m128i cb, __m128i cr, int16_t* tr,
                                                    int16_t* tg, int16_t* tb) {
  _mm_store_si128(reinterpret_cast<__m128i*>(tr), Mul16(cr, 23400));
  // -Cb * 5638 - Cr * 11700 in 32 bits, then shifted.
  __m128i kg = _mm_set1_epi32(static_cast<int32_t>(
      static_cast<uint16_t>(-5638) | static_cast<uint32_t>(static_cast<uint16_t>(-11700)) << 16));
  __m128i g0 = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(cb, cr), kg), 14);
  __m128i g1 = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(cb, cr), kg), 14);
  _mm_store_si128(reinterpret_cast<__m128i*>(tg), _mm_packs_epi32(g0, g1));
  // (Cb * 5638 >> 3) + Cb * 28190 in 32 bits, then shifted.
  __m128i zero = _mm_setzero_si128();
  __m128i c0 = _mm_unpacklo_epi16(cb, zero), c1 = _mm_unpackhi_epi16(cb, zero);
  __m128i k1 = _mm_set1_epi32(5638), k2 = _mm_set1_epi32(28190);
  __m128i b0 = _mm_srai_epi32(
      _mm_add_epi32(_mm_srai_epi32(_mm_madd_epi16(c0, k1), 3), _mm_madd_epi16(c0, k2)), 14);
  __m128i b1 = _mm_srai_epi32(
      _mm_add_epi32(_mm_srai_epi32(_mm_madd_epi16(c1, k1), 3), _mm_madd_epi16(c1, k2)), 14);
  _mm_store_si128(reinterpret_cast<__m128i*>(tb), _mm_packs_epi32(b0, b1));
}

}  // namespace

uefi::Status JpegScanSse2(const JpegDecoder* dec, const uint8_t* start, const uint8_t* end,
                          uint32_t* out, uint64_t rowLength, uint64_t rows) {
  BitReader r{start, end, 0, 0, 0};
  alignas(16) int16_t blocks[6][64] = {};  // the unit's blocks, transposed
  alignas(16) int32_t wide[64] = {};       // a block of a unit outside the 16-bit range
  alignas(16) int16_t lum[256];            // the unit's luminance, 8 or 16 a row
  alignas(16) int16_t tr[64], tg[64], tb[64];
  int32_t predictor[3] = {0, 0, 0};
  const HuffmanTable& lumDc = dec->huff[0];
  const HuffmanTable& chrDc = dec->huff[1];
  const HuffmanTable& lumAc = dec->huff[2];
  const HuffmanTable& chrAc = dec->huff[3];

  bool sub = dec->layout == kLayout420;
  int unit = sub ? 16 : 8;
  int lumaBlocks = sub ? 4 : 1;
  uint64_t across = (dec->width + unit - 1) / unit;
  uint64_t down = (dec->height + unit - 1) / unit;
  uint32_t ac[6];
  __m128i rowsOut[8], cb[8], cr[8];
  const __m128i bias = _mm_set1_epi16(128);
  for (uint64_t uy = 0; uy < down; ++uy) {
    for (uint64_t ux = 0; ux < across; ++ux) {
      uint64_t x = ux * unit, y = uy * unit;
      // Where the unit starts, should it have to be decoded again.
      BitReader unitStart = r;
      int32_t predictorStart[3] = {predictor[0], predictor[1], predictor[2]};
      uint32_t spread = 0;
      for (int b = 0; b < lumaBlocks + 2; ++b) {
        bool luma = b < lumaBlocks;
        uint32_t blockSpread;
        if (!DecodeBlock<false>(r, luma ? lumDc : chrDc, luma ? lumAc : chrAc,
                                dec->quant[luma ? 0 : 1], kZigZagToTransposed,
                                &predictor[luma ? 0 : b - lumaBlocks + 1], blocks[b], &ac[b],
                                &blockSpread))
          return kJpegCorrupt;
        spread |= blockSpread;
      }
      if ((spread & ~static_cast<uint32_t>(2 * kSpreadBias - 1)) != 0) {
        // A coefficient outside [-2048, 2047]: the unit again, with the
        // portable arithmetic (32-bit coefficients, 64-bit products).
        for (int b = 0; b < lumaBlocks + 2; ++b)
          for (int i = 0; i < 64; ++i)
            blocks[b][i] = 0;
        r = unitStart;
        for (int c = 0; c < 3; ++c)
          predictor[c] = predictorStart[c];
        if (!DecodeUnitPortable(r, dec, predictor, wide, out, rowLength, rows, x, y))
          return kJpegCorrupt;
        continue;
      }
      for (int b = 0; b < lumaBlocks; ++b) {
        InverseDct16(blocks[b], ac[b], rowsOut);
        int16_t* at = lum + (b >> 1) * 8 * unit + (b & 1) * 8;
        for (int i = 0; i < 8; ++i)
          _mm_storeu_si128(reinterpret_cast<__m128i*>(at + i * unit), Add(rowsOut[i], bias));
      }
      if ((ac[lumaBlocks] | ac[lumaBlocks + 1]) == 0) {
        // Flat chrominance (both blocks DC only, common in smooth areas):
        // one sample each, so one set of terms.
        int32_t b = DcOnlyValue(blocks[lumaBlocks][0]), c = DcOnlyValue(blocks[lumaBlocks + 1][0]);
        blocks[lumaBlocks][0] = blocks[lumaBlocks + 1][0] = 0;
        __m128i r = _mm_set1_epi16(static_cast<int16_t>(TermR(c)));
        __m128i g = _mm_set1_epi16(static_cast<int16_t>(TermG(b, c)));
        __m128i bl = _mm_set1_epi16(static_cast<int16_t>(TermB(b)));
        for (int i = 0; i < 8; ++i) {
          _mm_store_si128(reinterpret_cast<__m128i*>(tr + 8 * i), r);
          _mm_store_si128(reinterpret_cast<__m128i*>(tg + 8 * i), g);
          _mm_store_si128(reinterpret_cast<__m128i*>(tb + 8 * i), bl);
        }
      } else {
        InverseDct16(blocks[lumaBlocks], ac[lumaBlocks], cb);
        InverseDct16(blocks[lumaBlocks + 1], ac[lumaBlocks + 1], cr);
        for (int i = 0; i < 8; ++i)
          TermsRow(cb[i], cr[i], tr + 8 * i, tg + 8 * i, tb + 8 * i);
      }
      if (x + unit <= rowLength && y + unit <= rows)
        PutUnitVector(lum, sub, tr, tg, tb, out + y * rowLength + x, rowLength);
      else
        PutUnitClipped(lum, unit, sub ? 1 : 0, tr, tg, tb, out, rowLength, rows, x, y);
    }
  }
  return uefi::kSuccess;
}

}  // namespace os_chooser
