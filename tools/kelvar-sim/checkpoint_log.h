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
};

class CheckpointLog {
 public:
  // Follows port 0x80 and, when given, the status-code UART.
  void Attach(sim::Board& board, const std::shared_ptr<sim::Uart16550>& statusUart);
  const std::vector<CheckpointEntry>& Entries() const { return entries_; }
  // One line per checkpoint: virtual time in seconds, the code, its name.
  std::string Text() const;
  void Write(const std::string& path) const;  // throws std::runtime_error

 private:
  void SerialByte(uint8_t byte);
  sim::Board* board_ = nullptr;
  std::string line_;
  std::vector<CheckpointEntry> entries_;
};

}  // namespace tool
