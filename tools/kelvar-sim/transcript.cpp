/*
 * Keeps the screens a run showed so they can be written out as text. Attach chains onto the
 * board's clear and key-wait hooks, and both call Take. Take skips a look when the video
 * generation has not moved since the last one, skips a blank page, and skips a page that matches
 * the previous screen of the same boot. Text then renders every kept screen, adding boot headers
 * when the run went past boot 1.
 */
#include "tools/kelvar-sim/transcript.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "tools/kelvar-sim/cp437.h"

namespace tool {
namespace {

// Walks a's cells and reads b at the same index, so both pages must hold the same number of cells;
// both character and attribute must match.
bool SamePage(const sim::TextPage& a, const sim::TextPage& b) {
  for (size_t i = 0; i < a.cells.size(); ++i)
    if (a.cells[i].ch != b.cells[i].ch || a.cells[i].attr != b.cells[i].attr) return false;
  return true;
}

}  // namespace

// The board outlives the transcript in every run (both belong to one boot), so
// the hooks may hold `this`.
void Transcript::Attach(sim::Board& board, uint32_t boot) {
  board_ = &board;
  boot_ = boot;
  lookedAt_.reset();
  // Each hook first calls the hook it replaced, so the terminal's hooks and these both run
  // whichever was attached first.
  board.video.onBeforeClear = [this, previous = std::move(board.video.onBeforeClear)] {
    if (previous) previous();
    Take("clear");
  };
  board.keyboard.onIdle = [this, previous = std::move(board.keyboard.onIdle)] {
    if (previous) previous();
    Take("key wait");
  };
}

void Transcript::Take(const std::string& reason) {
  if (board_ == nullptr) return;
  const uint64_t generation = board_->video.Generation();
  // The same generation means the video has not changed since the last look, so the many polls of
  // one key wait return here; the generation is recorded before the blank check so a blank page is
  // not examined again either.
  if (lookedAt_ == generation) return;
  lookedAt_ = generation;
  const sim::TextPage& page = board_->video.Page(board_->video.ShownPage());
  if (page.Blank()) return;
  // Only the previous screen of the same boot is compared, so an identical page at the start of a
  // new boot is still kept.
  if (!screens_.empty() && screens_.back().boot == boot_ && SamePage(screens_.back().page, page))
    return;
  screens_.push_back(Screen{board_->clock.Now(), reason, page, boot_});
}

std::optional<Screen> Transcript::LastNonEmpty() const {
  for (auto it = screens_.rbegin(); it != screens_.rend(); ++it)
    if (!it->page.Blank()) return *it;
  return std::nullopt;
}

// Characters are written as UTF-8 through code page 437, so frames and shades
// read as they looked; the NUL character is a blank.
std::string Transcript::Text() const {
  std::string out;
  // Boot headers appear only if the last screen's boot is above 1; for screens of boots 1, 1, 2 a
  // header comes before the first and before the third.
  const bool boots = !screens_.empty() && screens_.back().boot > 1;
  for (size_t n = 0; n < screens_.size(); ++n) {
    const Screen& s = screens_[n];
    if (boots && (n == 0 || screens_[n - 1].boot != s.boot))
      out += "=== boot " + std::to_string(s.boot) + " ===\n";
    char head[96];
    std::snprintf(head, sizeof head, "=== screen %zu at %.3f s (", n + 1,
                  static_cast<double>(s.time) / static_cast<double>(sim::kSecond));
    out += head + s.reason + ") ===\n";
    for (int row = 0; row < sim::kRows; ++row) {
      int end = sim::kColumns;
      // Trailing spaces and NULs are trimmed, so an all-blank row becomes an empty line.
      while (end > 0 && (s.page.At(row, end - 1).ch == ' ' || s.page.At(row, end - 1).ch == 0))
        --end;
      for (int column = 0; column < end; ++column)
        out += Cp437ToUtf8(s.page.At(row, column).ch);
      out += '\n';
    }
  }
  return out;
}

void Transcript::Write(const std::string& path) const {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file)
    throw std::runtime_error(path + ": cannot write the transcript: " + std::strerror(errno));
  file << Text();
  file.close();
  // Only the open failure carries errno's text; this check catches a failed write or close.
  if (!file) throw std::runtime_error(path + ": cannot write the transcript");
}

}  // namespace tool
