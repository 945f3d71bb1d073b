// Interactive runs: an ncurses 80 x 25 view of the shown page with the real
// colours and box-drawing glyphs, and the terminal's keys turned into BIOS key
// words. Virtual time is paced to the wall clock so the hot-key window lasts
// as long as it would on the real board.
#pragma once

#include <memory>
#include <string>

#include "sim/board/board.h"

namespace tool {

class Terminal : public sim::KeySource {
 public:
  Terminal();
  ~Terminal() override;  // restores the terminal
  void Attach(sim::Board& board);
  void Poll(sim::Keyboard& keyboard) override;
  void WaitForKey(sim::Keyboard& keyboard) override;
  // A line under the screen until the next key (the status of a boot that
  // reset the platform, while the next one starts).
  void Notice(const std::string& text);
  // Shows the final screen and waits for one key before the terminal is restored.
  void Finish(const std::string& statusLine);
  // The user ended the run with Ctrl-C (kelvar-sim then exits with 130, as
  // shells expect of an interrupted program).
  bool Interrupted() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tool
