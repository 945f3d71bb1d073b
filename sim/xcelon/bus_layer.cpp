// The coprocessor's bus layer: host version, client enumeration and
// properties, connect and disconnect, and the flow-control credits.
#include <cstdio>

#include "sim/xcelon/xcelon.h"

namespace sim::xcelon {
namespace {

// Bus command codes, read from byte 0 of a bus message. Each reply shown here starts with the
// command code plus 0x80 (0x81 for the host version, 0x84 for enumeration).
constexpr uint8_t kHostVersion = 1, kHostStop = 2, kEnumerate = 4, kProperties = 5, kConnect = 6,
                  kDisconnect = 7, kFlowControl = 8;

}  // namespace

// Lets the host send client `address` one more request, `creditDelayMs` after `after`. Nothing is
// sent when creditBeforeRequest is off, and the first dropCredits calls are counted and swallowed.
void Xcelon::SendCredit(uint8_t address, Nanos after) {
  if (!s_.creditBeforeRequest) return;
  if (creditsDropped_ < s_.dropCredits) {
    ++creditsDropped_;
    Event("fault: a credit for client " + std::to_string(address) + " is never sent");
    return;
  }
  // The connection is checked again when the timer fires, so a disconnect in between cancels the
  // credit.
  Later(after + Ms(s_.creditDelayMs), [this, address] {
    if (connected_.count(address))
      Enqueue(0, 0, Bytes{kFlowControl, address, 1, 0, 0, 0, 0, 0}, false);
  });
}

void Xcelon::HandleBus(uint8_t hostAddress, const Bytes& m) {
  (void)hostAddress;
  // Byte 0 is the command, byte 1 the client address and byte 2 is echoed by connect and
  // disconnect; shorter messages get no reply.
  if (m.size() < 4) {
    Event("bus message shorter than its header: ignored");
    return;
  }
  const uint8_t address = m[1];
  auto client = [&](uint8_t a) -> const ClientSpec* {
    for (const ClientSpec& c : s_.clients)
      if (c.address == a) return &c;
    return nullptr;
  };
  switch (m[0]) {
    case kHostVersion:
      Reply(MessageKind::kBus, m, 0, 0, Bytes{0x81, 0, s_.busMinor, s_.busMajor});
      return;
    case kHostStop:
      Reply(MessageKind::kBus, m, 0, 0, Bytes{0x82, 0, 0, 0});
      return;
    case kEnumerate: {
      // Bytes 4-35 form a 256-bit map: address a sets bit a%8 of byte 4+a/8, so address 9 sets bit
      // 1 of byte 5.
      Bytes r(36, 0);
      r[0] = 0x84;
      for (const ClientSpec& c : s_.clients)
        r[4 + c.address / 8] |= static_cast<uint8_t>(1u << (c.address % 8));
      Reply(MessageKind::kBus, m, 0, 0, r);
      return;
    }
    case kProperties: {
      // Byte 2 is 0 for a known client and 1 for an unknown one. Bytes 22-23 hold 0x2000
      // little-endian, which is 8192.
      Bytes r(28, 0);
      r[0] = 0x85;
      r[1] = address;
      const ClientSpec* c = client(address);
      r[2] = c ? 0 : 1;
      if (c) {
        std::copy(c->identifier.begin(), c->identifier.end(), r.begin() + 4);
        r[20] = 1;     // protocol version
        r[21] = 1;     // connections it takes
        r[22] = 0x00;  // largest message: 8192 bytes
        r[23] = 0x20;
      }
      Reply(MessageKind::kBus, m, 0, 0, r);
      return;
    }
    case kConnect: {
      // Address 0 is refused even when a client claims it. The first credit is timed from the
      // moment the connect reply goes out.
      const bool ok = client(address) != nullptr && address != 0;
      if (ok) connected_.insert(address);
      const Nanos sent = Reply(MessageKind::kBus, m, 0, 0,
                               Bytes{0x86, address, m[2], static_cast<uint8_t>(ok ? 0 : 1)});
      if (ok) SendCredit(address, sent);
      return;
    }
    case kDisconnect: {
      // The host's credits for the address are dropped as well, so a reconnection starts with
      // none. Status 1 means the client was not connected.
      const bool ok = connected_.erase(address) != 0;
      hostCredits_.erase(address);
      Reply(MessageKind::kBus, m, 0, 0,
            Bytes{0x87, address, m[2], static_cast<uint8_t>(ok ? 0 : 1)});
      return;
    }
    case kFlowControl: {
      // Each host credit lets one reply through. A held reply is sent at once in arrival order,
      // that credit is spent, and the client gets a new credit.
      ++hostCredits_[address];
      auto held = heldReplies_.find(address);
      if (held != heldReplies_.end() && !held->second.empty()) {
        Bytes r = std::move(held->second.front());
        held->second.pop_front();
        --hostCredits_[address];
        const Nanos sent = Reply(MessageKind::kClient, r, address, 1, r);
        SendCredit(address, sent);
      }
      return;
    }
    default: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "unknown bus command 0x%02X: no reply", m[0]);
      Event(buf);
    }
  }
}

// Even when no application answers, the client still gets a credit so the host is not stalled.
// Without a host credit the reply waits in heldReplies_ until the flow-control case releases it.
void Xcelon::HandleClient(uint8_t address, const Bytes& m) {
  std::optional<Bytes> reply;
  if (clientHandler_) reply = clientHandler_(address, m);
  if (!reply) {
    Event("no application answers client " + std::to_string(address));
    SendCredit(address, board_.clock.Now());
    return;
  }
  if (HostCredits(address) == 0) {
    Event("reply held until the host grants a credit");
    heldReplies_[address].push_back(*reply);
    return;
  }
  --hostCredits_[address];
  const Nanos sent = Reply(MessageKind::kClient, m, address, 1, *reply);
  SendCredit(address, sent);
}

}  // namespace sim::xcelon
