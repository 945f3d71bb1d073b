// The driver's JPEG decoder: exact agreement with the plain reference of the
// same arithmetic, closeness to libjpeg, what it refuses, and that broken
// data ends in an error without reading or writing outside its buffers.
#include <gtest/gtest.h>

#include <jpeglib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "drivers/os_chooser/jpeg_decoder.h"
#include "jpeg_reference.h"
#include "test_support.h"

namespace {

using drivers_test::ReadData;
using os_chooser::JpegDecoder;

struct Decoded {
  uefi::Status header = uefi::kUnsupported;
  uefi::Status scan = uefi::kUnsupported;
  uint32_t width = 0, height = 0;
  uint64_t paddedWidth = 0, paddedHeight = 0;
  std::vector<uint32_t> pixels;
};

Decoded Decode(const std::vector<uint8_t>& file,
               os_chooser::JpegKernels kernels = os_chooser::kJpegKernelsPortable) {
  static JpegDecoder dec;
  Decoded d;
  // An exact-size copy, so a read past the end is caught by the sanitizer.
  std::vector<uint8_t> data(file);
  d.header = os_chooser::JpegReadHeader(&dec, data.data(), data.size());
  if (uefi::IsError(d.header)) return d;
  dec.kernels = kernels;
  d.width = dec.width;
  d.height = dec.height;
  d.paddedWidth = os_chooser::JpegPaddedWidth(dec);
  d.paddedHeight = os_chooser::JpegPaddedHeight(dec);
  d.pixels.assign(d.paddedWidth * d.paddedHeight, 0);
  d.scan = os_chooser::JpegDecodeScan(&dec, data.data(), data.size(),
                                      reinterpret_cast<uefi::BltPixel*>(d.pixels.data()),
                                      d.paddedWidth, d.paddedHeight);
  return d;
}

class MatchesReference : public testing::TestWithParam<const char*> {};

TEST_P(MatchesReference, EveryPixel) {
  auto file = ReadData(GetParam());
  auto ref = reference::Decode(file);
  ASSERT_TRUE(ref.has_value());
  for (const drivers_test::KernelSet& set : drivers_test::DecoderKernels()) {
    Decoded d = Decode(file, set.kernels);
    ASSERT_EQ(d.header, uefi::kSuccess);
    ASSERT_EQ(d.scan, uefi::kSuccess) << set.name;
    ASSERT_EQ(d.paddedWidth, ref->paddedWidth);
    ASSERT_EQ(d.paddedHeight, ref->paddedHeight);
    size_t mismatches = 0;
    for (size_t i = 0; i < d.pixels.size(); ++i)
      mismatches += d.pixels[i] != ref->pixels[i];
    EXPECT_EQ(mismatches, 0u) << set.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, MatchesReference,
                         testing::Values("photo_100x50_420.jpg", "photo_100x50_444.jpg",
                                         "photo_333x217_420_optimized.jpg", "photo_333x217_444.jpg",
                                         "background.jpg", "option1.jpg"));

// The portable kernels (the firmware's) and the host's vector kernels, each
// against the reference. Besides the pictures as they are, the same coded
// data with every quantiser raised: coefficients then reach past the range of
// the vector transform's 32-bit products (and the colours saturate), so the
// blocks that fall back to 64-bit products are checked too. (Quantisers stop
// at 254: the header pass would take a 0xFF byte for a marker.)
std::vector<uint8_t> ScaledQuantisers(std::vector<uint8_t> f, int factor) {
  size_t p = 2;
  while (p + 4 <= f.size() && f[p] == 0xFF && f[p + 1] != 0xDA) {
    size_t len = f[p + 2] << 8 | f[p + 3];
    if (f[p + 1] == 0xDB) {
      for (size_t q = p + 4; q + 65 <= p + 2 + len; q += 65) {
        for (size_t i = 1; i <= 64; ++i)
          f[q + i] = static_cast<uint8_t>(std::min(254, f[q + i] * factor));
      }
    }
    p += 2 + len;
  }
  return f;
}

struct KernelCase {
  const char* file;
  int quantFactor;
};

class KernelsMatchReference : public testing::TestWithParam<KernelCase> {};

TEST_P(KernelsMatchReference, BothKernels) {
  auto file = ScaledQuantisers(ReadData(GetParam().file), GetParam().quantFactor);
  auto ref = reference::Decode(file);
  ASSERT_TRUE(ref.has_value());
  for (const drivers_test::KernelSet& set : drivers_test::DecoderKernels()) {
    static JpegDecoder dec;
    ASSERT_EQ(os_chooser::JpegReadHeader(&dec, file.data(), file.size()), uefi::kSuccess);
    dec.kernels = set.kernels;
    std::vector<uint32_t> pixels(ref->pixels.size(), 0);
    ASSERT_EQ(os_chooser::JpegDecodeScan(&dec, file.data(), file.size(),
                                         reinterpret_cast<uefi::BltPixel*>(pixels.data()),
                                         ref->paddedWidth, ref->paddedHeight),
              uefi::kSuccess);
    size_t mismatches = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
      mismatches += pixels[i] != ref->pixels[i];
    EXPECT_EQ(mismatches, 0u) << set.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, KernelsMatchReference,
    testing::Values(KernelCase{"photo_100x50_420.jpg", 1}, KernelCase{"photo_100x50_444.jpg", 1},
                    KernelCase{"photo_333x217_420_optimized.jpg", 1}, KernelCase{"option1.jpg", 1},
                    KernelCase{"photo_100x50_420.jpg", 64}, KernelCase{"photo_100x50_444.jpg", 254},
                    KernelCase{"photo_333x217_444.jpg", 16},
                    KernelCase{"noise_64x48_420_q100.jpg", 1},
                    KernelCase{"noise_64x48_420_q100.jpg", 254}));

// libjpeg with its accurate integer transform and plain (box) upsampling: an
// independent decoder, so a fault shared by ours and the reference shows.
std::vector<uint32_t> LibJpeg(const std::vector<uint8_t>& file, uint32_t* w, uint32_t* h) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file.data(), file.size());
  jpeg_read_header(&cinfo, TRUE);
  cinfo.dct_method = JDCT_ISLOW;
  cinfo.do_fancy_upsampling = FALSE;
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  *w = cinfo.output_width;
  *h = cinfo.output_height;
  std::vector<uint8_t> row(*w * 3);
  std::vector<uint32_t> out;
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW r = row.data();
    jpeg_read_scanlines(&cinfo, &r, 1);
    for (uint32_t x = 0; x < *w; ++x)
      out.push_back(row[3 * x + 2] | row[3 * x + 1] << 8 | row[3 * x] << 16);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return out;
}

class CloseToLibJpeg : public testing::TestWithParam<const char*> {};

TEST_P(CloseToLibJpeg, WithinRounding) {
  auto file = ReadData(GetParam());
  uint32_t w, h;
  auto lib = LibJpeg(file, &w, &h);
  for (const drivers_test::KernelSet& set : drivers_test::DecoderKernels()) {
    Decoded d = Decode(file, set.kernels);
    ASSERT_EQ(d.scan, uefi::kSuccess) << set.name;
    ASSERT_EQ(w, d.width);
    ASSERT_EQ(h, d.height);
    double sum = 0;
    int worst = 0;
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) {
        uint32_t a = d.pixels[y * d.paddedWidth + x], b = lib[y * w + x];
        for (int shift = 0; shift < 24; shift += 8) {
          int diff = std::abs(static_cast<int>((a >> shift) & 0xFF) -
                              static_cast<int>((b >> shift) & 0xFF));
          sum += diff;
          worst = std::max(worst, diff);
        }
      }
    }
    // Our colour constants are coarser than libjpeg's: a few levels apart on
    // average, and saturated colours up to a few tens.
    EXPECT_LT(sum / (3.0 * w * h), 3.0) << set.name;
    EXPECT_LT(worst, 48) << set.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, CloseToLibJpeg,
                         testing::Values("photo_100x50_420.jpg", "photo_333x217_444.jpg",
                                         "photo_1024x768_420.jpg", "option2.jpg"));

