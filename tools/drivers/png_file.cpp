/*
 * Encodes 32-bit pixels as PNG through libpng's simplified API, either to a file or to memory.
 * Both paths first repack the pixels into 3-byte RGB rows with Rgb and then build the png_image
 * header with Header.
 */
#include "png_file.h"

#include <png.h>

#include <cstring>
#include <stdexcept>

namespace drivers_tool {

namespace {

std::vector<uint8_t> Rgb(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels) {
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
    // Takes red from bits 16-23, green from 8-15 and blue from 0-7, and drops the top byte, so
    // 0x00FF8000 becomes FF 80 00; pixels must hold at least width x height entries.
    rgb[3 * i] = static_cast<uint8_t>(pixels[i] >> 16);
    rgb[3 * i + 1] = static_cast<uint8_t>(pixels[i] >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(pixels[i]);
  }
  return rgb;
}

png_image Header(uint32_t width, uint32_t height) {
  png_image image;
  // The simplified API needs every field zeroed except those set here.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGB;
  return image;
}

}  // namespace

void WritePng(const std::string& path, uint32_t width, uint32_t height,
              const std::vector<uint32_t>& pixels) {
  const std::vector<uint8_t> rgb = Rgb(width, height, pixels);
  png_image image = Header(width, height);
  // A row stride of 0 lets libpng derive the stride from the width and the format.
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr))
    throw std::runtime_error("cannot write " + path + ": " + image.message);
}

std::string PngBytes(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels) {
  const std::vector<uint8_t> rgb = Rgb(width, height, pixels);
  png_image image = Header(width, height);
  png_alloc_size_t size = 0;
  // The first call measures, the second writes.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr))
    throw std::runtime_error(std::string("cannot encode the PNG: ") + image.message);
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), 0, nullptr))
    throw std::runtime_error(std::string("cannot encode the PNG: ") + image.message);
  bytes.resize(size);
  return bytes;
}

}  // namespace drivers_tool
