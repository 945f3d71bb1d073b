// Decoding speed of the driver's JPEG decoder against libjpeg-turbo and
// stb_image on the same files, in one run: the median time per file and the
// ratios. Run: build/host/bench/jpeg_bench [--portable] [FILE.jpg ...]
// (defaults: the chooser's test pictures, including a 1024x768 4:2:0 photo;
// --portable times our portable kernels, the firmware's, instead of the
// vector ones a host with AVX2 uses).
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#include <stb/stb_image.h>

#include "drivers/os_chooser/jpeg_decoder.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool gPortable = false;

bool Ours(const std::vector<uint8_t>& f, std::vector<uint32_t>& out) {
  static os_chooser::JpegDecoder dec;
  if (uefi::IsError(os_chooser::JpegReadHeader(&dec, f.data(), f.size()))) return false;
  dec.portableOnly = gPortable;
  uint64_t w = os_chooser::JpegPaddedWidth(dec), h = os_chooser::JpegPaddedHeight(dec);
  out.assign(w * h, 0);  // the driver zeroes its buffer too
  return !uefi::IsError(os_chooser::JpegDecodeScan(
      &dec, f.data(), f.size(), reinterpret_cast<uefi::BltPixel*>(out.data()), w, h));
}

bool LibJpegTurbo(const std::vector<uint8_t>& f, std::vector<uint8_t>& out) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, f.data(), f.size());
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_EXT_BGRX;  // the same 32-bit pixels as ours
  jpeg_start_decompress(&cinfo);
  size_t stride = cinfo.output_width * 4;
  out.resize(stride * cinfo.output_height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out.data() + cinfo.output_scanline * stride;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

bool Stb(const std::vector<uint8_t>& f) {
  int w, h, n;
  unsigned char* p = stbi_load_from_memory(f.data(), static_cast<int>(f.size()), &w, &h, &n, 4);
  if (p == nullptr) return false;
  stbi_image_free(p);
  return true;
}

// Median of repeated runs: at least 15, and at least 0.3 s in all.
double MedianMs(const std::function<bool()>& run) {
  std::vector<double> times;
  auto start = Clock::now();
  while (times.size() < 15 || Clock::now() - start < std::chrono::milliseconds(300)) {
    auto t0 = Clock::now();
    if (!run()) return -1;
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    if (times.size() >= 2000) break;
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--portable")
      gPortable = true;
    else
      files.push_back(argv[i]);
  }
  if (files.empty()) {
    std::string data = std::string(KELVAR_SOURCE_DIR) + "/tests/drivers/data/";
    for (const char* name :
         {"photo_1024x768_420.jpg", "photo_333x217_444.jpg", "photo_333x217_420_optimized.jpg",
          "background.jpg", "photo_100x50_420.jpg"})
      files.push_back(data + name);
  }
  std::printf("%-34s %10s %12s %10s %10s %10s\n", "file (median ms per decode)", "ours",
              "libjpeg-turbo", "stb_image", "ours/ljt", "ours/stb");
  for (const std::string& path : files) {
    auto f = ReadFile(path);
    std::vector<uint32_t> ours;
    std::vector<uint8_t> ljt;
    double a = MedianMs([&] { return Ours(f, ours); });
    double b = MedianMs([&] { return LibJpegTurbo(f, ljt); });
    double c = MedianMs([&] { return Stb(f); });
    std::string name = path.substr(path.find_last_of('/') + 1);
    if (a < 0) {
      std::printf("%-34s %10s %12.3f %10.3f\n", name.c_str(), "refused", b, c);
      continue;
    }
    std::printf("%-34s %10.3f %12.3f %10.3f %10.2f %10.2f\n", name.c_str(), a, b, c, a / b, a / c);
  }
  return 0;
}
