// The video generation moves on exactly when what could be shown changes, so
// the observers that skip work on an unchanged generation miss nothing.
#include <gtest/gtest.h>

#include "sim/board/video.h"

namespace {

// A register set for one INT 10h call, and whether the video generation must move after it.
struct GenerationCase {
  const char* name;
  uint32_t eax, ebx, ecx, edx;
  bool changes;
};

class VideoGenerationTest : public ::testing::TestWithParam<GenerationCase> {};

// Mode 3 is set first so every case starts from one screen. Only the difference across the single
// call is judged.
TEST_P(VideoGenerationTest, MovesOnlyWhenTheScreenCanChange) {
  const GenerationCase& c = GetParam();
  sim::Video video;
  video.SetVesaMode(0x0003);
  const uint64_t before = video.Generation();
  kelvar::port::BiosRegs r{c.eax, c.ebx, c.ecx, c.edx, 0, 0, 0};
  video.Int10(r);
  EXPECT_EQ(video.Generation() != before, c.changes) << c.name;
}

// Queries and cursor calls leave the generation alone. Mode sets, page selection, scrolling and
// writing a cell move it, since they change what is shown.
INSTANTIATE_TEST_SUITE_P(
    Int10, VideoGenerationTest,
    ::testing::Values(GenerationCase{"set mode", 0x0003, 0, 0, 0, true},
                      GenerationCase{"cursor shape", 0x0100, 0, 0x0607, 0, false},
                      GenerationCase{"set cursor", 0x0200, 0, 0, 0x0510, false},
                      GenerationCase{"get cursor", 0x0300, 0, 0, 0, false},
                      GenerationCase{"select page", 0x0501, 0, 0, 0, true},
                      GenerationCase{"scroll", 0x0601, 0x0700, 0, 0x184F, true},
                      GenerationCase{"read cell", 0x0800, 0, 0, 0, false},
                      GenerationCase{"write cell", 0x0941, 0x0007, 1, 0, true},
                      GenerationCase{"get mode", 0x0F00, 0, 0, 0, false},
                      GenerationCase{"VESA get mode", 0x4F03, 0, 0, 0, false},
                      GenerationCase{"VESA set mode", 0x4F02, 0x0003, 0, 0, true}),
    [](const ::testing::TestParamInfo<GenerationCase>& info) {
      // GoogleTest parameter names may hold only letters, digits and underscores, so spaces become
      // '_'.
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

}  // namespace
