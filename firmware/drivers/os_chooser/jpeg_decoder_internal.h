// Pieces of the scan decoder that every kernel set shares: the bit reader,
// the block decoder, the 64-bit inverse DCT and the colour formulas.
//
// Everything here has internal linkage on purpose. Each kernel file includes
// it and is compiled with its own code generation (the SSE2 kernels with
// vector registers, the rest without), so each must keep its own copy: a
// shared inline function would let the linker pick the vector-register copy
// for code that runs before (or without) the check that allows them.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "drivers/os_chooser/jpeg_decoder.h"

namespace os_chooser {
namespace {

// ---------------------------------------------------------------------------
// Coded data

// Bits most significant first. 0xFF 0x00 stands for 0xFF; 0xFF and any other
// byte are both skipped. Past the end the reader supplies zero bits and counts
// them, so running off the data is seen without reading beyond it.
struct BitReader {
  const uint8_t* p;
  const uint8_t* end;
  uint64_t buffer;  // next bits, left-aligned
  int bits;         // valid bits in `buffer`
  int64_t padBits;  // zero bits supplied past the end (still in or taken from `buffer`)

  __attribute__((always_inline)) void Refill() {
    // Eight bytes at once when none of them is 0xFF (no stuffing or marker
    // to undo): as many whole bytes as the buffer has room for.
    if (end - p >= 8) {
      uint64_t w = 0;
      for (int i = 0; i < 8; ++i)
        w = w << 8 | p[i];
      uint64_t inv = ~w;
      if (((inv - 0x0101010101010101ull) & ~inv & 0x8080808080808080ull) == 0) {
        int n = (64 - bits) >> 3;
        buffer |= (w & (~0ull << (64 - 8 * n))) >> bits;
        bits += 8 * n;
        p += n;
        return;
      }
    }
    while (bits <= 56) {
      uint64_t byte;
      if (p >= end) {
        byte = 0;
        padBits += 8;
      } else {
        byte = *p++;
        if (byte == 0xFF) {
          if (p >= end) continue;  // a lone 0xFF at the very end: nothing follows
          uint8_t next = *p++;
          if (next != 0x00) continue;
        }
      }
      buffer |= byte << (56 - bits);
      bits += 8;
    }
  }
  // True when bits supplied past the end have been consumed.
  bool Overrun() const { return padBits > bits; }
  uint32_t Peek(int n) const { return static_cast<uint32_t>(buffer >> (64 - n)); }
  void Skip(int n) {
    buffer <<= n;
    bits -= n;
  }
};

// -1 when no code of up to 16 bits matches. Needs >= 16 bits in the reader.
inline int DecodeSymbol(BitReader& r, const HuffmanTable& t) {
  uint32_t look = r.Peek(kHuffLookupBits);
  int len = t.lookupLength[look];
  if (len != 0) {
    r.Skip(len);
    return t.lookupSymbol[look];
  }
  for (len = kHuffLookupBits + 1; len <= 16; ++len) {
    int32_t v = static_cast<int32_t>(r.Peek(len)) - t.firstCode[len];
    if (v >= 0 && v < t.count[len]) {
      r.Skip(len);
      return t.symbols[t.offset[len] + v];
    }
  }
  return -1;
}

// Reads s bits (s <= 16) and extends them to a signed value: values whose top
// bit is 0 are negative.
inline int32_t ReceiveExtend(BitReader& r, int s) {
  if (s == 0) return 0;
  int32_t v = static_cast<int32_t>(r.Peek(s));
  r.Skip(s);
  if (v < (1 << (s - 1))) v = v - (1 << s) + 1;
  return v;
}

// Largest value categories of 8-bit baseline data (DC difference, AC value).
constexpr int kMaxDcCategory = 11;
constexpr int kMaxAcSize = 10;
constexpr int64_t kDcLimit = 1 << 20;

// Decodes one block into `block`, each coefficient dequantised and stored at
// `order[zig-zag index]`; `block` must be all zero on entry. *acRows gets bit
// (position >> 3) for every non-zero AC coefficient, so it stays 0 for a
// block with only its DC value.
// Always inlined: the reader then stays in registers across the block. With
// kRowMask false *acRows only tells whether there is any AC coefficient.
//
// 16-bit blocks (Coef int16_t) are for the vector kernels: each value is
// stored in 16 bits, and *spread gets the OR of every value stored plus
// kSpreadBias, so (*spread & ~(2 * kSpreadBias - 1)) == 0 exactly when all of
// them lie in [-kSpreadBias, kSpreadBias) and were stored whole.
constexpr int32_t kSpreadBias = 1024;
template <bool kRowMask = true, typename Coef = int32_t>
__attribute__((always_inline)) inline bool DecodeBlock(BitReader& r, const HuffmanTable& dc,
                                                       const HuffmanTable& ac, const uint8_t* quant,
                                                       const uint8_t* order, int32_t* predictor,
                                                       Coef* block, uint32_t* acRows,
                                                       uint32_t* spread = nullptr) {
  constexpr bool kNarrow = sizeof(Coef) == 2;
  uint32_t spreadBits = 0;
  // A symbol and its value take at most 16 + 16 bits.
  if (r.bits < 32) r.Refill();
  int32_t diff;
  int32_t fast = dc.lookupFast[r.Peek(kHuffLookupBits)];
  if (fast != 0) {
    r.Skip(fast & 31);
    diff = fast >> 16;
  } else {
    int s = DecodeSymbol(r, dc);
    if (s < 0 || s > kMaxDcCategory) return false;
    diff = ReceiveExtend(r, s);
  }
  // The predictor wraps rather than overflows on hostile data; valid data
  // never comes near the limits.
  *predictor =
      static_cast<int32_t>(static_cast<uint32_t>(*predictor) + static_cast<uint32_t>(diff));
  // Valid data keeps |DC x quantiser| below 2^19; the bound keeps every sum of
  // the inverse DCT inside 32 bits whatever the data says.
  int64_t dcValue = static_cast<int64_t>(*predictor) * quant[0];
  int32_t dcStored = static_cast<int32_t>(dcValue < -kDcLimit  ? -kDcLimit
                                          : dcValue > kDcLimit ? kDcLimit
                                                               : dcValue);
  block[0] = static_cast<Coef>(dcStored);
  if constexpr (kNarrow) spreadBits = static_cast<uint32_t>(dcStored + kSpreadBias);
  uint32_t rowBits = 0;
  for (int k = 1; k < 64; ++k) {
    if (r.bits < 32) r.Refill();
    // Short code and value together: one lookup.
    fast = ac.lookupFast[r.Peek(kHuffLookupBits)];
    if (fast != 0) {
      r.Skip(fast & 31);
      if (fast & kFastEnd) break;
      k += (fast >> 8) & 15;
      if (k > 63) return false;
      int pos = order[k];
      int32_t v = (fast >> 16) * quant[k];
      block[pos] = static_cast<Coef>(v);
      if constexpr (kNarrow) spreadBits |= static_cast<uint32_t>(v + kSpreadBias);
      rowBits |= kRowMask ? 1u << (pos >> 3) : 1u;
      continue;
    }
    int sym = DecodeSymbol(r, ac);
    if (sym < 0) return false;
    if (sym == 0) break;
    k += sym >> 4;
    int size = sym & 15;
    if (k > 63 || size > kMaxAcSize) return false;
    int pos = order[k];
    int32_t v = ReceiveExtend(r, size) * quant[k];
    block[pos] = static_cast<Coef>(v);
    if constexpr (kNarrow) spreadBits |= static_cast<uint32_t>(v + kSpreadBias);
    rowBits |= kRowMask ? 1u << (pos >> 3) : 1u;
  }
  *acRows = rowBits;
  if constexpr (kNarrow) *spread = spreadBits;
  return !r.Overrun();
}

// ---------------------------------------------------------------------------
// Inverse DCT: the 8-point transform as a recursive split into even and odd
// halves (even: X[2k]; odd: X[2k-1] + X[2k+1]), the odd half's outputs scaled
// by 1/(2 cos((2i+1) pi / 2N)); at N = 2 the factor is 1/sqrt(2). Constants in
// 14-bit fixed point, every product shifted right by 14. The DC input is
// scaled by 1/sqrt(2) first (the C(0) of the transform) and the pass result
// is halved, which together give the 1/2 C(u) weights of the 2-D transform.

// Zig-zag position -> transposed position (column * 8 + row), so that the
// row pass runs down the lanes without a transpose.
constexpr uint8_t kZigZagToTransposed[64] = {
    0,  8,  1,  2,  9,  16, 24, 17, 10, 3,  4,  11, 18, 25, 32, 40, 33, 26, 19, 12, 5,  6,
    13, 20, 27, 34, 41, 48, 56, 49, 42, 35, 28, 21, 14, 7,  15, 22, 29, 36, 43, 50, 57, 58,
    51, 44, 37, 30, 23, 31, 38, 45, 52, 59, 60, 53, 46, 39, 47, 54, 61, 62, 55, 63};

constexpr int32_t kInvSqrt2 = 11585;
constexpr int32_t kHalfSec8[2] = {8867, 21407};                // 1/(2cos(k pi/8)), k = 1, 3
constexpr int32_t kHalfSec16[4] = {8352, 9852, 14745, 41990};  // 1/(2cos(k pi/16)), k = 1,3,5,7

inline int32_t Mul(int32_t v, int32_t k) {
  return static_cast<int32_t>((static_cast<int64_t>(v) * k) >> 14);
}

// One pass over 8 values, `stride` apart; results halved.
inline void Idct8(const int32_t* in, int stride, int32_t* out, int outStride) {
  int32_t x0 = Mul(in[0], kInvSqrt2), x1 = in[stride], x2 = in[2 * stride], x3 = in[3 * stride],
          x4 = in[4 * stride], x5 = in[5 * stride], x6 = in[6 * stride], x7 = in[7 * stride];
  // Even half: 4-point transform of x0, x2, x4, x6.
  int32_t e0, e1, e2, e3;
  {
    // 2-point of (x0, x4) and of (x2, x2 + x6).
    int32_t a = Mul(x4, kInvSqrt2);
    int32_t g0 = x0 + a, g1 = x0 - a;
    int32_t b = Mul(x2 + x6, kInvSqrt2);
    int32_t h0 = Mul(x2 + b, kHalfSec8[0]), h1 = Mul(x2 - b, kHalfSec8[1]);
    e0 = g0 + h0;
    e3 = g0 - h0;
    e1 = g1 + h1;
    e2 = g1 - h1;
  }
  // Odd half: 4-point transform of x1, x1 + x3, x3 + x5, x5 + x7.
  int32_t o0, o1, o2, o3;
  {
    int32_t y0 = x1, y1 = x1 + x3, y2 = x3 + x5, y3 = x5 + x7;
    int32_t a = Mul(y2, kInvSqrt2);
    int32_t g0 = y0 + a, g1 = y0 - a;
    int32_t b = Mul(y1 + y3, kInvSqrt2);
    int32_t h0 = Mul(y1 + b, kHalfSec8[0]), h1 = Mul(y1 - b, kHalfSec8[1]);
    o0 = Mul(g0 + h0, kHalfSec16[0]);
    o3 = Mul(g0 - h0, kHalfSec16[3]);
    o1 = Mul(g1 + h1, kHalfSec16[1]);
    o2 = Mul(g1 - h1, kHalfSec16[2]);
  }
  out[0] = (e0 + o0) >> 1;
  out[7 * outStride] = (e0 - o0) >> 1;
  out[1 * outStride] = (e1 + o1) >> 1;
  out[6 * outStride] = (e1 - o1) >> 1;
  out[2 * outStride] = (e2 + o2) >> 1;
  out[5 * outStride] = (e2 - o2) >> 1;
  out[3 * outStride] = (e3 + o3) >> 1;
  out[4 * outStride] = (e3 - o3) >> 1;
}

// The value every output of a block with only its DC coefficient takes
// (every product of a zero is zero).
inline int32_t DcOnlyValue(int32_t dc) {
  return Mul(Mul(dc, kInvSqrt2) >> 1, kInvSqrt2) >> 1;
}

// 2-D transform of `block` (natural order) into the 8x8 area at `out` (rows
// `outStride` apart), plus `bias` (128 for luminance); `block` is cleared for
// the next one. `rows` marks the rows of `block` that hold anything.
//
// Zero inputs shortcut exactly: every product of a zero is zero, so a row
// with only its first value gives eight copies of the scaled value, halved;
// an all-zero row gives zeros.
inline void InverseDct(int32_t* block, uint32_t rows, int32_t* out, int outStride, int32_t bias) {
  int32_t tmp[64];
  if (rows == 1) {
    // Only the first row: after the row pass every column holds one value.
    int32_t* r = block;
    if ((r[1] | r[2] | r[3] | r[4] | r[5] | r[6] | r[7]) == 0) {
      int32_t v = DcOnlyValue(r[0]) + bias;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
          out[y * outStride + x] = v;
      r[0] = 0;
      return;
    }
    Idct8(r, 1, tmp, 1);
    for (int x = 0; x < 8; ++x) {
      int32_t v = (Mul(tmp[x], kInvSqrt2) >> 1) + bias;
      for (int y = 0; y < 8; ++y)
        out[y * outStride + x] = v;
    }
    for (int i = 0; i < 8; ++i)
      r[i] = 0;
    return;
  }
  for (int row = 0; row < 8; ++row) {
    int32_t* r = block + row * 8;
    int32_t* t = tmp + row * 8;
    if ((rows & (1u << row)) == 0) {
      for (int i = 0; i < 8; ++i)
        t[i] = 0;
    } else if ((r[1] | r[2] | r[3] | r[4] | r[5] | r[6] | r[7]) == 0) {
      int32_t v = Mul(r[0], kInvSqrt2) >> 1;
      for (int i = 0; i < 8; ++i)
        t[i] = v;
    } else {
      Idct8(r, 1, t, 1);
    }
    for (int i = 0; i < 8; ++i)
      r[i] = 0;
  }
  int32_t col[64];
  for (int c = 0; c < 8; ++c)
    Idct8(tmp + c, 8, col + c, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      out[y * outStride + x] = col[y * 8 + x] + bias;
}

// ---------------------------------------------------------------------------
// Colour
//
//   R = (Y*16384 + Cr*23400) >> 14
//   G = (Y*16384 - Cb*5638 - Cr*11700) >> 14
//   B = (Y*16384 + (Cb*5638 >> 3) + Cb*28190) >> 14
// each taken as a 16-bit value, negative giving 0 and above 255 giving 255.
// Y*16384 is a multiple of 2^14, so each is Y plus the chrominance term
// shifted on its own; and as only the low 16 bits of the sum count, the terms
// are kept modulo 2^32 (or 2^16) once per chrominance sample.

inline int32_t TermR(int64_t cr) {
  return static_cast<int32_t>((cr * 23400) >> 14);
}
inline int32_t TermG(int64_t cb, int64_t cr) {
  return static_cast<int32_t>((-cb * 5638 - cr * 11700) >> 14);
}
inline int32_t TermB(int64_t cb) {
  return static_cast<int32_t>((((cb * 5638) >> 3) + cb * 28190) >> 14);
}

// The three chrominance terms of each of a unit's 8x8 samples.
struct ChromaTerms {
  uint32_t r[64], g[64], b[64];
};

inline void Terms(const int32_t* cb, const int32_t* cr, ChromaTerms* t) {
  for (int i = 0; i < 64; ++i) {
    t->r[i] = static_cast<uint32_t>(TermR(cr[i]));
    t->g[i] = static_cast<uint32_t>(TermG(cb[i], cr[i]));
    t->b[i] = static_cast<uint32_t>(TermB(cb[i]));
  }
}

inline uint32_t Channel(uint32_t y, uint32_t term) {
  int32_t v = static_cast<int16_t>(static_cast<uint16_t>(y + term));
  return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Writes a unit of `size` x `size` luminance values (rows `size` apart) with
// the chrominance terms of 8x8 samples, each covering 1 << shift pixels
// square, at (x, y) of the pixel buffer, clipped to it.
inline void PutUnit(const int32_t* lum, int size, const ChromaTerms& terms, int shift,
                    uint32_t* pixels, uint64_t rowLength, uint64_t rows, uint64_t x, uint64_t y) {
  if (x >= rowLength || y >= rows) return;
  uint64_t w = rowLength - x < static_cast<uint64_t>(size) ? rowLength - x : size;
  uint64_t h = rows - y < static_cast<uint64_t>(size) ? rows - y : size;
  uint32_t tr[16], tg[16], tb[16];
  for (uint64_t j = 0; j < h; ++j) {
    // The row's terms, one per pixel, so the loop below is plain arithmetic.
    int base = static_cast<int>(j >> shift) * 8;
    for (int i = 0; i < size; ++i) {
      tr[i] = terms.r[base + (i >> shift)];
      tg[i] = terms.g[base + (i >> shift)];
      tb[i] = terms.b[base + (i >> shift)];
    }
    uint32_t* out = pixels + (y + j) * rowLength + x;
    const int32_t* ly = lum + j * size;
    for (uint64_t i = 0; i < w; ++i) {
      uint32_t yy = static_cast<uint32_t>(ly[i]);
      out[i] = Channel(yy, tb[i]) | Channel(yy, tg[i]) << 8 | Channel(yy, tr[i]) << 16;
    }
  }
}

// One unit with the portable arithmetic: its blocks decoded from `r` (with
// `predictor`, the three DC predictors) and written at (x, y) of the pixel
// buffer, clipped to it. `block` must be all zero and is left so. False on
// corrupt data.
inline bool DecodeUnitPortable(BitReader& r, const JpegDecoder* dec, int32_t* predictor,
                               int32_t* block, uint32_t* out, uint64_t rowLength, uint64_t rows,
                               uint64_t x, uint64_t y) {
  int32_t lum[256];  // the unit's luminance, 8 or 16 values a row
  int32_t cb[64], cr[64];
  ChromaTerms terms;
  bool sub = dec->layout == kLayout420;
  int unit = sub ? 16 : 8;
  uint32_t ac;
  // Luminance blocks: upper left, upper right, lower left, lower right.
  for (int b = 0; b < (sub ? 4 : 1); ++b) {
    if (!DecodeBlock(r, dec->huff[0], dec->huff[2], dec->quant[0], kZigZagToNatural, &predictor[0],
                     block, &ac))
      return false;
    InverseDct(block, ac | 1, lum + (b >> 1) * 8 * unit + (b & 1) * 8, unit, 128);
  }
  if (!DecodeBlock(r, dec->huff[1], dec->huff[3], dec->quant[1], kZigZagToNatural, &predictor[1],
                   block, &ac))
    return false;
  InverseDct(block, ac | 1, cb, 8, 0);
  if (!DecodeBlock(r, dec->huff[1], dec->huff[3], dec->quant[1], kZigZagToNatural, &predictor[2],
                   block, &ac))
    return false;
  InverseDct(block, ac | 1, cr, 8, 0);
  Terms(cb, cr, &terms);
  PutUnit(lum, unit, terms, sub ? 1 : 0, out, rowLength, rows, x, y);
  return true;
}

}  // namespace
}  // namespace os_chooser
