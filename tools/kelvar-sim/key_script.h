// Key scripts: what a user would do at the keyboard, in virtual time.
//
//   expect "text"   wait until the shown page contains the text (virtual time-out)
//   key NAME        one key by name (ESC, ENTER, CTRL-P, F1, a, 7, ...) or a raw key word (0x1C0D)
//   type "text"     the keys of the text
//   wait MS         let MS milliseconds of virtual time pass
//   reset           wait until the platform has reset: the steps after it act
//                   on the next boot (virtual time-out)
//
// The script is a KeySource of the simulated keyboard; it advances whenever the
// firmware uses the keyboard, whenever the screen changes and when its own
// timers fall due on the board's clock.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/board/board.h"

namespace tool {

// A script that cannot be read or parsed: the message names the file, the line
// and what is wrong ("boot.keys:3: unknown key name 'CTRL-Q'").
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The key word of a key name as scripts write it, or nothing.
std::optional<uint16_t> KeyByName(std::string_view name);
// The key word that typing `c` produces on a US keyboard, or nothing.
std::optional<uint16_t> KeyForChar(char c);

class KeyScript : public sim::KeySource {
 public:
  struct Step {
    enum Kind { kExpect, kKeys, kWait, kReset } kind;
    std::string text;            // expect: the text; key, type: as written
    std::vector<uint16_t> keys;  // key, type
    uint32_t ms = 0;             // wait
    int line = 0;
  };

  static KeyScript Load(const std::string& path);                            // throws ScriptError
  static KeyScript Parse(const std::string& text, const std::string& name);  // throws ScriptError
  // No script at all (--batch, or no terminal): no key ever comes, and a
  // firmware that waits for one is stopped with what the screen shows.
  static KeyScript NoKeys();

  KeyScript() = default;
  KeyScript(KeyScript&&) = default;
  KeyScript& operator=(KeyScript&&) = default;
  ~KeyScript() override;  // cancels its timers; the board's hooks then do nothing

  // Becomes the keyboard's key source and follows the board's screen and clock.
  // The script must not be moved after this.
  void Attach(sim::Board& board);
  // Lets go of the board before it goes (a platform reset): its timers are
  // cancelled, and a wait or reaction time under way ends with the boot. The
  // script goes on at its next step on the board it is attached to next; a
  // pending expect then waits for the new boot's screens, with its time-out
  // counted again, and a pending reset step is met.
  void Detach();

  void Poll(sim::Keyboard& keyboard) override;
  void WaitForKey(sim::Keyboard& keyboard) override;  // throws sim::RunError when exhausted

  // Virtual time an `expect` may wait before the run fails (default 60 s).
  void SetExpectTimeout(sim::Nanos t) { expectTimeout_ = t; }
  // Virtual time between a met expectation and the next step, as a person
  // takes a moment to react (so a keyboard flush right after a prompt is
  // printed does not eat the answer).
  static constexpr sim::Nanos kReactionTime = 100 * sim::kMilli;

  bool Finished() const { return next_ >= steps_.size(); }
  // Throws sim::RunError when the script has a step left that can no longer be
  // met (called when the run ends): "boot.keys:4: expected text \"X\" never appeared".
  void CheckFinished();
  const std::vector<Step>& Steps() const { return steps_; }

 private:
  void Advance();  // runs steps while they can run now
  bool ScreenContains(const std::string& text) const;
  // Why no key comes and what the firmware shows meanwhile: "the key script
  // has ended (after boot.keys:9); the screen shows \"...\"".
  std::string NoMoreKeys() const;

  std::string name_;
  bool noScript_ = false;
  std::vector<Step> steps_;
  size_t next_ = 0;
  sim::Board* board_ = nullptr;
  uint32_t boot_ = 0;  // boards attached so far: the boot the script is on
  // The boot a pending reset step started waiting in.
  std::optional<uint32_t> resetAwaitedIn_;
  sim::Nanos expectTimeout_ = 60 * sim::kSecond;
  bool waiting_ = false;    // a timer (wait or reaction time) holds the script
  uint64_t stepTimer_ = 0;  // the wait or reaction-time timer
  // The pending expect was last searched for at this video generation and
  // not found: until the screen changes, searching again cannot find it.
  std::optional<std::pair<size_t, uint64_t>> notFoundAt_;  // (step, generation)
  uint64_t timeoutTimer_ = 0;                              // the pending expect's time-out
  // Since when the firmware has polled an empty keyboard with the script ended.
  std::optional<sim::Nanos> exhaustedSince_;
  // Shared with the board's hooks, which do nothing once the script is gone.
  std::shared_ptr<KeyScript*> self_;
};

}  // namespace tool
