// The remote-assistance wizard run on a simulated board against the
// simulated application, with a user who answers what the screen shows: each
// step names a text and the keys to press once the wizard waits for a key
// with that text on screen. Keys are only given to a blocking read, so the
// wizard's dropping of pending keys never loses them. Every screen shown is
// sampled every 250 ms of virtual time, so messages that stay a while can be
// looked for afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kelvar/assist/assistance_wizard.h"
#include "kelvar/platform/console.h"
#include "kelvar/state/boot_state.h"
#include "sim/board/errors.h"
#include "sim/board/keyboard.h"
#include "tests/hostif/hostif_fixture.h"

namespace assist_test {

class WizardTest : public testing_support::HostIfTest, public sim::KeySource {
 protected:
  struct Step {
    std::string when;
    std::vector<uint16_t> keys;
    std::function<void()> before;  // runs before the keys go in
  };

  void SetUp() override {
    HostIfTest::SetUp();
    std::memset(&kelvar::gBoot, 0, sizeof kelvar::gBoot);
  }

  // The user: when the wizard waits with `when` on screen, press `keys`.
  void Answer(const std::string& when, std::vector<uint16_t> keys,
              std::function<void()> before = {}) {
    steps_.push_back({when, std::move(keys), std::move(before)});
  }
  static std::vector<uint16_t> Text(const std::string& text) {
    std::vector<uint16_t> keys;
    for (char c : text)
      keys.push_back(static_cast<uint8_t>(c));
    return keys;
  }

  // Runs the wizard as the boot does, with the console open; the result.
  int Run() {
    Start();
    app.OnCoprocessorReset(
        [this] { board.clock.After(sim::kMilli, [this] { xc->ResetCoprocessor(); }); });
    board.keyboard.SetSource(this);
    kelvar::OpenConsole();
    Sample();
    const int result = kelvar::RunAssistanceWizard();
    board.keyboard.SetSource(nullptr);
    EXPECT_EQ(next_, steps_.size()) << "steps left when the wizard ended: " << Pending();
    return result;
  }

  // The shown page, rows joined by line feeds.
  std::string Screen() const {
    std::string s;
    for (int row = 0; row < 25; ++row)
      s += Row(board.video.ShownPage(), row) + "\n";
    return s;
  }
  // Some screen, sampled or waited on, showed the text.
  bool Shown(const std::string& text) const {
    for (const std::string& s : seen_)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  // Host-interface requests of one command, in order.
  std::vector<sim::xcelon::Bytes> RequestsOf(uint32_t command) const {
    std::vector<sim::xcelon::Bytes> out;
    for (const auto& r : Requests())
      if ((r[4] | r[5] << 8 | r[6] << 16 | uint32_t(r[7]) << 24) == command) out.push_back(r);
    return out;
  }
  sim::xcelon::AssistState& Service() { return app.State(); }

 private:
  void Poll(sim::Keyboard&) override {}
  void WaitForKey(sim::Keyboard& keyboard) override {
    const std::string screen = Screen();
    seen_.push_back(screen);
    if (next_ < steps_.size() && screen.find(steps_[next_].when) != std::string::npos) {
      Step& step = steps_[next_++];
      if (step.before) step.before();
      for (uint16_t k : step.keys)
        keyboard.Push(k);
      return;
    }
    throw sim::RunError("the wizard waits for a key on this screen, expected \"" + Pending() +
                        "\":\n" + screen);
  }
  std::string Pending() const { return next_ < steps_.size() ? steps_[next_].when : "(none)"; }
  void Sample() {
    seen_.push_back(Screen());
    board.clock.After(250 * sim::kMilli, [this] { Sample(); });
  }

  std::vector<Step> steps_;
  size_t next_ = 0;
  std::vector<std::string> seen_;
};

}  // namespace assist_test
