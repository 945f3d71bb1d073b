// libFuzzer target: the driver's JPEG decoder on arbitrary bytes. The data
// is copied to a buffer of its exact size and the pixel buffer has exactly
// the padded size, so any read or write outside them is reported. Every
// kernel set of the host decodes the same input: they must agree on the
// result and on every pixel, or the run stops.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "drivers/os_chooser/jpeg_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static os_chooser::JpegDecoder dec;
  std::vector<uint8_t> file(data, data + size);
  if (uefi::IsError(os_chooser::JpegReadHeader(&dec, file.data(), file.size()))) return 0;
  uint64_t w = os_chooser::JpegPaddedWidth(dec), h = os_chooser::JpegPaddedHeight(dec);
  // The firmware would fail the allocation of a huge picture; here the run
  // just stops short of one.
  if (w * h > (4u << 20)) return 0;
  std::vector<os_chooser::JpegKernels> sets = {os_chooser::kJpegKernelsPortable,
                                               os_chooser::kJpegKernelsSse2};
  if (os_chooser::JpegHostKernels() == os_chooser::kJpegKernelsAvx2)
    sets.push_back(os_chooser::kJpegKernelsAvx2);
  std::vector<uint32_t> first;
  uefi::Status firstStatus = 0;
  for (size_t i = 0; i < sets.size(); ++i) {
    std::vector<uint32_t> pixels(w * h, 0);
    dec.kernels = sets[i];
    uefi::Status s = os_chooser::JpegDecodeScan(
        &dec, file.data(), file.size(), reinterpret_cast<uefi::BltPixel*>(pixels.data()), w, h);
    if (i == 0) {
      first.swap(pixels);
      firstStatus = s;
    } else if (s != firstStatus || (!uefi::IsError(s) && pixels != first)) {
      __builtin_trap();  // the kernels disagree
    }
  }
  return 0;
}
