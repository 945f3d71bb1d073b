// A whole simulated desktop for boot-flow tests: the default board's
// processor, chipset and inventory sources, a coprocessor of the scenario
// given with its manageability application, and keys queued by the test
// (a blocking key read with none queued ends the run).
#pragma once

#include <functional>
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

// Keys queued by the test, and a hook the test may set that sees every
// keyboard call first (to press a key once a screen has come).
class QueuedKeys : public sim::KeySource {
 public:
  void Poll(sim::Keyboard& keyboard) override {
    if (hook) hook(keyboard);
  }
  // A blocking read gives the hook up to 10 s of virtual time, as a user
  // who reads the screen before pressing.
  void WaitForKey(sim::Keyboard& keyboard) override {
    for (int ms = 0; hook && keyboard.Empty() && ms < 10000; ++ms) {
      hook(keyboard);
      if (keyboard.Empty()) clock->Advance(sim::kMilli);
    }
    if (keyboard.Empty()) throw sim::RunError("no key queued");
  }
  std::function<void(sim::Keyboard&)> hook;
  sim::Clock* clock = nullptr;
};

class BootTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    board.keyboard.SetSource(&keys_);
    keys_.clock = &board.clock;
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
  // `hook` sees every keyboard call of the firmware before it is answered.
  void OnKeyboard(std::function<void(sim::Keyboard&)> hook) { keys_.hook = std::move(hook); }
  // The shown page holds `text` on one of its rows.
  bool Shows(const std::string& text) {
    const int page = board.video.ShownPage() < 0 ? 0 : board.video.ShownPage();
    for (int r = 0; r < 25; ++r)
      if (Row(page, r).find(text) != std::string::npos) return true;
    return false;
  }
  // How many requests of host-interface command `code` the application saw.
  size_t Requests(uint32_t code) const {
    size_t n = 0;
    for (const auto& r : app->Requests())
      if (r.size() >= 8 &&
          (r[4] | r[5] << 8 | r[6] << 16 | static_cast<uint32_t>(r[7]) << 24) == code)
        ++n;
    return n;
  }

  sim::BoardDescription description = sim::DefaultBoardDescription();
  std::shared_ptr<sim::xcelon::ManagementApp> app;
  std::vector<std::string> screens;

 private:
  QueuedKeys keys_;
};

}  // namespace testing_support
