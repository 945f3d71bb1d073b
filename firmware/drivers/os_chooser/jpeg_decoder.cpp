#include "drivers/os_chooser/jpeg_decoder.h"

#include "drivers/common/memory.h"

// Host builds for x86-64 also carry vector kernels (jpeg_decoder_avx2.inc),
// chosen at run time when the processor has AVX2. The firmware is built
// without vector registers and compiles only the portable kernels.
#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
#define KELVAR_JPEG_AVX2 1
#endif

namespace os_chooser {

const uint8_t kZigZagToNatural[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

namespace {

// ---------------------------------------------------------------------------
// Header pass

uint16_t Be16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// Builds the decoding structures of one table from its 16 counts and symbols.
// Codes are assigned in the canonical order: counted up within a length and
// doubled when the length grows. A table with more codes than a length can
// hold leaves the excess (and every longer code) unmatchable, as a search of
// the code list would.
void BuildHuffman(HuffmanTable* t, const uint8_t* counts, const uint8_t* symbols, bool dc) {
  drivers::FillMem(t, 0, sizeof(*t));
  int32_t code = 0;
  int32_t index = 0;
  for (int len = 1; len <= 16; ++len) {
    int32_t n = counts[len - 1];
    t->firstCode[len] = code;
    t->count[len] = n;
    t->offset[len] = index;
    for (int32_t i = 0; i < n; ++i)
      t->symbols[index + i] = symbols[index + i];
    if (len <= kHuffLookupBits) {
      int32_t limit = 1 << len;
      int shift = kHuffLookupBits - len;
      for (int32_t i = 0; i < n && code + i < limit; ++i) {
        int32_t base = (code + i) << shift;
        uint8_t sym = symbols[index + i];
        for (int32_t j = 0; j < (1 << shift); ++j) {
          t->lookupLength[base + j] = static_cast<uint8_t>(len);
          t->lookupSymbol[base + j] = sym;
        }
        // Code and value in one lookup where both fit. Symbols a block
        // decoder refuses (a DC category beyond 11) stay on the slow path.
        int run = dc ? 0 : sym >> 4, size = dc ? sym : sym & 15;
        if (size > 11 || len + size > kHuffLookupBits) continue;
        int32_t head = run << 8 | (!dc && sym == 0 ? kFastEnd : 0) | (len + size);
        int rest = shift - size;  // bits after the value
        for (int32_t bits = 0; bits < (1 << size); ++bits) {
          int32_t v = bits;
          if (size > 0 && v < (1 << (size - 1))) v = v - (1 << size) + 1;
          int32_t entry = static_cast<int32_t>(static_cast<uint32_t>(v) << 16) | head;
          int32_t* at = t->lookupFast + base + (bits << rest);
          for (int32_t j = 0; j < (1 << rest); ++j)
            at[j] = entry;
        }
      }
    }
    index += n;
    code = (code + n) << 1;
  }
}

struct Segment {
  size_t start;  // offset of the table data (after marker and length)
  size_t end;    // one past the last byte of the segment
};

}  // namespace

uefi::Status JpegReadHeader(JpegDecoder* dec, const uint8_t* data, size_t size) {
  // Everything but the Huffman tables, which are built or cleared below.
  drivers::FillMem(dec, 0, offsetof(JpegDecoder, huff));
  drivers::FillMem(&dec->portableOnly, 0, sizeof(*dec) - offsetof(JpegDecoder, portableOnly));
  bool built[4] = {false, false, false, false};
  Segment quantSeg[2], huffSeg[4];
  int quantSegs = 0, huffSegs = 0;
  bool frameSeen = false, jfifSeen = false, scanSeen = false;
  size_t frame = 0;

  // Every 0xFF byte and the byte after it, across the whole file.
  for (size_t i = 0; i + 1 < size; ++i) {
    // Eight bytes at a time past stretches without 0xFF.
    while (i + 10 <= size) {
      uint64_t w = 0;
      for (int k = 0; k < 8; ++k)
        w = w << 8 | data[i + k];
      uint64_t inv = ~w;
      if (((inv - 0x0101010101010101ull) & ~inv & 0x8080808080808080ull) != 0) break;
      i += 8;
    }
    if (data[i] != 0xFF) continue;
    uint8_t marker = data[i + 1];
    if (marker == 0xD9) break;
    if (marker == 0xDD) return uefi::kUnsupported;
    if (marker != 0xC0 && marker != 0xC4 && marker != 0xDB && marker != 0xDA && marker != 0xE0)
      continue;
    // A segment with a length: the length must fit and stay inside the file.
    if (i + 4 > size) return uefi::kUnsupported;
    size_t length = Be16(data + i + 2);
    if (length < 2 || i + 2 + length > size) return uefi::kUnsupported;
    size_t end = i + 2 + length;
    switch (marker) {
      case 0xC0:
        frameSeen = true;
        frame = i;
        if (length < 17) return uefi::kUnsupported;  // fewer than three components
        break;
      case 0xC4:
        if (huffSegs < 4) huffSeg[huffSegs] = {i + 4, end};
        ++huffSegs;
        break;
      case 0xDB:
        if (quantSegs < 2) quantSeg[quantSegs] = {i + 4, end};
        ++quantSegs;
        break;
      case 0xDA:
        if (!scanSeen) {
          scanSeen = true;
          dec->scanStart = i + 14;
          if (dec->scanStart > size) return uefi::kUnsupported;
        }
        break;
      case 0xE0:
        if (length >= 7 && data[i + 4] == 'J' && data[i + 5] == 'F' && data[i + 6] == 'I' &&
            data[i + 7] == 'F' && data[i + 8] == 0)
          jfifSeen = true;
        break;
    }
  }
  if (!frameSeen || !jfifSeen || !scanSeen) return uefi::kUnsupported;

  // The tables: one segment may carry all of its kind.
  size_t quantTable[2];
  size_t quantEnd[2];
  if (quantSegs == 1) {
    quantTable[0] = quantSeg[0].start;
    quantTable[1] = quantSeg[0].start + 65;
    quantEnd[0] = quantEnd[1] = quantSeg[0].end;
  } else if (quantSegs == 2) {
    for (int k = 0; k < 2; ++k) {
      quantTable[k] = quantSeg[k].start;
      quantEnd[k] = quantSeg[k].end;
    }
  } else {
    return uefi::kUnsupported;
  }
  size_t huffTable[4];
  size_t huffEnd[4];
  if (huffSegs == 1) {
    size_t p = huffSeg[0].start;
    for (int k = 0; k < 4; ++k) {
      if (p + 17 > huffSeg[0].end) return uefi::kUnsupported;
      huffTable[k] = p;
      huffEnd[k] = huffSeg[0].end;
      size_t sum = 0;
      for (int j = 0; j < 16; ++j)
        sum += data[p + 1 + j];
      p += 17 + sum;
    }
  } else if (huffSegs == 4) {
    for (int k = 0; k < 4; ++k) {
      huffTable[k] = huffSeg[k].start;
      huffEnd[k] = huffSeg[k].end;
    }
  } else {
    return uefi::kUnsupported;
  }

  for (int k = 0; k < 2; ++k) {
    size_t p = quantTable[k];
    if (p + 65 > quantEnd[k]) return uefi::kUnsupported;
    uint8_t id = data[p];
    if (id <= 1) drivers::CopyMem(dec->quant[id], data + p + 1, 64);
  }
  for (int k = 0; k < 4; ++k) {
    size_t p = huffTable[k];
    if (p + 17 > huffEnd[k]) return uefi::kUnsupported;
    size_t sum = 0;
    for (int j = 0; j < 16; ++j)
      sum += data[p + 1 + j];
    if (sum > 256 || p + 17 + sum > huffEnd[k]) return uefi::kUnsupported;
    int slot;
    switch (data[p]) {
      case 0x00:
        slot = 0;
        break;
      case 0x01:
        slot = 1;
        break;
      case 0x10:
        slot = 2;
        break;
      case 0x11:
        slot = 3;
        break;
      default:
        slot = -1;
        break;
    }
    if (slot >= 0) {
      BuildHuffman(&dec->huff[slot], data + p + 1, data + p + 17, slot < 2);
      built[slot] = true;
    }
  }
  // A table the file does not give has no codes.
  for (int k = 0; k < 4; ++k) {
    if (!built[k]) drivers::FillMem(&dec->huff[k], 0, sizeof(dec->huff[k]));
  }

  dec->height = Be16(data + frame + 5);
  dec->width = Be16(data + frame + 7);
  if (dec->width == 0 || dec->height == 0) return uefi::kUnsupported;
  uint8_t s1 = data[frame + 11], s2 = data[frame + 14], s3 = data[frame + 17];
  if (s2 != 0x11 || s3 != 0x11) {
    dec->layout = kLayoutOther;
  } else if (s1 == 0x11) {
    dec->layout = kLayout444;
  } else if (s1 == 0x22) {
    dec->layout = kLayout420;
  } else {
    dec->layout = kLayoutOther;
  }
  return uefi::kSuccess;
}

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

  void Refill() {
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
template <bool kRowMask = true>
__attribute__((always_inline)) inline bool DecodeBlock(BitReader& r, const HuffmanTable& dc,
                                                       const HuffmanTable& ac, const uint8_t* quant,
                                                       const uint8_t* order, int32_t* predictor,
                                                       int32_t* block, uint32_t* acRows) {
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
  block[0] = static_cast<int32_t>(dcValue < -kDcLimit  ? -kDcLimit
                                  : dcValue > kDcLimit ? kDcLimit
                                                       : dcValue);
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
      block[pos] = (fast >> 16) * quant[k];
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
    block[pos] = ReceiveExtend(r, size) * quant[k];
    rowBits |= kRowMask ? 1u << (pos >> 3) : 1u;
  }
  *acRows = rowBits;
  return !r.Overrun();
}

// ---------------------------------------------------------------------------
// Inverse DCT: the 8-point transform as a recursive split into even and odd
// halves (even: X[2k]; odd: X[2k-1] + X[2k+1]), the odd half's outputs scaled
// by 1/(2 cos((2i+1) pi / 2N)); at N = 2 the factor is 1/sqrt(2). Constants in
// 14-bit fixed point, every product shifted right by 14. The DC input is
// scaled by 1/sqrt(2) first (the C(0) of the transform) and the pass result
// is halved, which together give the 1/2 C(u) weights of the 2-D transform.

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
void InverseDct(int32_t* block, uint32_t rows, int32_t* out, int outStride, int32_t bias) {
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
void PutUnit(const int32_t* lum, int size, const ChromaTerms& terms, int shift, uint32_t* pixels,
             uint64_t rowLength, uint64_t rows, uint64_t x, uint64_t y) {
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

// The portable decoder: plain C++ for the firmware (which runs without
// vector registers) and for hosts without AVX2.
uefi::Status DecodeScanPortable(JpegDecoder* dec, BitReader r, uint32_t* out, uint64_t rowLength,
                                uint64_t rows) {
  int32_t block[64] = {};
  int32_t lum[256];  // the unit's luminance, 8 or 16 values a row
  int32_t cb[64], cr[64];
  ChromaTerms terms;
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
  for (uint64_t uy = 0; uy < down; ++uy) {
    for (uint64_t ux = 0; ux < across; ++ux) {
      // Luminance blocks: upper left, upper right, lower left, lower right.
      for (int b = 0; b < (sub ? 4 : 1); ++b) {
        if (!DecodeBlock(r, lumDc, lumAc, dec->quant[0], kZigZagToNatural, &predictor[0], block,
                         &ac))
          return kJpegCorrupt;
        InverseDct(block, ac | 1, lum + (b >> 1) * 8 * unit + (b & 1) * 8, unit, 128);
      }
      if (!DecodeBlock(r, chrDc, chrAc, dec->quant[1], kZigZagToNatural, &predictor[1], block, &ac))
        return kJpegCorrupt;
      InverseDct(block, ac | 1, cb, 8, 0);
      if (!DecodeBlock(r, chrDc, chrAc, dec->quant[1], kZigZagToNatural, &predictor[2], block, &ac))
        return kJpegCorrupt;
      InverseDct(block, ac | 1, cr, 8, 0);
      Terms(cb, cr, &terms);
      PutUnit(lum, unit, terms, sub ? 1 : 0, out, rowLength, rows, ux * unit, uy * unit);
    }
  }
  return uefi::kSuccess;
}

}  // namespace

#include "drivers/os_chooser/jpeg_decoder_avx2.inc"

uefi::Status JpegDecodeScan(JpegDecoder* dec, const uint8_t* data, size_t size,
                            uefi::BltPixel* pixels, uint64_t rowLength, uint64_t rows) {
  if (dec->layout == kLayoutOther) return uefi::kSuccess;
  if (dec->scanStart > size) return kJpegCorrupt;
  BitReader r{data + dec->scanStart, data + size, 0, 0, 0};
  auto* out = reinterpret_cast<uint32_t*>(pixels);
#if KELVAR_JPEG_AVX2
  if (!dec->portableOnly && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2"))
    return DecodeScanAvx2(dec, r, out, rowLength, rows);
#endif
  return DecodeScanPortable(dec, r, out, rowLength, rows);
}

}  // namespace os_chooser
