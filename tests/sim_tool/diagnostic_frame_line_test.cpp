// The diagnostic screen's frame-pointer line under the native runner: the
// frame copy's offset in the image when the build made one, else its offset
// inside the boot state; never the host address, which address-space
// randomisation moves from run to run.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>

#include "kelvar/state/boot_state.h"
#include "kelvar/state/frame.h"
#include "sim/board/errors.h"
#include "sim/runner/image_runner.h"
#include "sim/runner/runner.h"
#include "sim/runner/symbol_map.h"
#include "sim/xcelon/scenario.h"
#include "tools/kelvar-sim/sim_options.h"
#include "tools/kelvar-sim/transcript.h"

namespace tool {
namespace {

class NoKeys : public sim::KeySource {
 public:
  void Poll(sim::Keyboard&) override {}
  void WaitForKey(sim::Keyboard&) override { throw sim::RunError("no key"); }
};

TEST(DiagnosticFrameLine, ShowsTheImageOffsetOfTheFrameCopy) {
  sim::Board board;
  NoKeys keys;
  board.keyboard.SetSource(&keys);
  SimOptions options;
  sim::BootFrameSetup frame;
  frame.bootOptions = kelvar::BO_OEM_DEBUG;
  AttachPlatform(board, options, sim::xcelon::DefaultScenario(), frame, nullptr, 1);
  Transcript transcript;
  transcript.Attach(board, 1);
  const sim::RunResult result =
      sim::MakeNativeRunner()->Boot(board, sim::PlaceBootFrame(board, frame));
  ASSERT_TRUE(result.completed) << result.error;
  transcript.Take("end");

  const sim::SymbolMap symbols = sim::SymbolMap::Load(sim::SymbolsPathFor(sim::DefaultImagePath()));
  const uint32_t base = symbols.Find("kelvar::gBoot").value_or(0);
  const auto inside = static_cast<uint32_t>(reinterpret_cast<const char*>(&kelvar::gBoot.frame) -
                                            reinterpret_cast<const char*>(&kelvar::gBoot));
  char want[64];
  std::snprintf(want, sizeof want, "Kelvar Parameter Frame Pointer  %08X",
                (base + inside) & 0xFFFF);
  EXPECT_NE(transcript.Text().find(want), std::string::npos) << want << "\n" << transcript.Text();
}

}  // namespace
}  // namespace tool
