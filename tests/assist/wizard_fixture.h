// The remote-assistance wizard run on a simulated board against the
// simulated application, with a user who answers what the screen shows: each
// step names a text and the keys to press once the wizard waits for a key
// with that text on screen. Keys are given to a blocking read, so the
// wizard's dropping of pending keys never loses them; a step may instead be
// pressed while the wizard polls with its text on screen (AnswerWhilePolling). Every screen shown
// is sampled every 250 ms of virtual time, so messages that stay a while can be looked for
// afterwards. A test may instead stop the wizard at the first wait after its last step
// (StopWhenDone) to look at where a key led.
//
// Each test gets a fresh board and service: a table of cases is a
// parameterised test, one case a test, so a case that fails leaves nothing
// behind for the next. Virtual time is capped, so a wizard that never
// waits for a key fails the test instead of hanging it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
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
    bool polled = false;           // pressed while the wizard polls, not when it blocks
  };

  // Given back by Run when the wizard was stopped at a wait (StopWhenDone).
  static constexpr int kStopped = -1;
  // Virtual time a test may take: the longest bounded wait is 100 polls of
  // 500 ms, and three of those in a row stay well below.
  static constexpr sim::Nanos kTimeLimit = 300 * sim::kSecond;

  void SetUp() override {
    HostIfTest::SetUp();
    std::memset(&kelvar::gBoot, 0, sizeof kelvar::gBoot);
    board.clock.SetLimit(kTimeLimit);
  }

  // The user: when the wizard waits with `when` on screen, press `keys`.
  void Answer(const std::string& when, std::vector<uint16_t> keys,
              std::function<void()> before = {}) {
    steps_.push_back({when, std::move(keys), std::move(before)});
  }
  // The user presses `keys` while the wizard works with `when` on screen
  // and only looks for a key now and then (a wait that a key may end).
  void AnswerWhilePolling(const std::string& when, std::vector<uint16_t> keys) {
    steps_.push_back({when, std::move(keys), {}, true});
  }
  static std::vector<uint16_t> Text(const std::string& text) {
    std::vector<uint16_t> keys;
    for (char c : text)
      keys.push_back(static_cast<uint8_t>(c));
    return keys;
  }

  // After the last step, the wizard's next wait for a key stops it: Run
  // gives back kStopped with the screen it waited on still shown.
  void StopWhenDone() { stopWhenDone_ = true; }

  // Runs the wizard as the boot does, with the console open; the result.
  int Run() {
    Start();
    app.OnCoprocessorReset(
        [this] { board.clock.After(sim::kMilli, [this] { xc->ResetCoprocessor(); }); });
    app.State().onRefusal = [this](const std::string& why) { refusals_.push_back(why); };
    board.keyboard.SetSource(this);
    kelvar::OpenConsole();
    Sample();
    int result = kStopped;
    try {
      result = kelvar::RunAssistanceWizard();
    } catch (const Stop&) {
    }
    board.keyboard.SetSource(nullptr);
    EXPECT_EQ(next_, steps_.size()) << "steps left when the wizard ended: " << Pending();
    EXPECT_TRUE(refusals_.empty()) << "the service refused a request: " << refusals_.front();
    return result;
  }
  // What the service refused, with its reasons (a test that expects one
  // takes them, so Run does not complain).
  std::vector<std::string> TakeRefusals() { return std::exchange(refusals_, {}); }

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
  // Host-interface requests of one command, in order, from the `from`th
  // request on.
  std::vector<sim::xcelon::Bytes> RequestsOf(uint32_t command, size_t from = 0) const {
    std::vector<sim::xcelon::Bytes> out;
    for (size_t i = from; i < Requests().size(); ++i) {
      if (CommandOf(Requests()[i]) == command) out.push_back(Requests()[i]);
    }
    return out;
  }
  static uint32_t CommandOf(const sim::xcelon::Bytes& r) {
    return r[4] | r[5] << 8 | r[6] << 16 | uint32_t(r[7]) << 24;
  }
  // The payload of a request (behind its 12-byte header).
  static sim::xcelon::Bytes Payload(const sim::xcelon::Bytes& request) {
    return sim::xcelon::Bytes(request.begin() + 12, request.end());
  }
  sim::xcelon::AssistState& Service() { return app.State(); }

 private:
  void Poll(sim::Keyboard& keyboard) override {
    if (next_ >= steps_.size() || !steps_[next_].polled) return;
    if (Screen().find(steps_[next_].when) == std::string::npos) return;
    for (uint16_t k : steps_[next_++].keys)
      keyboard.Push(k);
  }
  struct Stop {};
  void WaitForKey(sim::Keyboard& keyboard) override {
    const std::string screen = Screen();
    seen_.push_back(screen);
    if (stopWhenDone_ && next_ == steps_.size()) throw Stop{};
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
  std::vector<std::string> refusals_;
  bool stopWhenDone_ = false;
};

}  // namespace assist_test
