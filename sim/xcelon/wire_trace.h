// The decoded mailbox conversation: every fragment and every whole message in
// both directions, with its virtual time, addresses, kind (bus, credit,
// kernel, host interface), its name and key fields, and its bytes.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "sim/board/clock.h"

namespace sim::xcelon {

enum class Direction { kToXc, kToHost };

// What a message is, from its addresses: coprocessor address 0 the bus
// (command 8 a credit), 7 from host 0 the kernel, anything else a client.
enum class MessageKind { kBus, kCredit, kKernel, kClient };
MessageKind Classify(uint8_t xcAddress, uint8_t hostAddress, const std::vector<uint8_t>& bytes);

// "GetRule id=0x1D" / "GetRule reply result=0 length=4 data=00 20 00 00".
// Secrets (passwords, the PPS, passcodes) are given as their length,
// "VerifyPassword (8 characters)", unless `showSecrets` (trace_secrets.h).
std::string DescribeMessage(MessageKind kind, Direction direction,
                            const std::vector<uint8_t>& bytes, bool showSecrets = false);

class WireTrace {
 public:
  // By default the trace shows a secret's length only, in the decoded line and
  // in the byte dump (each of its bytes "**"); `showSecrets` shows them whole.
  explicit WireTrace(std::ostream& out, bool showSecrets = false)
      : out_(out), showSecrets_(showSecrets) {}
  void Fragment(Nanos time, Direction direction, uint32_t header,
                const std::vector<uint8_t>& payload);
  void Message(Nanos time, Direction direction, uint8_t xcAddress, uint8_t hostAddress,
               const std::vector<uint8_t>& bytes);
  // Register-level events: ready bits, link reset, resets, configuration writes.
  void Event(Nanos time, const std::string& text);

 private:
  void Line(Nanos time, const std::string& direction, const std::string& kind,
            const std::string& text);
  std::ostream& out_;
  bool showSecrets_;
};

}  // namespace sim::xcelon
