// The decoder's inverse DCT and colour terms at the edges of their ranges.
// The SSE2 kernels use 16-bit lanes for units whose coefficients lie in
// [-1024, 1023] and the portable arithmetic otherwise; the host's AVX2
// kernels use 32-bit products for blocks whose coefficients stay below 2^13
// and 64-bit ones otherwise; these pictures carry blocks whose
// signs drive the largest intermediate value to its bound, just inside and
// just outside that limit and far beyond it, and chrominance so large that
// the colour terms need 64-bit products. Both kernels must match the
// reference on every pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "drivers/os_chooser/jpeg_decoder.h"
#include "jpeg_reference.h"
#include "test_support.h"

namespace {

constexpr int kZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

using Block = std::vector<int>;  // 64 quantised values, natural order

// A minimal baseline JFIF writer for given quantised coefficients: 4:2:0,
// one quantiser for every position of both tables, and Huffman tables that
// give every symbol an 8-bit code.
class Writer {
 public:
  explicit Writer(uint8_t quant) : quant_(quant) {}

  std::vector<uint8_t> Write(uint16_t width, uint16_t height, const std::vector<Block>& blocks) {
    std::vector<uint8_t> f = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F',
                              0,    1,    1,    0,    0, 1,  0,   1,   0,   0};
    for (uint8_t id : {0, 1}) {
      Segment(f, 0xDB, {id});
      f.insert(f.end(), 64, quant_);
      Patch(f);
    }
    Segment(f, 0xC0,
            {8, static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height),
             static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width), 3, 1, 0x22, 0, 2, 0x11,
             1, 3, 0x11, 1});
    Patch(f);
    std::vector<uint8_t> acSymbols = {0x00, 0xF0};
    for (int run = 0; run < 16; ++run)
      for (int size = 1; size <= 10; ++size)
        acSymbols.push_back(static_cast<uint8_t>(run << 4 | size));
    for (uint8_t id : {0x00, 0x01, 0x10, 0x11}) {
      bool ac = id & 0x10;
      Segment(f, 0xC4, {id});
      uint8_t n = ac ? static_cast<uint8_t>(acSymbols.size()) : 12;
      for (int len = 1; len <= 16; ++len)
        f.push_back(len == 8 ? n : 0);
      for (int i = 0; i < n; ++i)
        f.push_back(ac ? acSymbols[i] : static_cast<uint8_t>(i));
      Patch(f);
    }
    for (int i = 0; i < 256; ++i)
      acCode_[i] = -1;
    for (size_t i = 0; i < acSymbols.size(); ++i)
      acCode_[acSymbols[i]] = static_cast<int>(i);
    Segment(f, 0xDA, {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0});
    Patch(f);

    int predictor[3] = {0, 0, 0};
    for (size_t i = 0; i < blocks.size(); ++i) {
      int comp = i % 6 < 4 ? 0 : static_cast<int>(i % 6) - 3;
      const Block& b = blocks[i];
      int diff = b[0] - predictor[comp];
      predictor[comp] = b[0];
      int size = Size(diff);
      if (size > 11) ADD_FAILURE() << "a DC step beyond baseline in block " << i;
      Bits(static_cast<uint32_t>(size), 8);
      Value(diff, size);
      int run = 0;
      for (int k = 1; k < 64; ++k) {
        int v = b[kZigZag[k]];
        if (v == 0) {
          ++run;
          continue;
        }
        for (; run > 15; run -= 16)
          Bits(static_cast<uint32_t>(acCode_[0xF0]), 8);
        int s = Size(v);
        Bits(static_cast<uint32_t>(acCode_[run << 4 | s]), 8);
        Value(v, s);
        run = 0;
      }
      if (run > 0) Bits(static_cast<uint32_t>(acCode_[0x00]), 8);
    }
    while (nbits_ != 0)
      Bits(1, 1);  // pad the last byte with ones
    f.insert(f.end(), data_.begin(), data_.end());
    f.push_back(0xFF);
    f.push_back(0xD9);
    return f;
  }

 private:
  static int Size(int v) {
    int s = 0;
    for (int a = v < 0 ? -v : v; a != 0; a >>= 1)
      ++s;
    return s;
  }
  void Segment(std::vector<uint8_t>& f, uint8_t marker, std::vector<uint8_t> body) {
    segmentStart_ = f.size();
    f.insert(f.end(), {0xFF, marker, 0, 0});
    f.insert(f.end(), body.begin(), body.end());
  }
  void Patch(std::vector<uint8_t>& f) {
    size_t len = f.size() - segmentStart_ - 2;
    f[segmentStart_ + 2] = static_cast<uint8_t>(len >> 8);
    f[segmentStart_ + 3] = static_cast<uint8_t>(len);
  }
  void Value(int v, int size) {
    if (size > 0) Bits(static_cast<uint32_t>(v < 0 ? v + (1 << size) - 1 : v), size);
  }
  void Bits(uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) {
      cur_ = static_cast<uint8_t>(cur_ << 1 | ((v >> i) & 1));
      if (++nbits_ == 8) {
        data_.push_back(cur_);
        if (cur_ == 0xFF) data_.push_back(0x00);
        cur_ = 0;
        nbits_ = 0;
      }
    }
  }

  uint8_t quant_;
  size_t segmentStart_ = 0;
  int acCode_[256];
  std::vector<uint8_t> data_;
  uint8_t cur_ = 0;
  int nbits_ = 0;
};

