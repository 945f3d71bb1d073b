// A whole simulated desktop for boot-flow tests: the default board's
// processor, chipset and inventory sources, a coprocessor of the scenario
// given with its manageability application, and keys queued by the test
// (a blocking key read with none queued ends the run).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kelvar/state/boot_state.h"
#include "sim/board/board_file.h"
#include "sim/board/boot_frame.h"
#include "sim/board/errors.h"
#include "sim/xcelon/app_management.h"
#include "sim/xcelon/xcelon.h"
#include "tests/support/board_fixture.h"

namespace testing_support {

class QueuedKeys : public sim::KeySource {
 public:
  void Poll(sim::Keyboard&) override {}
  void WaitForKey(sim::Keyboard&) override { throw sim::RunError("no key queued"); }
};

class BootTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    board.keyboard.SetSource(&keys_);
    board.video.onBeforeClear = [this] {
      std::string s;
      for (int r = 0; r < 25; ++r)
        s += Row(board.video.ShownPage(), r) + "\n";
      screens.push_back(s);
    };
  }

  // A coprocessor at `address` with its application.
  std::shared_ptr<sim::xcelon::Xcelon> AddCorvex(
      const sim::xcelon::Scenario& scenario = sim::xcelon::DefaultScenario(),
      uint16_t address = 0x00B0) {
    auto xc = sim::xcelon::Xcelon::Install(board, address, scenario);
    app = std::make_shared<sim::xcelon::ManagementApp>(scenario.application);
    xc->SetClientHandler(sim::xcelon::ManagementApp::SharedHandler(app, board.clock));
    return xc;
  }

  // Places the board's inventory sources and the frame, then boots.
  uint32_t Boot(sim::BootFrameSetup setup = {}) {
    const sim::InventoryPlacement placed = sim::PlaceBoard(board, description);
    setup.smbiosEntryAddress = placed.smbiosEntryPoint;
    setup.rsdtAddress = placed.rsdt;
    setup.fruListAddress = placed.fruList;
    setup.mediaListAddress = placed.mediaList;
    setup.inventoryPresence = placed.presence;
    return BootMain(sim::PlaceBootFrame(board, setup));
  }

  // Everything the screens showed, taken before each clear and at the end.
  std::string AllScreens() {
    std::string all;
    for (const std::string& s : screens)
      all += s;
    for (int r = 0; r < 25; ++r)
      all += Row(board.video.ShownPage() < 0 ? 0 : board.video.ShownPage(), r) + "\n";
    return all;
  }

  void Press(uint16_t key) { board.keyboard.Push(key); }

  sim::BoardDescription description = sim::DefaultBoardDescription();
  std::shared_ptr<sim::xcelon::ManagementApp> app;
  std::vector<std::string> screens;

 private:
  QueuedKeys keys_;
};

}  // namespace testing_support