TEST(JpegDecoder, PadsToSixteenAndKeepsTheOwnSize) {
  Decoded d = Decode(ReadData("photo_100x50_420.jpg"));
  ASSERT_EQ(d.scan, uefi::kSuccess);
  EXPECT_EQ(d.width, 100u);
  EXPECT_EQ(d.height, 50u);
  EXPECT_EQ(d.paddedWidth, 112u);
  EXPECT_EQ(d.paddedHeight, 64u);
  // The reserved byte of every pixel stays 0.
  for (uint32_t p : d.pixels)
    ASSERT_EQ(p >> 24, 0u);
}

struct Refusal {
  const char* file;
  uefi::Status header;
};

class Refused : public testing::TestWithParam<Refusal> {};

TEST_P(Refused, ByTheHeaderPass) {
  EXPECT_EQ(Decode(ReadData(GetParam().file)).header, GetParam().header);
}

INSTANTIATE_TEST_SUITE_P(Files, Refused,
                         testing::Values(Refusal{"photo_100x50_progressive.jpg",
                                                 uefi::kUnsupported},
                                         Refusal{"photo_100x50_restart.jpg", uefi::kUnsupported}));

TEST(JpegDecoder, OtherSamplingLeavesThePictureBlack) {
  Decoded d = Decode(ReadData("photo_100x50_422.jpg"));
  ASSERT_EQ(d.header, uefi::kSuccess);
  ASSERT_EQ(d.scan, uefi::kSuccess);
  for (uint32_t p : d.pixels)
    ASSERT_EQ(p, 0u);
}