// Sign of the weight of frequency u in output x of the 8-point transform.
int Sign(int u, int x) {
  return std::cos((2 * x + 1) * u * M_PI / 16) < 0 ? -1 : 1;
}

// Value v with the signs that make output `x` of the odd rows' row pass as
// large as it gets, the even rows empty: the column pass's
// (x1 + x3 + x5 + x7) term, the tightest against 32 bits, then peaks.
Block Worst(int v, int x) {
  Block b(64, 0);
  for (int r = 1; r < 8; r += 2)
    for (int u = 0; u < 8; ++u)
      b[r * 8 + u] = v * Sign(u, x);
  return b;
}

Block Pattern(int kind, int v, uint32_t seed) {
  Block b(64, 0);
  for (int i = 0; i < 64; ++i) {
    int r = i / 8, u = i % 8;
    seed = seed * 1103515245u + 12345u;
    switch (kind) {
      case 0:
        b[i] = v;
        break;  // every coefficient
      case 1:
        b[i] = (r + u) % 2 ? -v : v;
        break;  // checkerboard
      case 2:
        b[i] = v * Sign(u, 3) * Sign(r, 5);
        break;  // separable worst
      case 3:
        b[i] = (seed >> 16) & 1 ? v : -v;
        break;  // random signs
      default:
        b[i] = r < 2 && u < 2 ? v : 0;
        break;  // low frequencies only
    }
  }
  return b;
}

// 64 x 32 pixels: eight units of four luminance and two chrominance blocks.
// The last three units' chrominance is DC only and climbs to `bigDc` (Cb) and
// -bigDc (Cr) in steps a baseline DC difference can take.
std::vector<Block> Blocks(int v, int bigDc) {
  std::vector<Block> blocks;
  for (int unit = 0; unit < 8; ++unit) {
    for (int b = 0; b < 4; ++b) {
      int k = unit * 4 + b;
      blocks.push_back(k % 6 == 5 ? Worst(v, k % 8) : Pattern(k % 5, (k & 8) ? -v : v, k));
    }
    if (unit < 5) {
      blocks.push_back(unit % 2 ? Worst(v, unit) : Pattern(unit % 5, v, 100 + unit));
      blocks.push_back(Pattern((unit + 2) % 5, -v, 200 + unit));
    } else {
      Block cb(64, 0), cr(64, 0);
      cb[0] = unit == 5 ? bigDc * 45 / 100 : unit == 6 ? bigDc * 75 / 100 : bigDc;
      cr[0] = -cb[0];
      blocks.push_back(cb);
      blocks.push_back(cr);
    }
  }
  return blocks;
}

struct Extreme {
  const char* name;
  uint8_t quant;
  int value;  // quantised; coefficients are value x quant
  int bigDc;  // quantised chrominance DC of the last unit
};

class ExtremeCoefficients : public testing::TestWithParam<Extreme> {};

TEST_P(ExtremeCoefficients, BothKernelsMatchTheReference) {
  const Extreme& e = GetParam();
  std::vector<uint8_t> file = Writer(e.quant).Write(64, 32, Blocks(e.value, e.bigDc));
  auto ref = reference::Decode(file);
  ASSERT_TRUE(ref.has_value());
  for (const drivers_test::KernelSet& set : drivers_test::DecoderKernels()) {
    static os_chooser::JpegDecoder dec;
    ASSERT_EQ(os_chooser::JpegReadHeader(&dec, file.data(), file.size()), uefi::kSuccess);
    dec.kernels = set.kernels;
    std::vector<uint32_t> pixels(ref->pixels.size(), 0);
    ASSERT_EQ(os_chooser::JpegDecodeScan(&dec, file.data(), file.size(),
                                         reinterpret_cast<uefi::BltPixel*>(pixels.data()), 64, 32),
              uefi::kSuccess);
    size_t mismatches = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
      mismatches += pixels[i] != ref->pixels[i];
    EXPECT_EQ(mismatches, 0u) << set.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, ExtremeCoefficients,
    testing::Values(Extreme{"TypicalPhoto", 4, 60, 100},
                    Extreme{"LargestSixteenBit", 1, 1023, 500},             // 1023
                    Extreme{"SmallestBeyondSixteenBit", 2, 512, 500},       // 1024
                    Extreme{"LargestThirtyTwoBit", 13, 630, 1000},          // 8190
                    Extreme{"SmallestSixtyFourBit", 32, 256, 1000},         // 8192
                    Extreme{"BeyondThirtyTwoBitProducts", 100, 400, 2000},  // 40000
                    Extreme{"LargestBaseline", 254, 1023, 4000}),           // 259842, DC near 2^20
    [](const testing::TestParamInfo<Extreme>& info) { return info.param.name; });

}  // namespace
