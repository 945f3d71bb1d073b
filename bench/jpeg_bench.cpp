// Decoding speed of the driver's JPEG decoder against libjpeg-turbo and
// stb_image on the same files, in one run: the median time per file and the
// ratios. The decoders take turns, round after round, and each one's median
// is printed.
//
// "driver" is the path the chooser runs, built as os_chooser.efi builds it
// (bench/CMakeLists.txt): the picture loaded from a firmware volume through
// the driver's own loader (header pass, zeroed padded buffer, decode, the
// picture's own surface), once with the firmware state that allows the SSE2
// kernels and once with SSE off (CR4.OSFXSR clear), where the driver's check
// falls back to the portable kernels. "host" is the same decoder built by the
// host compiler with its fastest kernels (AVX2 where the processor has it),
// decoding into a buffer. libjpeg-turbo runs with its defaults (accurate
// integer transform, smooth upsampling) and with its fastest settings (fast
// integer transform, no smooth upsampling), both to 32-bit pixels as ours.
//
// Run: build/host/bench/jpeg_bench [--once] [--only NAME] [FILE.jpg ...]
// Without files: the chooser's 1024x768 4:2:0 test photo and background, and
// photos drawn here and compressed with libjpeg-turbo at quality 85: 640x480
// 4:4:4 and 4096x4096 4:2:0. --once decodes each file once with each decoder
// and prints no times (for instruction counts under callgrind); --only runs
// one decoder: driver-sse2, driver-portable, host, ljt-default, ljt-fastest or
// stb.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#include <stb/stb_image.h>

#include "drivers/os_chooser/jpeg_decoder.h"
#include "drivers/uefi/firmware_volume.h"
#include "drivers/uefi/system_table.h"

// The driver's loader as the image has it (libkelvar_decoder_as_shipped.so).
extern "C" {
uint64_t ShippedLoadPicture(uefi::BootServices* bs, const uefi::Guid* file, uint64_t* width,
                            uint64_t* height, const uint32_t** pixels);
void ShippedFreePicture();
void ShippedSetControlRegisters(uint64_t cr0, uint64_t cr4);
}

namespace {

using Clock = std::chrono::steady_clock;

struct Picture {
  std::string name;
  std::vector<uint8_t> data;
};

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The photo of tests/drivers/data/make_pictures.py: smooth shapes and some
// texture, compressed here as cjpeg would.
std::vector<uint8_t> DrawPhoto(int w, int h, int seed, bool subsampled) {
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  auto clamp = [](double v) { return static_cast<uint8_t>(std::max(0.0, std::min(255.0, v))); };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      double t = std::sin((x + seed) / 37.0) * std::cos((y - seed) / 23.0);
      uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      p[0] = clamp(std::trunc(128 + 100 * t + ((x * 7 + y * 13 + seed) % 17) - 8));
      p[1] =
          clamp(std::trunc(128 + 90 * std::sin((x + 2 * y) / 51.0) + ((x * 3 + y * 5) % 11) - 5));
      p[2] = clamp(std::trunc(128 + 110 * std::cos(std::hypot(x - w / 2.0, y - h / 3.0) / 29.0)));
    }
  }
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 85, TRUE);
  c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = subsampled ? 2 : 1;
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = &rgb[static_cast<size_t>(c.next_scanline) * w * 3];
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<uint8_t> file(out, out + size);
  std::free(out);
  return file;
}

// ---------------------------------------------------------------------------
// A firmware volume with one file, and pool memory: what the driver's loader
// needs of the boot services. Firmware pool memory is mapped from the start;
// fresh memory from the C library would be faulted in page by page on every
// decode, so freed blocks are kept and handed out again for the same size.

const uefi::Guid kFile = {
    0x42E890F0, 0xAEC1, 0x4AE8, {0x8B, 0x80, 0x41, 0x9B, 0x20, 0xAA, 0x99, 0x66}};
const std::vector<uint8_t>* gServed = nullptr;
uefi::FirmwareVolumeProtocol gVolume;
int gVolumeHandle;

std::map<void*, uint64_t> gLive;       // block -> size
std::multimap<uint64_t, void*> gKept;  // size -> freed block