// Splits a file into its marker segments (up to the scan).
struct Segments {
  std::vector<std::vector<uint8_t>> before;  // SOI .. SOS, each with marker
  std::vector<uint8_t> rest;                 // from SOS on
};

Segments Split(const std::vector<uint8_t>& f) {
  Segments s;
  s.before.push_back({f[0], f[1]});
  size_t p = 2;
  while (f[p + 1] != 0xDA) {
    size_t len = f[p + 2] << 8 | f[p + 3];
    s.before.emplace_back(f.begin() + p, f.begin() + p + 2 + len);
    p += 2 + len;
  }
  s.rest.assign(f.begin() + p, f.end());
  return s;
}

// Merges every segment of `marker` into the first one of its kind.
std::vector<uint8_t> MergeSegments(const std::vector<uint8_t>& f, uint8_t marker) {
  Segments s = Split(f);
  std::vector<uint8_t> out, merged;
  for (auto& seg : s.before) {
    if (seg.size() > 4 && seg[1] == marker) merged.insert(merged.end(), seg.begin() + 4, seg.end());
  }
  bool placed = false;
  for (auto& seg : s.before) {
    if (seg.size() > 4 && seg[1] == marker) {
      if (placed) continue;
      placed = true;
      size_t len = merged.size() + 2;
      out.insert(out.end(),
                 {0xFF, marker, static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len)});
      out.insert(out.end(), merged.begin(), merged.end());
    } else {
      out.insert(out.end(), seg.begin(), seg.end());
    }
  }
  out.insert(out.end(), s.rest.begin(), s.rest.end());
  return out;
}

TEST(JpegDecoder, TablesInOneSegmentDecodeAsInSeveral) {
  auto file = ReadData("photo_333x217_420_optimized.jpg");
  Decoded split = Decode(file);
  ASSERT_EQ(split.scan, uefi::kSuccess);
  for (uint8_t marker : {0xDB, 0xC4}) {
    auto merged = MergeSegments(file, marker);
    ASSERT_LT(merged.size(), file.size());
    Decoded one = Decode(merged);
    ASSERT_EQ(one.scan, uefi::kSuccess) << std::hex << int(marker);
    EXPECT_EQ(one.pixels, split.pixels) << std::hex << int(marker);
  }
}

std::vector<uint8_t> WithoutJfif(std::vector<uint8_t> f) {
  Segments s = Split(f);
  std::vector<uint8_t> out;
  for (auto& seg : s.before) {
    if (seg.size() > 1 && seg[1] == 0xE0) continue;
    out.insert(out.end(), seg.begin(), seg.end());
  }
  out.insert(out.end(), s.rest.begin(), s.rest.end());
  return out;
}

TEST(JpegDecoder, RefusesBrokenHeaders) {
  auto file = ReadData("photo_100x50_420.jpg");
  EXPECT_EQ(Decode(WithoutJfif(file)).header, uefi::kUnsupported);

  // A quantisation segment whose length reaches past the end of the file.
  auto longSegment = file;
  Segments s = Split(file);
  size_t at = 0;
  for (auto& seg : s.before) {
    if (seg[1] == 0xDB) break;
    at += seg.size();
  }
  longSegment[at + 2] = 0xFF;
  EXPECT_EQ(Decode(longSegment).header, uefi::kUnsupported);

  // A third quantisation table.
  auto extra = file;
  auto dqt = s.before[1][1] == 0xDB ? s.before[1] : s.before[2];
  extra.insert(extra.begin() + 2, dqt.begin(), dqt.end());
  EXPECT_EQ(Decode(extra).header, uefi::kUnsupported);
}

