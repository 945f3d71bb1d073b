#include "tools/kelvar-sim/screen_png.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "tests/support/screen_capture.h"
#include "tools/kelvar-sim/cp437.h"
#include "tools/kelvar-sim/vga_palette.h"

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
  std::string path_ = ::testing::TempDir() + "screen_png_test." + std::to_string(getpid()) + ".png";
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

// One glyph per character: only the blanks share a glyph. A glyph borrowed
// from a look-alike (a double line drawn as a single one, a pointer as an
// arrow) would show two different characters the same.
TEST(Cp437Glyphs, EveryCharacterHasAGlyphOfItsOwn) {
  std::map<Glyph, uint8_t> owner;
  for (int b = 0; b < 256; ++b) {
    const Glyph& g = VgaGlyph(static_cast<uint8_t>(b));
    int lit = 0;
    for (uint8_t bits : g)
      lit += __builtin_popcount(bits);
    const bool blank = b == 0x00 || b == 0x20 || b == 0xFF;
    EXPECT_EQ(lit == 0, blank) << "byte 0x" << std::hex << b;
    if (blank) continue;
    const auto [at, fresh] = owner.emplace(g, static_cast<uint8_t>(b));
    EXPECT_TRUE(fresh) << std::hex << "bytes 0x" << +at->second << " and 0x" << b
                       << " share a glyph";
  }
}

// The pointers and triangles of 0x10, 0x11, 0x1E and 0x1F are filled: every
// row (or column) is one run from the base, widening by one pixel towards the
// middle and narrowing after it, with no shaft as an arrow has. The sub-menu
// mark of every menu is 0x10.
TEST(Cp437Glyphs, PointersAndTrianglesAreFilled) {
  auto runs = [](uint8_t byte) {
    // The widths of the lit rows, or -1 for a row with a gap.
    std::vector<int> widths;
    for (uint8_t bits : VgaGlyph(byte)) {
      if (bits == 0) continue;
      const int n = __builtin_popcount(bits);
      const int first = __builtin_clz(static_cast<unsigned>(bits)) - 24;
      const bool contiguous = ((bits >> (8 - first - n)) & ((1u << n) - 1)) == (1u << n) - 1u;
      widths.push_back(contiguous ? n : -1);
    }
    return widths;
  };
  // Left and right pointers: runs of 1, 2, ... 7, ... 2, 1 from one edge.
  for (uint8_t byte : {0x10, 0x11}) {
    SCOPED_TRACE(byte);
    const std::vector<int> w = runs(byte);
    ASSERT_EQ(w.size(), 11u);
    for (size_t i = 0; i < w.size(); ++i)
      EXPECT_EQ(w[i], 6 - std::abs(static_cast<int>(i) - 5)) << "row " << i;
    for (uint8_t bits : VgaGlyph(byte)) {
      if (bits == 0) continue;
      EXPECT_TRUE(byte == 0x10 ? (bits & 0x80) : (bits & 0x02)) << "from the base";
    }
  }
  // Up and down triangles: rows that only widen (up) or only narrow (down).
  for (uint8_t byte : {0x1E, 0x1F}) {
    SCOPED_TRACE(byte);
    const std::vector<int> w = runs(byte);
    ASSERT_GE(w.size(), 4u);
    for (size_t i = 1; i < w.size(); ++i) {
      ASSERT_GT(w[i], 0);
      EXPECT_TRUE(byte == 0x1E ? w[i] >= w[i - 1] : w[i] <= w[i - 1]) << "row " << i;
    }
    EXPECT_GE(std::abs(w.front() - w.back()), 5);
  }
}

std::vector<std::filesystem::path> Goldens(const std::string& folder, const std::string& ext) {
  std::vector<std::filesystem::path> out;
  for (const auto& e : std::filesystem::directory_iterator(std::string(KELVAR_SOURCE_DIR) + folder))
    if (e.path().extension() == ext) out.push_back(e.path());
  return out;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every character that the text goldens hold is a cell of the table, and the
// PNG of a golden screen draws each cell with the glyph of the very character
// the golden shows there.
TEST_F(ScreenPngTest, PicturesOfTheGoldenScreensShowTheirCharacters) {
  std::map<std::string, uint8_t> byCharacter;
  for (int b = 0; b < 256; ++b)
    byCharacter.emplace(Cp437ToUtf8(static_cast<uint8_t>(b)), static_cast<uint8_t>(b));
  auto goldens = Goldens("/tests/ui/golden", ".txt");
  ASSERT_FALSE(goldens.empty());
  const auto transcripts = Goldens("/tests/scenarios/cases", ".transcript");
  for (const auto& path : transcripts)
    goldens.push_back(path);
  std::set<std::string> seen;
  for (const auto& path : goldens) {
    const std::string text = ReadFile(path);
    for (size_t i = 0; i < text.size();) {
      const unsigned char lead = static_cast<unsigned char>(text[i]);
      const size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      const std::string c = text.substr(i, n);
      i += n;
      if (c != "\n") seen.insert(c);
    }
  }
  for (const std::string& c : seen)
    EXPECT_TRUE(byCharacter.count(c)) << "'" << c << "' is no code page 437 character";
  EXPECT_TRUE(seen.count("\u25BA")) << "the goldens hold the sub-menu pointer";

  for (const auto& path : Goldens("/tests/ui/golden", ".txt")) {
    SCOPED_TRACE(path.filename().string());
    page_ = testing_support::ParseScreen(ReadFile(path));
    const Image image = Render();
    for (int row = 0; row < sim::kRows; ++row) {
      for (int column = 0; column < sim::kColumns; ++column) {
        const sim::Cell& cell = page_.At(row, column);
        const Glyph& glyph = kCp437Cells[cell.ch].glyph;
        const Rgb& fg = kVgaPalette[cell.attr & 0x0F];
        const Rgb& bg = kVgaPalette[cell.attr >> 4];
        for (int y = 0; y < 16; ++y) {
          for (int x = 0; x < 8; ++x) {
            const Rgb& c = (glyph[y] & (0x80 >> x)) ? fg : bg;
            ASSERT_EQ(image.At(column * 9 + x, row * 16 + y),
                      static_cast<uint32_t>(c.r << 16 | c.g << 8 | c.b))
                << "row " << row << " column " << column << " pixel " << x << "," << y;
          }
        }
      }
    }
  }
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

}  // namespace
}  // namespace tool
