// kelvar-jpeg: decodes a JPEG file with the driver's decoder into a PNG.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>

#include "drivers/os_chooser/jpeg_decoder.h"
#include "png_file.h"
#include "status_text.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: kelvar-jpeg IN.jpg OUT.png\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "kelvar-jpeg: cannot read " << argv[1] << "\n";
    return 2;
  }
  std::vector<uint8_t> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  static os_chooser::JpegDecoder dec;
  uefi::Status s = os_chooser::JpegReadHeader(&dec, data.data(), data.size());
  if (uefi::IsError(s)) {
    std::cerr << "kelvar-jpeg: refused (" << drivers_tool::StatusText(s)
              << "): only baseline JFIF files with three components, two quantisation and "
                 "four Huffman tables and no restart interval are accepted\n";
    return 1;
  }
  uint64_t pw = os_chooser::JpegPaddedWidth(dec), ph = os_chooser::JpegPaddedHeight(dec);
  // The header may claim up to 65535 x 65535 pixels (16 GiB of buffer); the
  // driver refuses pictures above its limit, and so does the tool.
  if (!os_chooser::JpegFitsTheDriver(dec)) {
    std::cerr << "kelvar-jpeg: " << dec.width << "x" << dec.height
              << " is too large: the driver decodes at most as many pixels as a 7680x4320 screen\n";
    return 1;
  }
  std::vector<uint32_t> padded(pw * ph, 0);
  s = os_chooser::JpegDecodeScan(&dec, data.data(), data.size(),
                                 reinterpret_cast<uefi::BltPixel*>(padded.data()), pw, ph);
  if (uefi::IsError(s)) {
    std::cerr << "kelvar-jpeg: coded data broken (" << drivers_tool::StatusText(s) << ")\n";
    return 1;
  }
  std::vector<uint32_t> pixels;
  for (uint32_t y = 0; y < dec.height; ++y)
    pixels.insert(pixels.end(), padded.begin() + y * pw, padded.begin() + y * pw + dec.width);
  try {
    drivers_tool::WritePng(argv[2], dec.width, dec.height, pixels);
  } catch (const std::exception& e) {
    std::cerr << "kelvar-jpeg: " << e.what() << "\n";
    return 2;
  }
  const char* layout = dec.layout == os_chooser::kLayout420   ? "4:2:0"
                       : dec.layout == os_chooser::kLayout444 ? "4:4:4"
                                                              : "other sampling (left black)";
  std::printf("%ux%u %s -> %s\n", dec.width, dec.height, layout, argv[2]);
  return 0;
}