// Frame headers the scan decoder cannot follow: another sample precision,
// component count or layout of components. Each is refused by the header
// pass rather than decoded wrongly or found broken later in the scan.
struct FrameEdit {
  const char* name;
  void (*edit)(std::vector<uint8_t>& frame);  // the segment from its 0xFF
};

class RefusedFrames : public testing::TestWithParam<FrameEdit> {};

TEST_P(RefusedFrames, AsUnsupported) {
  auto file = ReadData("photo_100x50_444.jpg");
  ASSERT_EQ(Decode(file).scan, uefi::kSuccess);
  Segments s = Split(file);
  std::vector<uint8_t> out;
  for (auto& seg : s.before) {
    if (seg.size() > 1 && seg[1] == 0xC0) {
      GetParam().edit(seg);
      size_t len = seg.size() - 2;
      seg[2] = static_cast<uint8_t>(len >> 8);
      seg[3] = static_cast<uint8_t>(len);
    }
    out.insert(out.end(), seg.begin(), seg.end());
  }
  out.insert(out.end(), s.rest.begin(), s.rest.end());
  EXPECT_EQ(Decode(out).header, uefi::kUnsupported);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, RefusedFrames,
    testing::Values(FrameEdit{"TwelveBit", [](std::vector<uint8_t>& f) { f[4] = 12; }},
                    FrameEdit{"Components255", [](std::vector<uint8_t>& f) { f[9] = 255; }},
                    // A fourth component (as in CMYK files), sampled 1x1.
                    FrameEdit{"FourComponents",
                              [](std::vector<uint8_t>& f) {
                                f[9] = 4;
                                f.insert(f.end(), {4, 0x11, 1});
                              }},
                    FrameEdit{"TwoComponents",
                              [](std::vector<uint8_t>& f) {
                                f[9] = 2;
                                f.resize(f.size() - 3);
                              }}),
    [](const testing::TestParamInfo<FrameEdit>& i) { return std::string(i.param.name); });

size_t ScanStart(const std::vector<uint8_t>& f) {
  for (size_t i = 0; i + 1 < f.size(); ++i) {
    if (f[i] == 0xFF && f[i + 1] == 0xDA) return i + 14;
  }
  return 0;
}

TEST(JpegDecoder, CodeMatchingNothingIsAnError) {
  auto file = ReadData("photo_100x50_420.jpg");
  size_t scan = ScanStart(file);
  // All-ones bits: no code of a baseline table is sixteen ones.
  for (size_t i = scan; i + 2 < file.size(); i += 2) {
    file[i] = 0xFF;
    file[i + 1] = 0x00;
  }
  for (const drivers_test::KernelSet& set : drivers_test::DecoderKernels()) {
    Decoded d = Decode(file, set.kernels);
    ASSERT_EQ(d.header, uefi::kSuccess);
    EXPECT_EQ(d.scan, os_chooser::kJpegCorrupt) << set.name;
  }
}

TEST(JpegDecoder, DataRunningPastTheEndIsAnError) {
  // The header pass does not need the end marker; the scan then runs out.
  auto file = ReadData("photo_333x217_420_optimized.jpg");
  size_t scan = ScanStart(file);
  for (size_t keep : {scan + 1, (scan + file.size()) / 2, file.size() - 40}) {
    std::vector<uint8_t> cut(file.begin(), file.begin() + keep);
    for (const drivers_test::KernelSet& set : drivers_test::DecoderKernels()) {
      Decoded d = Decode(cut, set.kernels);
      ASSERT_EQ(d.header, uefi::kSuccess) << keep;
      EXPECT_EQ(d.scan, os_chooser::kJpegCorrupt) << keep << " " << set.name;
    }
  }
}

TEST(JpegDecoder, EveryPrefixEndsCleanly) {
  // Each prefix plus an end-of-image marker: the header pass may accept it,
  // the scan must then stop with an error, never read beyond the data.
  auto file = ReadData("photo_100x50_420.jpg");
  size_t scan = ScanStart(file);
  for (size_t keep = 2; keep + 2 < file.size(); ++keep) {
    std::vector<uint8_t> cut(file.begin(), file.begin() + keep);
    cut.push_back(0xFF);
    cut.push_back(0xD9);
    for (const drivers_test::KernelSet& set : drivers_test::DecoderKernels()) {
      Decoded d = Decode(cut, set.kernels);
      if (keep > scan + 4 && !uefi::IsError(d.header)) {
        EXPECT_EQ(d.scan, os_chooser::kJpegCorrupt) << keep << " " << set.name;
      }
    }
  }
}

}  // namespace