uefi::Status AllocatePool(uefi::MemoryType, uint64_t size, void** buffer) {
  auto kept = gKept.find(size);
  if (kept != gKept.end()) {
    *buffer = kept->second;
    gKept.erase(kept);
  } else {
    *buffer = std::malloc(size == 0 ? 1 : size);
    if (*buffer == nullptr) return uefi::kOutOfResources;
  }
  gLive[*buffer] = size;
  return uefi::kSuccess;
}
uefi::Status FreePool(void* buffer) {
  auto live = gLive.find(buffer);
  if (live == gLive.end()) return uefi::kInvalidParameter;
  gKept.emplace(live->second, buffer);
  gLive.erase(live);
  return uefi::kSuccess;
}
uefi::Status LocateHandleBuffer(uefi::LocateSearchType, const uefi::Guid*, void*, uint64_t* count,
                                uefi::Handle** buffer) {
  void* p = nullptr;
  AllocatePool(uefi::kBootServicesData, sizeof(uefi::Handle), &p);
  *buffer = static_cast<uefi::Handle*>(p);
  (*buffer)[0] = &gVolumeHandle;
  *count = 1;
  return uefi::kSuccess;
}
uefi::Status HandleProtocol(uefi::Handle, const uefi::Guid*, void** interface) {
  *interface = &gVolume;
  return uefi::kSuccess;
}
uefi::Status LocateProtocol(const uefi::Guid*, void*, void** interface) {
  *interface = nullptr;
  return uefi::kNotFound;
}
uefi::Status ReadSection(uefi::FirmwareVolumeProtocol*, const uefi::Guid*, uint8_t, uint64_t,
                         void** buffer, uint64_t* bufferSize, uint32_t* authentication) {
  AllocatePool(uefi::kBootServicesData, gServed->size(), buffer);
  std::memcpy(*buffer, gServed->data(), gServed->size());
  *bufferSize = gServed->size();
  *authentication = 0;
  return uefi::kSuccess;
}

uefi::BootServices* BootServices() {
  static uefi::BootServices bs = [] {
    uefi::BootServices b;
    std::memset(&b, 0, sizeof(b));
    b.AllocatePool = AllocatePool;
    b.FreePool = FreePool;
    b.LocateHandleBuffer = LocateHandleBuffer;
    b.HandleProtocol = HandleProtocol;
    b.LocateProtocol = LocateProtocol;
    std::memset(&gVolume, 0, sizeof(gVolume));
    gVolume.ReadSection = ReadSection;
    return b;
  }();
  return &bs;
}

// ---------------------------------------------------------------------------
// The decoders.

constexpr uint64_t kCr0 = 0x80010033;
constexpr uint64_t kCr4 = 0x668;
constexpr uint64_t kCr4OsFxsr = 1u << 9;

bool Driver(const Picture& p, bool sse) {
  ShippedSetControlRegisters(kCr0, sse ? kCr4 : kCr4 & ~kCr4OsFxsr);
  gServed = &p.data;
  uint64_t w, h;
  const uint32_t* pixels;
  uint64_t s = ShippedLoadPicture(BootServices(), &kFile, &w, &h, &pixels);
  ShippedFreePicture();
  return !uefi::IsError(s);
}

bool Host(const Picture& p, std::vector<uint32_t>& out) {
  static os_chooser::JpegDecoder dec;
  if (uefi::IsError(os_chooser::JpegReadHeader(&dec, p.data.data(), p.data.size()))) return false;
  dec.kernels = os_chooser::JpegHostKernels();
  uint64_t w = os_chooser::JpegPaddedWidth(dec), h = os_chooser::JpegPaddedHeight(dec);
  out.assign(w * h, 0);  // the driver zeroes its buffer too
  return !uefi::IsError(os_chooser::JpegDecodeScan(
      &dec, p.data.data(), p.data.size(), reinterpret_cast<uefi::BltPixel*>(out.data()), w, h));
}

bool LibJpegTurbo(const Picture& p, bool fastest, std::vector<uint8_t>& out) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, p.data.data(), p.data.size());
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_EXT_BGRX;  // the same 32-bit pixels as ours
  if (fastest) {
    cinfo.dct_method = JDCT_IFAST;
    cinfo.do_fancy_upsampling = FALSE;
  }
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

bool Stb(const Picture& p) {
  int w, h, n;
  unsigned char* px =
      stbi_load_from_memory(p.data.data(), static_cast<int>(p.data.size()), &w, &h, &n, 4);
  if (px == nullptr) return false;
  stbi_image_free(px);
  return true;
}

