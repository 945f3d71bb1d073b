/*
 * Decodes a baseline JPEG into 0x00RRGGBB pixels in two phases: a walk over the marker segments
 * collects the quantisation tables, the Huffman code lists and the frame geometry, then the
 * entropy-coded scan is read bit by bit. For each unit the luminance blocks come first, then Cb,
 * then Cr, each Huffman-decoded against a running DC predictor for its component and dequantised
 * in zigzag order. Each block then goes through InversePass over its rows and then its columns,
 * and every pixel is colour-converted with 14-bit fixed-point factors. A missing code, a run past
 * 63 or reading beyond the data makes the result nullopt.
 */
#include "jpeg_reference.h"

#include <array>
#include <map>

namespace reference {
namespace {

// The product is formed in 64 bits so large coefficients cannot overflow before the shift; e.g.
// Mul(100, 8192) = 819200 >> 14 = 50.
int32_t Mul(int32_t v, int32_t k) {
  return static_cast<int32_t>((int64_t{v} * k) >> 14);
}

// Only n of 2, 4 and 8 have entries, so at() throws for any other size; i must be below n / 2.
int32_t Factor(size_t n, size_t i) {
  static const std::map<size_t, std::vector<int32_t>> kFactors = {
      {2, {11585}}, {4, {8867, 21407}}, {8, {8352, 9852, 14745, 41990}}};
  return kFactors.at(n)[i];
}

// Even inputs recurse as they are; odd input i is the sum of its two neighbours v[2i-1] + v[2i+1],
// except the first, which is v[1] alone. The butterfly then writes even ± the scaled odd term to
// outputs i and n-1-i; for n = 2 that gives v0 + Mul(v1, 11585) and v0 - Mul(v1, 11585).
void Lee(std::vector<int32_t>& v) {
  size_t n = v.size();
  if (n == 1) return;
  std::vector<int32_t> even(n / 2), odd(n / 2);
  for (size_t i = 0; i < n / 2; ++i) {
    even[i] = v[2 * i];
    odd[i] = i == 0 ? v[1] : v[2 * i - 1] + v[2 * i + 1];
  }
  Lee(even);
  Lee(odd);
  for (size_t i = 0; i < n / 2; ++i) {
    int32_t h = Mul(odd[i], Factor(n, i));
    v[i] = even[i] + h;
    v[n - 1 - i] = even[i] - h;
  }
}

struct Code {
  int length;
  uint32_t code;
  uint8_t symbol;
};

// Reads scan bits most significant first; bit == 8 means a new byte is needed. 0xFF 0x00 yields a
// 0xFF data byte, 0xFF followed by any other byte skips both, and reading past the end yields 0
// bits and sets `past`, which Decode checks only after every pixel is written.
struct Bits {
  const std::vector<uint8_t>& d;
  size_t pos;
  int bit = 8;
  uint8_t cur = 0;
  bool past = false;
  int Next() {
    if (bit == 8) {
      for (;;) {
        if (pos >= d.size()) {
          past = true;
          return 0;
        }
        uint8_t b = d[pos++];
        if (b == 0xFF) {
          uint8_t n = pos < d.size() ? d[pos] : 0;
          ++pos;
          if (n != 0) continue;
        }
        cur = b;
        break;
      }
      bit = 0;
    }
    return (cur >> (7 - bit++)) & 1;
  }
};

// Extends the code one bit at a time and searches the whole list at each length, so the result is
// -1 only once 16 bits match nothing.
int Symbol(Bits& b, const std::vector<Code>& list) {
  uint32_t code = 0;
  for (int len = 1; len <= 16; ++len) {
    code = code << 1 | b.Next();
    for (const Code& c : list) {
      if (c.length == len && c.code == code) return c.symbol;
    }
  }
  return -1;
}

// A leading 0 bit marks a negative value: s = 3 with bits 010 reads 2, which is below 4, so it
// becomes 2 - 8 + 1 = -5. s = 0 reads nothing and gives 0.
int32_t Receive(Bits& b, int s) {
  int32_t v = 0;
  for (int i = 0; i < s; ++i)
    v = v << 1 | b.Next();
  if (s > 0 && v < (1 << (s - 1))) v = v - (1 << s) + 1;
  return v;
}

const int kZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                         12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                         35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                         58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Only the low 16 bits are kept, as a signed value, before clamping: 300 clamps to 255, while
// 40000 wraps to -25536 and clamps to 0.
uint32_t Channel(int64_t v) {
  int16_t s = static_cast<int16_t>(v);
  return s < 0 ? 0 : s > 255 ? 255 : static_cast<uint32_t>(s);
}

}  // namespace

// Expects 8 values, as the top level of Lee takes Factor(8, i).
std::vector<int32_t> InversePass(std::vector<int32_t> v) {
  v[0] = Mul(v[0], 11585);
  Lee(v);
  for (int32_t& x : v)
    x >>= 1;
  return v;
}

std::optional<Image> Decode(const std::vector<uint8_t>& f) {
  std::array<std::array<int, 64>, 2> quant{};
  std::map<int, std::vector<Code>> huff;
  Image img;
  int sampling = 0;
  size_t scan = 0;
  size_t p = 2;
  while (p + 4 <= f.size() && f[p] == 0xFF) {
    uint8_t m = f[p + 1];
    size_t len = f[p + 2] << 8 | f[p + 3];
    const uint8_t* s = &f[p + 4];
    if (m == 0xDB) {
      // Each table is 65 bytes; only the id's low bit picks table 0 or 1, and the entries stay in
      // zigzag order, which the dequantisation indexes by k.
      for (size_t q = 0; q + 65 <= len - 2; q += 65) {
        for (int i = 0; i < 64; ++i)
          quant[s[q] & 1][i] = s[q + 1 + i];
      }
    } else if (m == 0xC4) {
      size_t q = 0;
      // Canonical codes: the code increments within a length and doubles between lengths, so two
      // 2-bit codes 00 and 01 are followed by a first 3-bit code of 100.
      while (q + 17 <= len - 2) {
        int id = s[q];
        std::vector<Code> list;
        uint32_t code = 0;
        size_t k = q + 17;
        for (int l = 1; l <= 16; ++l) {
          for (int i = 0; i < s[q + l]; ++i)
            list.push_back({l, code++, s[k++]});
          code <<= 1;
        }
        huff[id] = list;
        q = k;
      }
    } else if (m == 0xC0) {
      img.height = s[1] << 8 | s[2];
      img.width = s[3] << 8 | s[4];
      sampling = s[7];
      // Only the first component may be 2x2; the other two must be 1x1.
      if (s[5] != 3 || s[10] != 0x11 || s[13] != 0x11) return std::nullopt;
    } else if (m == 0xDA) {
      // The scan data starts after the whole SOS header.
      scan = p + 2 + len;
      break;
    } else if (m == 0xC2 || m == 0xDD) {
      return std::nullopt;
    }
    p += 2 + len;
  }
  if (scan == 0 || img.width == 0 || (sampling != 0x11 && sampling != 0x22)) return std::nullopt;
  // Padded to 16 even for 4:4:4; rows no unit covers stay zero.
  img.paddedWidth = (img.width + 15) / 16 * 16;
  img.paddedHeight = (img.height + 15) / 16 * 16;
  img.pixels.assign(size_t{img.paddedWidth} * img.paddedHeight, 0);

  Bits bits{f, scan};
  int32_t pred[3] = {0, 0, 0};
  // Luminance uses tables 0x00 and 0x10 with quantiser 0; both chrominance components share 0x01,
  // 0x11 and quantiser 1.
  auto block = [&](int comp) -> std::optional<std::array<int32_t, 64>> {
    bool lum = comp == 0;
    const auto& dc = huff[lum ? 0x00 : 0x01];
    const auto& ac = huff[lum ? 0x10 : 0x11];
    const auto& q = quant[lum ? 0 : 1];
    std::array<int32_t, 64> zz{};
    int s = Symbol(bits, dc);
    if (s < 0) return std::nullopt;
    pred[comp] += Receive(bits, s);
    zz[0] = pred[comp];
    for (int k = 1; k < 64; ++k) {
      int sym = Symbol(bits, ac);
      if (sym < 0) return std::nullopt;
      // Symbol 0 ends the block; 0xF0 adds 15 to k, and with the loop's own step and a zero-size
      // Receive it skips 16 positions.
      if (sym == 0) break;
      k += sym >> 4;
      if (k > 63) return std::nullopt;
      zz[k] = Receive(bits, sym & 15);
    }
    std::array<int32_t, 64> nat{};
    for (int k = 0; k < 64; ++k)
      nat[kZigZag[k]] = zz[k] * q[k];
    std::array<int32_t, 64> rows{}, out{};
    for (int r = 0; r < 8; ++r) {
      auto v = InversePass(std::vector<int32_t>(nat.begin() + r * 8, nat.begin() + r * 8 + 8));
      for (int c = 0; c < 8; ++c)
        rows[r * 8 + c] = v[c];
    }
    for (int c = 0; c < 8; ++c) {
      std::vector<int32_t> col(8);
      for (int r = 0; r < 8; ++r)
        col[r] = rows[r * 8 + c];
      auto v = InversePass(col);
      for (int r = 0; r < 8; ++r)
        out[r * 8 + c] = v[r] + (lum ? 128 : 0);
    }
    return out;
  };

  int unit = sampling == 0x22 ? 16 : 8;
  for (uint32_t uy = 0; uy < (img.height + unit - 1) / unit; ++uy) {
    for (uint32_t ux = 0; ux < (img.width + unit - 1) / unit; ++ux) {
      std::vector<std::array<int32_t, 64>> y;
      for (int b = 0; b < (unit == 16 ? 4 : 1); ++b) {
        auto blk = block(0);
        if (!blk) return std::nullopt;
        y.push_back(*blk);
      }
      auto cb = block(1);
      auto cr = block(2);
      if (!cb || !cr) return std::nullopt;
      for (int py = 0; py < unit; ++py) {
        for (int px = 0; px < unit; ++px) {
          // b picks the luminance quadrant and c one chroma sample per 2x2 pixels: py = 9, px = 3
          // gives b = 2 and c = 33.
          int b = unit == 16 ? (py / 8) * 2 + px / 8 : 0;
          int32_t Y = y[b][(py % 8) * 8 + px % 8];
          int c = unit == 16 ? (py / 2) * 8 + px / 2 : py * 8 + px;
          int64_t Cb = (*cb)[c], Cr = (*cr)[c];
          // Chrominance is 64-bit here so large coefficients cannot overflow the colour products.
          uint32_t R = Channel((int64_t{Y} * 16384 + Cr * 23400) >> 14);
          uint32_t G = Channel((int64_t{Y} * 16384 - Cb * 5638 - Cr * 11700) >> 14);
          uint32_t B = Channel((int64_t{Y} * 16384 + ((Cb * 5638) >> 3) + Cb * 28190) >> 14);
          uint32_t x = ux * unit + px, yy = uy * unit + py;
          if (x < img.paddedWidth && yy < img.paddedHeight)
            img.pixels[size_t{yy} * img.paddedWidth + x] = B | G << 8 | R << 16;
        }
      }
    }
  }
  if (bits.past) return std::nullopt;
  return img;
}

}  // namespace reference
