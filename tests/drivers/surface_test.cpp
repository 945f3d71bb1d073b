// Surfaces: bounds of copy and fill, and loading pictures from the firmware
// volume with every failure path freeing what it took.
#include <gtest/gtest.h>

#include <deque>

#include "drivers/os_chooser/chooser_guids.h"
#include "drivers/os_chooser/os_chooser.h"
#include "drivers/os_chooser/surface.h"
#include "sim/uefi/environment.h"
#include "test_support.h"

namespace {

using drivers_test::ReadData;
using os_chooser::Surface;
using sim::efi::Environment;

// Each test gets a fresh simulated environment. Surfaces live in a deque, so references returned
// by Make stay valid as later surfaces are added. TearDown frees them all, then requires that no
// allocation remains live and that no pool violation was recorded.
class Surfaces : public testing::Test {
 protected:
  void SetUp() override {
    os_chooser::gSurfaceProtocols = {};
    env = std::make_unique<Environment>();
  }
  void TearDown() override {
    // Freeing comes before the leak check; otherwise each surface's own pixel buffer would show up
    // in the leak report.
    for (Surface& s : surfaces)
      s.ops->Free(&s);
    EXPECT_EQ(env->LiveAllocations(), 0u) << testing::PrintToString(env->LeakReport());
    EXPECT_TRUE(env->PoolViolations().empty()) << testing::PrintToString(env->PoolViolations());
  }
  // A surface that lives as long as the test and is freed after it.
  Surface& Make(uint64_t w, uint64_t h) {
    Surface& s = surfaces.emplace_back();
    os_chooser::PrepareSurface(&s, env->SystemTable()->bootServices);
    // A width of 0 skips Create and ignores h, leaving a prepared but empty surface, which is what
    // LoadPicture and the refusal tests start from.
    if (w != 0) {
      EXPECT_EQ(s.ops->Create(&s, w, h), uefi::kSuccess);
    }
    return s;
  }
  uint32_t At(const Surface& s, uint64_t x, uint64_t y) {
    // Reads 32-bit pixels row by row, with the surface width as the row stride; there is no bounds
    // check, so x must be below width and y below height.
    return reinterpret_cast<const uint32_t*>(s.pixels)[y * s.width + x];
  }
  std::unique_ptr<Environment> env;
  std::deque<Surface> surfaces;
};

TEST_F(Surfaces, FillStopsAtTheRightEdge) {
  Surface& s = Make(10, 4);
  // The fill starts at column 7 and asks for 100 columns, so it is clipped to columns 7 to 9; with
  // height 2 it covers rows 1 and 2.
  EXPECT_EQ(s.ops->Fill(&s, 7, 1, 100, 2, 0xFF112233), uefi::kSuccess);
  for (uint64_t y = 0; y < 4; ++y) {
    for (uint64_t x = 0; x < 10; ++x) {
      bool inside = x >= 7 && y >= 1 && y < 3;
      EXPECT_EQ(At(s, x, y), inside ? 0xFF112233u : 0u) << x << "," << y;
    }
  }
}

TEST_F(Surfaces, RectanglesOutsideAreRefusedAndDrawNothing) {
  Surface& s = Make(10, 4);
  Surface& empty = Make(0, 0);
  struct Case {
    uint64_t x, y, w, h;
  };
  // The cases are x past the edge, y past the bottom, x exactly at the width, y exactly at the
  // height, and zero width; Fill and CopyFrom must refuse each one.
  for (Case c : {Case{11, 0, 1, 1}, Case{0, 5, 1, 1}, Case{10, 0, 1, 1}, Case{0, 4, 1, 1},
                 Case{0, 0, 0, 1}}) {
    EXPECT_EQ(s.ops->Fill(&s, c.x, c.y, c.w, c.h, 0xFFFFFFFF), uefi::kInvalidParameter);
    EXPECT_EQ(s.ops->CopyFrom(&s, &s, 0, 0, c.x, c.y, c.w, c.h, 0), uefi::kInvalidParameter);
  }
  // The empty surface has no pixels, so copying from it, filling it and showing it are all
  // refused.
  EXPECT_EQ(s.ops->CopyFrom(&s, &empty, 0, 0, 0, 0, 1, 1, 0), uefi::kInvalidParameter);
  EXPECT_EQ(empty.ops->Fill(&empty, 0, 0, 1, 1, 1), uefi::kInvalidParameter);
  EXPECT_EQ(empty.ops->Show(&empty, uefi::kBltBufferToVideo, 0, 0, 0, 0, 1, 1, 4),
            uefi::kInvalidParameter);
  for (uint64_t y = 0; y < 4; ++y)
    for (uint64_t x = 0; x < 10; ++x)
      ASSERT_EQ(At(s, x, y), 0u);
}

TEST_F(Surfaces, EmptySurfacesAreRefusedAtCreationAndNeverDivideACopy) {
  for (auto [w, h] : {std::pair<uint64_t, uint64_t>{0, 5}, {5, 0}, {0, 0}}) {
    Surface& s = Make(0, 0);
    EXPECT_EQ(s.ops->Create(&s, w, h), uefi::kInvalidParameter) << w << "x" << h;
    EXPECT_EQ(s.pixels, nullptr);
    EXPECT_EQ(s.width, 0u);
  }
  // A record that claims pixels at width 0 (filled by hand): refused, not a
  // division by zero.
  Surface& target = Make(4, 4);
  Surface& source = Make(2, 2);
  // The copy shares source's pixel buffer but is not in the deque, so only source frees that
  // buffer.
  Surface handMade = source;
  handMade.width = 0;
  EXPECT_EQ(target.ops->CopyFrom(&target, &handMade, 0, 0, 0, 0, 1, 1, 0), uefi::kInvalidParameter);
}

TEST_F(Surfaces, CopyIsCutToTargetAndSource) {
  Surface& big = Make(8, 8);
  Surface& small = Make(3, 2);
  small.ops->Fill(&small, 0, 0, 3, 2, 0xFF0000FF);
  // Asked for far more than the source has: only its 3 x 2 pixels arrive.
  EXPECT_EQ(big.ops->CopyFrom(&big, &small, 0, 0, 6, 7, 100, 100, 0), uefi::kSuccess);
  int painted = 0;
  for (uint64_t y = 0; y < 8; ++y)
    for (uint64_t x = 0; x < 8; ++x)
      painted += At(big, x, y) != 0;
  EXPECT_EQ(painted, 2);  // (6,7) and (7,7): cut to the target's corner
  EXPECT_EQ(At(big, 7, 7), 0xFF0000FFu);
}

TEST_F(Surfaces, ShapesDrawTheirOutlines) {
  Surface& box = Make(8, 8);
  Surface& arrow = Make(16, 16);
  box.ops->DrawShape(&box, os_chooser::kShapeBox);
  EXPECT_EQ(At(box, 4, 4), 0u);
  EXPECT_EQ(At(box, 5, 5), os_chooser::kWhite);
  EXPECT_EQ(At(box, 7, 7), os_chooser::kWhite);
  arrow.ops->DrawShape(&arrow, os_chooser::kShapePointer);
  auto rowWidth = [&](uint64_t y) {
    int n = 0;
    for (uint64_t x = 0; x < 16; ++x)
      n += At(arrow, x, y) != 0;
    return n;
  };
  // Only sample rows of the pointer are checked: 1 pixel at the top, 12 in row 11, 4 in row 12 and
  // 1 in the last row.
  EXPECT_EQ(rowWidth(0), 1);
  EXPECT_EQ(rowWidth(11), 12);
  EXPECT_EQ(rowWidth(12), 4);
  EXPECT_EQ(rowWidth(15), 1);
}

TEST_F(Surfaces, LoadsAPictureAtItsOwnSizeFromAPaddedBuffer) {
  env->AddFirmwareVolume({{os_chooser::kPictureBackground, ReadData("photo_100x50_420.jpg")}});
  Surface& s = Make(0, 0);
  ASSERT_EQ(s.ops->LoadPicture(&s, &os_chooser::kPictureBackground), uefi::kSuccess);
  EXPECT_EQ(s.width, 100u);
  EXPECT_EQ(s.height, 50u);
  const auto& sizes = env->AllocationSizes();
  // The decode buffer is padded to multiples of 16 at 4 bytes a pixel: 100 becomes 112 and 50
  // becomes 64, so the buffer is 28672 bytes, while the surface itself stays 100 x 50.
  EXPECT_NE(std::find(sizes.begin(), sizes.end(), 112u * 64 * 4), sizes.end());
  // The bottom-right pixel is set, so the copy out of the padded buffer reached the picture's last
  // row and column.
  EXPECT_NE(At(s, 99, 49), 0u);
}

TEST_F(Surfaces, LaterVolumeServesWhatTheFirstLacks) {
  env->AddFirmwareVolume({{os_chooser::kPictureOption0, ReadData("option0.jpg")}});
  env->AddFirmwareVolume({{os_chooser::kPictureOption1, ReadData("option1.jpg")}});
  Surface& s = Make(0, 0);
  // The first volume has no Option1 picture, so the load must find it in the second volume.
  EXPECT_EQ(s.ops->LoadPicture(&s, &os_chooser::kPictureOption1), uefi::kSuccess);
  EXPECT_EQ(s.width, 640u);
}

struct LoadFailure {
  const char* name;
  bool volume;
  const char* file;
  uefi::Status volumeStatus;
  // Counted from the allocations made after Make, so 3 means the third one made by LoadPicture.
  uint64_t failAllocation;  // allocation number that fails, 0 for none
  uefi::Status expected;
};

// A test picture; "broken:" before the name cuts its coded data short.
std::vector<uint8_t> Picture(const std::string& name) {
  const std::string broken = "broken:";
  // rfind at position 0 tests for the prefix; names without the prefix are read unchanged.
  if (name.rfind(broken, 0) != 0) return ReadData(name);
  auto file = ReadData(name.substr(broken.size()));
  // Keeps two thirds of the file, so a 3000-byte file becomes 2000 bytes.
  file.resize(file.size() * 2 / 3);
  return file;
}

class PictureFailures : public Surfaces, public testing::WithParamInterface<LoadFailure> {};

TEST_P(PictureFailures, LeaveTheSurfaceEmptyAndFreeEverything) {
  const LoadFailure& c = GetParam();
  if (c.volume) {
    std::map<uefi::Guid, std::vector<uint8_t>, sim::efi::GuidLess> files;
    // A null file name yields a volume that holds no pictures.
    if (c.file != nullptr) files[os_chooser::kPictureOption2] = Picture(c.file);
    env->AddFirmwareVolume(files);
  }
  env->FailVolumeReads(c.volumeStatus);
  Surface& s = Make(0, 0);
  // FailAllocationsFrom takes an absolute count, so the case's number is added to the count
  // already reached.
  if (c.failAllocation != 0) env->FailAllocationsFrom(env->AllocationCount() + c.failAllocation);
  EXPECT_EQ(s.ops->LoadPicture(&s, &os_chooser::kPictureOption2), c.expected);
  // Whatever failed, the surface is left empty; TearDown's leak check then shows that every
  // earlier allocation was freed.
  EXPECT_EQ(s.pixels, nullptr);
  EXPECT_EQ(s.width, 0u);
}

// Each instance takes its test name from the case's name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, PictureFailures,
    testing::Values(
        LoadFailure{"NoVolume", false, nullptr, 0, 0, uefi::kNotFound},
        LoadFailure{"NoFile", true, nullptr, 0, 0, uefi::kNotFound},
        LoadFailure{"VolumeBufferTooSmall", true, "option2.jpg", uefi::kBufferTooSmall, 0,
                    uefi::kBufferTooSmall},
        LoadFailure{"Progressive", true, "photo_100x50_progressive.jpg", 0, 0, uefi::kUnsupported},
        // Allocations: 1 handle buffer, 2 section data, 3 padded pixels, 4 surface pixels.
        LoadFailure{"NoPaddedBuffer", true, "photo_100x50_420.jpg", 0, 3, uefi::kOutOfResources},
        LoadFailure{"NoSurfaceBuffer", true, "photo_100x50_420.jpg", 0, 4, uefi::kOutOfResources},
        // 640 x 240 needs no padding: 3 is the surface, decoded in place.
        LoadFailure{"NoSurfaceBufferInPlace", true, "option2.jpg", 0, 3, uefi::kOutOfResources},
        LoadFailure{"BrokenDataInPlace", true, "broken:option2.jpg", 0, 0,
                    os_chooser::kJpegCorrupt},
        LoadFailure{"BrokenDataPadded", true, "broken:photo_100x50_420.jpg", 0, 0,
                    os_chooser::kJpegCorrupt},
        LoadFailure{"LargerThanTheLargestScreen", true, "claims_65535x65535.jpg", 0, 0,
                    uefi::kUnsupported}),
    [](const testing::TestParamInfo<LoadFailure>& i) { return std::string(i.param.name); });

}  // namespace
