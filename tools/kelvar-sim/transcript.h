// The screens a user saw during a run, as text: a screen is taken when the
// display is about to be cleared or its mode set, when the firmware waits for
// a key, and at the end; an unchanged or blank screen is not taken twice.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/board/board.h"

namespace tool {

struct Screen {
  sim::Nanos time;
  std::string reason;  // "clear", "key wait", "end"
  sim::TextPage page;  // the shown page, characters and attributes
  uint32_t boot = 1;   // the boot of the run it belongs to
};

class Transcript {
 public:
  // Hooks the board's video and keyboard; keeps the screens in memory. The
  // board of each later boot of the run is attached with its number.
  void Attach(sim::Board& board, uint32_t boot = 1);
  void Take(const std::string& reason);  // snapshot of the shown page now
  const std::vector<Screen>& Screens() const { return screens_; }
  // The last screen that was not blank, if any.
  std::optional<Screen> LastNonEmpty() const;
  // 25 rows of text per screen, trailing blanks trimmed, screens separated by
  // a marked line "=== screen N at S.SSS s (reason) ===". When the run made
  // more than one boot, each boot's screens follow a line "=== boot B ===" (the
  // times are those of its own board, from its power-on).
  std::string Text() const;
  void Write(const std::string& path) const;  // throws std::runtime_error

 private:
  sim::Board* board_ = nullptr;
  uint32_t boot_ = 1;
  std::vector<Screen> screens_;
  // The video generation of the last look: an unchanged screen gives the same
  // answer, so the keyboard polls of a key wait do not compare it again.
  std::optional<uint64_t> lookedAt_;
};

}  // namespace tool
