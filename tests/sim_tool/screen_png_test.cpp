#include "tools/kelvar-sim/screen_png.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/kelvar-sim/console_font.h"

namespace tool {
namespace {

using ::testing::HasSubstr;

struct Image {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
  uint32_t At(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
  }
  // Pixels of cell (row, column) in colour `colour`.
  int CountIn(int row, int column, uint32_t colour) const {
    int n = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 9; ++x)
        n += At(column * 9 + x, row * 16 + y) == colour;
    return n;
  }
};

Image ReadPng(const std::string& path) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) throw std::runtime_error(png.message);
  png.format = PNG_FORMAT_RGB;
  Image image{png.width, png.height, std::vector<uint8_t>(PNG_IMAGE_SIZE(png))};
  if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr))
    throw std::runtime_error(png.message);
  return image;
}

class ScreenPngTest : public ::testing::Test {
 protected:
  Image Render() {
    WriteScreenPng(page_, path_);
    Image image = ReadPng(path_);
    std::remove(path_.c_str());
    return image;
  }
  void Put(int row, int column, uint8_t ch, uint8_t attr) {
    page_.At(row, column) = sim::Cell{ch, attr};
  }

  sim::TextPage page_;
  // ctest runs each test in its own process, in parallel: one file per process.
  std::string path_ =
      ::testing::TempDir() + "screen_png_test." + std::to_string(getpid()) + ".png";
};

constexpr uint32_t kBlack = 0x000000, kBlue = 0x0000AA, kGrey = 0xAAAAAA, kYellow = 0xFFFF55,
                   kLightBlue = 0x5555FF, kLightRed = 0xFF5555, kBrown = 0xAA5500;

TEST_F(ScreenPngTest, DrawsCellsOfNineBySixteenInTheVgaColours) {
  Put(0, 0, 0xDB, 0x1E);  // full block, yellow on blue
  Put(0, 1, 'A', 0x1E);
  Put(24, 79, ' ', 0x9C);  // attribute bit 7: bright background, no blink
  Put(5, 10, 'x', 0x60);   // black on brown
  const Image image = Render();
  ASSERT_EQ(image.width, 720u);
  ASSERT_EQ(image.height, 400u);
  // The full block fills its eight columns, and the ninth repeats them (0xDB is 0xC0-0xDF).
  EXPECT_EQ(image.CountIn(0, 0, kYellow), 9 * 16);
  // A letter: some yellow, the rest blue, the ninth column all background.
  EXPECT_GT(image.CountIn(0, 1, kYellow), 10);
  EXPECT_EQ(image.CountIn(0, 1, kYellow) + image.CountIn(0, 1, kBlue), 9 * 16);
  for (int y = 0; y < 16; ++y)
    EXPECT_EQ(image.At(1 * 9 + 8, y), kBlue) << y;
  EXPECT_EQ(image.CountIn(24, 79, kLightBlue), 9 * 16);
  EXPECT_EQ(image.CountIn(24, 79, kLightRed), 0);
  EXPECT_GT(image.CountIn(5, 10, kBlack), 0);
  EXPECT_GT(image.CountIn(5, 10, kBrown), 0);
  EXPECT_EQ(image.CountIn(10, 40, kBlack), 9 * 16);  // a blank cell of attribute 0x07
}

TEST_F(ScreenPngTest, FramesJoinAcrossTheNinthColumn) {
  Put(3, 3, 0xCD, 0x07);  // ═ joins its neighbour
  Put(3, 4, 0xCD, 0x07);
  Put(4, 3, '=', 0x07);  // '=' does not
  const Image image = Render();
  for (int y = 0; y < 16; ++y) {
    EXPECT_EQ(image.At(3 * 9 + 8, 3 * 16 + y), image.At(3 * 9 + 7, 3 * 16 + y)) << y;
    EXPECT_EQ(image.At(3 * 9 + 8, 4 * 16 + y), kBlack) << y;
  }
  EXPECT_GT(image.CountIn(3, 3, kGrey), 0);
}

TEST_F(ScreenPngTest, EveryCodePage437CharacterHasAGlyph) {
  for (int b = 0; b < 256; ++b) {
    const Glyph g = VgaGlyph(static_cast<uint8_t>(b));
    int lit = 0;
    for (uint8_t bits : g)
      lit += __builtin_popcount(bits);
    if (b == 0x00 || b == 0x20 || b == 0xFF)
      EXPECT_EQ(lit, 0) << "blank " << b;
    else
      EXPECT_GT(lit, 0) << "byte 0x" << std::hex << b;
  }
  // Glyphs come from the VGA font, not the stand-in box: the shades differ.
  EXPECT_NE(VgaGlyph(0xB0), VgaGlyph(0xB1));
  EXPECT_NE(VgaGlyph(0xB1), VgaGlyph(0xB2));
  EXPECT_NE(VgaGlyph(0xDC), VgaGlyph(0xDF));
}

TEST_F(ScreenPngTest, NamesAFileItCannotWrite) {
  path_ = "/nonexistent/dir/screen.png";
  try {
    WriteScreenPng(page_, path_);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("/nonexistent/dir/screen.png: cannot write the PNG"));
  }
}

TEST(ConsoleFontLoad, NamesAFileThatIsNoFont) {
  const std::string path = ::testing::TempDir() + "not_a_font.psf";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fputs("hello, this is text and no font at all", f);
  std::fclose(f);
  try {
    ConsoleFont::Load(path);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(e.what(), path + ": not a PC screen font (PSF1 or PSF2)");
  }
  std::remove(path.c_str());
  EXPECT_THROW(ConsoleFont::Load("/nonexistent.psf.gz"), std::runtime_error);
}

}  // namespace
}  // namespace tool
