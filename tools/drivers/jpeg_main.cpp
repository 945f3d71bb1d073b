// kelvar-jpeg: decodes a JPEG file with the driver's decoder into a PNG.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "drivers/os_chooser/jpeg_decoder.h"
#include "jpeg_refusal.h"
#include "png_file.h"
#include "status_text.h"
#include "tools/cli/output_file.h"
#include "tools/cli/tool_cli.h"

namespace {
constexpr const char* kName = "kelvar-jpeg";

// The whole input file, or a message that says why it cannot be read.
bool ReadInput(const std::string& path, std::vector<uint8_t>& data, std::string& why) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    why = "it is a folder";
    return false;
  }
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = errno != 0 ? std::strerror(errno) : "cannot open it";
    return false;
  }
  data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    why = "read error";
    return false;
  }
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Decode a JPEG picture with the OS chooser's decoder and write it as PNG."};
  tool::AddVersionFlag(app, kName);
  std::string inPath, outPath;
  app.add_option("IN", inPath, "the JPEG file")->required()->option_text(" ");
  app.add_option("OUT", outPath, "the PNG file to write ('-' = standard output)")
      ->required()
      ->option_text(" ");
  if (auto code = tool::ParseCommandLine(app, kName, argc, argv)) return *code;
  std::vector<uint8_t> data;
  if (std::string why; !ReadInput(inPath, data, why)) {
    std::cerr << kName << ": cannot read " << inPath << ": " << why << "\n";
    return 2;
  }
  // Opened before the decoding, so a wrong output path is reported at once.
  std::unique_ptr<tool::OutputFile> out;
  try {
    out = tool::OpenOutput(outPath, "the PNG");
  } catch (const std::exception& e) {
    std::cerr << kName << ": " << e.what() << "\n";
    return 2;
  }
  static os_chooser::JpegDecoder dec;
  uefi::Status s = os_chooser::JpegReadHeader(&dec, data.data(), data.size());
  if (uefi::IsError(s)) {
    std::cerr << "kelvar-jpeg: " << inPath << " refused (" << drivers_tool::StatusText(s)
              << "): " << drivers_tool::JpegRefusal(data) << "\n";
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
    out->Write(drivers_tool::PngBytes(dec.width, dec.height, pixels));
  } catch (const std::exception& e) {
    std::cerr << kName << ": " << e.what() << "\n";
    return 2;
  }
  const char* layout = dec.layout == os_chooser::kLayout420   ? "4:2:0"
                       : dec.layout == os_chooser::kLayout444 ? "4:4:4"
                                                              : "other sampling (left black)";
  // The summary goes to standard error when standard output carries the PNG.
  std::fprintf(out->IsStandardOutput() ? stderr : stdout, "%ux%u %s -> %s\n", dec.width, dec.height,
               layout, outPath.c_str());
  return 0;
}
