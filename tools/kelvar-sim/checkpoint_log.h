// The checkpoints a run emitted, as a POST-code display or a serial terminal
// would have seen them: words written to port 0x80 and the hexadecimal lines
// sent on the status-code serial port.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sim/board/board.h"

namespace tool {

struct CheckpointEntry {
  sim::Nanos time;
  uint16_t code;
  uint32_t boot = 1;
};

class CheckpointLog {
 public:
  // Follows port 0x80 and, when given, the status-code UART, of the board of
  // boot number `boot` of the run.
  void Attach(sim::Board& board, const std::shared_ptr<sim::Uart16550>& statusUart,
              uint32_t boot = 1);
  const std::vector<CheckpointEntry>& Entries() const { return entries_; }
  // One line per checkpoint: virtual time in seconds, the code, its name.
  // When the run made more than one boot, each boot's lines follow a line
  // "# boot B" (times from that boot's power-on).
  std::string Text() const;
  void Write(const std::string& path) const;  // throws std::runtime_error

 private:
  void SerialByte(uint8_t byte);
  sim::Board* board_ = nullptr;
  uint32_t boot_ = 1;
  std::string line_;
  std::vector<CheckpointEntry> entries_;
};

}  // namespace tool