bool gOnce = false;
std::string gOnly;

// Median times of the decoders on one file, in rounds: each round runs
// every decoder once, so a change of the machine's load during the run
// weighs on all of them alike. At least 15 rounds and 0.5 s in all. -1 for a
// decoder that refuses the file, 0 for one not run.
std::vector<double> MedianMs(
    const std::vector<std::pair<const char*, std::function<bool()>>>& runs) {
  std::vector<std::vector<double>> times(runs.size());
  std::vector<double> result(runs.size(), 0);
  std::vector<bool> active(runs.size());
  for (size_t i = 0; i < runs.size(); ++i)
    active[i] = gOnly.empty() || gOnly == runs[i].first;
  auto start = Clock::now();
  for (size_t round = 0;; ++round) {
    if (gOnce ? round == 1
              : round >= 15 &&
                    (Clock::now() - start > std::chrono::milliseconds(500) || round >= 2000))
      break;
    for (size_t i = 0; i < runs.size(); ++i) {
      if (!active[i]) continue;
      auto t0 = Clock::now();
      if (!runs[i].second()) {
        active[i] = false;
        result[i] = -1;
        continue;
      }
      times[i].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    if (result[i] < 0 || times[i].empty() || gOnce) continue;
    std::sort(times[i].begin(), times[i].end());
    result[i] = times[i][times[i].size() / 2];
  }
  return result;
}

void Cell(double ms) {
  if (ms < 0)
    std::printf(" %9s", "refused");
  else
    std::printf(" %9.3f", ms);
}
void Ratio(double a, double b) {
  if (a < 0 || b <= 0)
    std::printf(" %8s", "-");
  else
    std::printf(" %8.2f", a / b);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Picture> pictures;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--once") {
      gOnce = true;
    } else if (arg == "--only" && i + 1 < argc) {
      gOnly = argv[++i];
    } else if (arg.rfind("--", 0) == 0) {
      std::fprintf(stderr, "usage: jpeg_bench [--once] [--only NAME] [FILE.jpg ...]\n");
      return 2;
    } else {
      pictures.push_back({arg.substr(arg.find_last_of('/') + 1), ReadFile(arg)});
      if (pictures.back().data.empty()) {
        std::fprintf(stderr, "jpeg_bench: cannot read %s\n", arg.c_str());
        return 2;
      }
    }
  }
  if (pictures.empty()) {
    std::string data = std::string(KELVAR_SOURCE_DIR) + "/tests/drivers/data/";
    pictures.push_back({"photo_1024x768_420.jpg", ReadFile(data + "photo_1024x768_420.jpg")});
    pictures.push_back({"photo 640x480 4:4:4 (drawn)", DrawPhoto(640, 480, 7, false)});
    pictures.push_back({"photo 4096x4096 4:2:0 (drawn)", DrawPhoto(4096, 4096, 9, true)});
    pictures.push_back({"background.jpg", ReadFile(data + "background.jpg")});
  }
  std::printf("median ms per decode; ratios driver SSE2 / other (below 1: the driver is faster)\n");
  std::printf("%-30s %9s %9s %9s %9s %9s %9s %8s %8s %8s\n", "file", "drv SSE2", "drv port", "host",
              "ljt dflt", "ljt fast", "stb", "/dflt", "/fast", "/stb");
  for (const Picture& p : pictures) {
    std::vector<uint32_t> host;
    std::vector<uint8_t> ljt;
    std::vector<double> ms = MedianMs({
        {"driver-sse2", [&] { return Driver(p, true); }},
        {"driver-portable", [&] { return Driver(p, false); }},
        {"host", [&] { return Host(p, host); }},
        {"ljt-default", [&] { return LibJpegTurbo(p, false, ljt); }},
        {"ljt-fastest", [&] { return LibJpegTurbo(p, true, ljt); }},
        {"stb", [&] { return Stb(p); }},
    });
    double sse = ms[0], dflt = ms[3], fast = ms[4], stb = ms[5];
    std::printf("%-30s", p.name.c_str());
    for (double v : ms)
      Cell(v);
    Ratio(sse, dflt);
    Ratio(sse, fast);
    Ratio(sse, stb);
    std::printf("\n");
  }
  return 0;
}
