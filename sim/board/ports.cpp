/*
 * Routes I/O port accesses through PortBus to the device whose range holds the port. Unmapped
 * reads return default_ (in both bytes for In16), and unmapped writes are dropped. A 16-bit access
 * defaults to two byte accesses, low port first. Three devices are defined: a system control port
 * whose bit 4 toggles with virtual time, a sink that logs every output with its time, and a 16550
 * UART that records transmitted bytes.
 */
#include "sim/board/ports.h"

namespace sim {

uint16_t PortDevice::In16(uint16_t port) {
  return static_cast<uint16_t>(In8(port) | In8(static_cast<uint16_t>(port + 1)) << 8);
}

void PortDevice::Out16(uint16_t port, uint16_t value) {
  Out8(port, static_cast<uint8_t>(value));
  Out8(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

void PortBus::Map(uint16_t first, uint16_t count, std::shared_ptr<PortDevice> device) {
  // Drop ranges the new one overlaps, so lookups stay unambiguous.
  for (auto it = ranges_.begin(); it != ranges_.end();) {
    const uint32_t a = it->first, b = a + it->second.first;
    // Ranges are half-open and compared in 32 bits: with an existing range at 0x60 of count 5,
    // mapping 0x62 with count 2 removes it, since 0x60 < 0x64 and 0x62 < 0x65.
    if (a < static_cast<uint32_t>(first) + count && first < b)
      it = ranges_.erase(it);
    else
      ++it;
  }
  ranges_[first] = {count, std::move(device)};
}

PortDevice* PortBus::Find(uint16_t port) {
  auto it = ranges_.upper_bound(port);
  if (it == ranges_.begin()) return nullptr;
  --it;
  // In 32 bits, first + count cannot wrap, so a range at 0xFFF8 with count 8 still covers 0xFFFF.
  return port < static_cast<uint32_t>(it->first) + it->second.first ? it->second.second.get()
                                                                    : nullptr;
}

uint8_t PortBus::In8(uint16_t port) {
  PortDevice* d = Find(port);
  return d ? d->In8(port) : default_;
}

uint16_t PortBus::In16(uint16_t port) {
  PortDevice* d = Find(port);
  return d ? d->In16(port) : static_cast<uint16_t>(default_ << 8 | default_);
}

void PortBus::Out8(uint16_t port, uint8_t value) {
  if (PortDevice* d = Find(port)) d->Out8(port, value);
}

void PortBus::Out16(uint16_t port, uint16_t value) {
  if (PortDevice* d = Find(port)) d->Out16(port, value);
}

uint8_t SystemControlPort::In8(uint16_t) {
  ++reads_;
  // Every read advances time by one half period, so two reads in a row return bit 4 with opposite
  // values, whatever else the latch holds.
  clock_.Advance(kHalfPeriod);
  const uint8_t toggle = ((clock_.Now() / kHalfPeriod) & 1) ? 0x10 : 0x00;
  return static_cast<uint8_t>(latch_ | toggle);
}

void PostCodePorts::Out8(uint16_t port, uint8_t value) {
  log_.push_back(PostCode{clock_.Now(), port, value, false});
  if (onCode) onCode(log_.back());
}

void PostCodePorts::Out16(uint16_t port, uint16_t value) {
  log_.push_back(PostCode{clock_.Now(), port, value, true});
  if (onCode) onCode(log_.back());
}

uint8_t Uart16550::In8(uint16_t port) {
  // Bit 7 of the line control register switches offsets 0 and 1 to the divisor latch bytes.
  const bool dlab = (lcr_ & 0x80) != 0;
  switch (port - base_) {
    case 0:
      return dlab ? dll_ : 0;  // receiver buffer: nothing ever arrives
    case 1:
      return dlab ? dlm_ : ier_;
    case 2:
      return 0x01;  // no interrupt pending
    case 3:
      return lcr_;
    case 4:
      return mcr_;
    case 5:
      return 0x60;  // transmitter holding register and shifter empty
    case 6:
      return 0xB0;  // modem status: CTS, DSR, DCD
    case 7:
      return scratch_;
    default:
      return 0xFF;
  }
}

void Uart16550::Out8(uint16_t port, uint8_t value) {
  const bool dlab = (lcr_ & 0x80) != 0;
  switch (port - base_) {
    case 0:
      if (dlab) {
        dll_ = value;
      } else {
        sent_.push_back(static_cast<char>(value));
        if (onByte) onByte(value);
      }
      break;
    case 1:
      (dlab ? dlm_ : ier_) = value;
      break;
    case 3:
      lcr_ = value;
      break;
    case 4:
      mcr_ = value;
      break;
    case 7:
      scratch_ = value;
      break;
    default:
      break;
  }
}

}  // namespace sim
