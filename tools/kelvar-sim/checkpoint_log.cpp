/*
 * Collects checkpoints from one board's word writes to port 0x80 and its status UART's hexadecimal
 * lines, tagging each with its time and boot number. Attach chains onto both callbacks and keeps
 * the earlier handlers. Entries are never cleared, so they accumulate across boots until Text or
 * Write renders them.
 */
#include "tools/kelvar-sim/checkpoint_log.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "sim/board/checkpoint_names.h"

namespace tool {

void CheckpointLog::Attach(sim::Board& board, const std::shared_ptr<sim::Uart16550>& statusUart,
                           uint32_t boot) {
  board_ = &board;
  boot_ = boot;
  line_.clear();
  auto previous = board.postCodes->onCode;
  // The lambdas hold this, so the log must stay at the same address while the board can still fire
  // these callbacks.
  board.postCodes->onCode = [this, previous](const sim::PostCode& c) {
    if (previous) previous(c);
    if (c.word && c.port == 0x80) entries_.push_back({c.time, c.value, boot_});
  };
  if (statusUart) {
    auto previousByte = statusUart->onByte;
    statusUart->onByte = [this, previousByte](uint8_t b) {
      if (previousByte) previousByte(b);
      SerialByte(b);
    };
  }
}

// A status line is up to four hexadecimal digits and CR LF; anything else on
// the line (the start-up announcement) is not a checkpoint.
void CheckpointLog::SerialByte(uint8_t byte) {
  if (byte == '\r') return;
  if (byte != '\n') {
    if (line_.size() < 64) line_.push_back(static_cast<char>(byte));
    return;
  }
  const std::string line = std::move(line_);
  line_.clear();
  // Only 1 to 4 upper-case hexadecimal digits count: "1A2F" becomes 0x1A2F, while "1a2f", an empty
  // line or a longer announcement (kept to 64 bytes) is dropped.
  if (line.empty() || line.size() > 4) return;
  uint32_t code = 0;
  for (char c : line) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return;
    code = code << 4 | static_cast<uint32_t>(digit);
  }
  entries_.push_back({board_->clock.Now(), static_cast<uint16_t>(code), boot_});
}

std::string CheckpointLog::Text() const {
  std::string out;
  char line[128];
  // Boot headers appear only when the last attached boot number exceeds 1; boot starts at 0, so
  // the first entry always gets one.
  const bool boots = boot_ > 1;
  uint32_t boot = 0;
  for (const CheckpointEntry& e : entries_) {
    if (boots && e.boot != boot) out += "# boot " + std::to_string(e.boot) + "\n";
    boot = e.boot;
    const std::string name = sim::CheckpointName(e.code);
    // Times are printed in seconds, so 1500000000 becomes 1.500000.
    std::snprintf(line, sizeof line, "%11.6f  0x%04X  %s\n", static_cast<double>(e.time) / 1e9,
                  e.code, name.c_str());
    out += line;
  }
  return out;
}

void CheckpointLog::Write(const std::string& path) const {
  std::ofstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot write the checkpoint log " + path);
  f << Text();
}

}  // namespace tool
