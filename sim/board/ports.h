// The board's I/O port bus and the small devices on it that kelvar_main uses:
// the refresh toggle on port 0x61, POST-code recorders on 0x80/0x81 and 0x84,
// and 16550 UARTs at any base.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/board/clock.h"

namespace sim {

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual uint8_t In8(uint16_t port) = 0;
  virtual void Out8(uint16_t port, uint8_t value) = 0;
  // Word access: two byte accesses, low byte first, unless a device knows better.
  virtual uint16_t In16(uint16_t port);
  virtual void Out16(uint16_t port, uint16_t value);
};

class PortBus {
 public:
  // Maps `count` ports from `first` to `device`; a later mapping wins.
  void Map(uint16_t first, uint16_t count, std::shared_ptr<PortDevice> device);
  uint8_t In8(uint16_t port);
  uint16_t In16(uint16_t port);
  void Out8(uint16_t port, uint8_t value);
  void Out16(uint16_t port, uint16_t value);
  // What an unmapped port reads (an open bus floats high).
  void SetDefault(uint8_t value) { default_ = value; }

 private:
  PortDevice* Find(uint16_t port);
  std::map<uint16_t, std::pair<uint16_t, std::shared_ptr<PortDevice>>> ranges_;  // first -> (count, dev)
  uint8_t default_ = 0xFF;
};

// Port 0x61, system control port B. Bit 4 is the refresh toggle, which flips
// every 15 us; each read moves virtual time on by one half-period, so a polled
// delay costs exactly the virtual time it measures.
class SystemControlPort : public PortDevice {
 public:
  static constexpr Nanos kHalfPeriod = 15 * kMicro;
  explicit SystemControlPort(Clock& clock) : clock_(clock) {}
  uint8_t In8(uint16_t port) override;
  void Out8(uint16_t port, uint8_t value) override { latch_ = value & 0x0F; }
  uint64_t Reads() const { return reads_; }

 private:
  Clock& clock_;
  uint8_t latch_ = 0;
  uint64_t reads_ = 0;
};

struct PostCode {
  Nanos time;
  uint16_t port;   // 0x80 (word or byte), 0x81 or 0x84
  uint16_t value;
  bool word;
};

// POST-code display ports 0x80/0x81 and the progress port 0x84: every write
// is recorded with its virtual time.
class PostCodePorts : public PortDevice {
 public:
  explicit PostCodePorts(Clock& clock) : clock_(clock) {}
  uint8_t In8(uint16_t) override { return 0xFF; }
  void Out8(uint16_t port, uint8_t value) override;
  void Out16(uint16_t port, uint16_t value) override;
  const std::vector<PostCode>& Log() const { return log_; }
  std::function<void(const PostCode&)> onCode;

 private:
  Clock& clock_;
  std::vector<PostCode> log_;
};

// A 16550-compatible UART whose transmitter is always ready; every byte sent is
// captured. Divisor and line control are kept so tests can check the set-up.
class Uart16550 : public PortDevice {
 public:
  uint8_t In8(uint16_t port) override;
  void Out8(uint16_t port, uint8_t value) override;
  void SetBase(uint16_t base) { base_ = base; }
  const std::string& Sent() const { return sent_; }
  uint16_t Divisor() const { return static_cast<uint16_t>(dlm_ << 8 | dll_); }
  uint8_t LineControl() const { return lcr_; }
  std::function<void(uint8_t)> onByte;

 private:
  uint16_t base_ = 0x3F8;
  uint8_t lcr_ = 0, dll_ = 0, dlm_ = 0, ier_ = 0, mcr_ = 0, scratch_ = 0;
  std::string sent_;
};

}  // namespace sim
