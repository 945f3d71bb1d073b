#include "tools/kelvar-sim/screen_png.h"

#include <png.h>

#include <array>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "tools/kelvar-sim/cp437.h"
#include "tools/kelvar-sim/vga_palette.h"

namespace tool {

namespace {

constexpr int kCellWidth = 9, kCellHeight = 16;
constexpr int kWidth = sim::kColumns * kCellWidth, kHeight = sim::kRows * kCellHeight;

png_image Header() {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = kWidth;
  image.height = kHeight;
  image.format = PNG_FORMAT_RGB;
  return image;
}

// Each cell is 9 pixels wide: the VGA adds a ninth column that repeats the
// eighth for the line-drawing characters 0xC0-0xDF (so frames join up) and is
// background for every other character. Attribute bit 7 selects a bright
// background (the board runs with blinking off).
std::vector<uint8_t> Pixels(const sim::TextPage& page) {
  std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 3);
  for (int row = 0; row < sim::kRows; ++row) {
    for (int column = 0; column < sim::kColumns; ++column) {
      const sim::Cell& cell = page.At(row, column);
      const Glyph& glyph = VgaGlyph(cell.ch);
      const Rgb fg = kVgaPalette[cell.attr & 0x0F];
      const Rgb bg = kVgaPalette[cell.attr >> 4];
      const bool lineDrawing = cell.ch >= 0xC0 && cell.ch <= 0xDF;
      for (int y = 0; y < kCellHeight; ++y) {
        const uint8_t bits = glyph[y];
        for (int x = 0; x < kCellWidth; ++x) {
          const bool on = x < 8 ? (bits & (0x80 >> x)) != 0 : lineDrawing && (bits & 1) != 0;
          const Rgb& c = on ? fg : bg;
          uint8_t* p = &pixels[((static_cast<size_t>(row) * kCellHeight + y) * kWidth +
                                column * kCellWidth + x) *
                               3];
          p[0] = c.r, p[1] = c.g, p[2] = c.b;
        }
      }
    }
  }
  return pixels;
}

}  // namespace

void WriteScreenPng(const sim::TextPage& page, const std::string& path) {
  const std::vector<uint8_t> pixels = Pixels(page);
  png_image image = Header();
  if (!png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), kWidth * 3, nullptr))
    throw std::runtime_error(path + ": cannot write the PNG: " + image.message);
}

std::string ScreenPng(const sim::TextPage& page) {
  const std::vector<uint8_t> pixels = Pixels(page);
  png_image image = Header();
  png_alloc_size_t size = 0;
  // The first call measures, the second writes.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), kWidth * 3, nullptr))
    throw std::runtime_error(std::string("cannot encode the PNG: ") + image.message);
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), kWidth * 3,
                                 nullptr))
    throw std::runtime_error(std::string("cannot encode the PNG: ") + image.message);
  bytes.resize(size);
  return bytes;
}

}  // namespace tool
