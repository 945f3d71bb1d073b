// libFuzzer target: the driver's JPEG decoder on arbitrary bytes. The data
// is copied to a buffer of its exact size and the pixel buffer has exactly
// the padded size, so any read or write outside them is reported.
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
  std::vector<uint32_t> pixels(w * h, 0);
  dec.portableOnly = (size & 1) != 0;  // both kernels of a host build
  os_chooser::JpegDecodeScan(&dec, file.data(), file.size(),
                             reinterpret_cast<uefi::BltPixel*>(pixels.data()), w, h);
  return 0;
}
