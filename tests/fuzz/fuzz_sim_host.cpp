// libFuzzer target: the simulated coprocessor (mailbox registers, fragment
// assembly, bus layer, kernel, management application) against a host that
// writes whatever the input says (records of sim_host_records.h). Each input
// gets a fresh board and coprocessor of the healthy scenario. A malformed
// request must get an answer or an event, never corrupt the simulator's
// memory or throw.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kelvar/mailbox/corvex_device.h"
#include "sim/board/board.h"
#include "sim/xcelon/app_management.h"
#include "sim/xcelon/xcelon.h"

namespace {

constexpr uint32_t kHostWindow = 0x0, kHostControl = 0x4, kXcWindow = 0x8, kXcControl = 0xC;
constexpr uint32_t kNotify = 1u << 2, kReady = 1u << 3;
constexpr sim::Nanos kMs = sim::kMilli;

class Host {
 public:
  Host()
      : xc_(sim::xcelon::Xcelon::Install(board_, kelvar::kDefaultCorvexDevice,
                                         sim::xcelon::DefaultScenario())) {
    xc_->SetClientHandler(app_.Handler(board_.clock));
    for (int i = 0; i < 100 && !(xc_->ReadRegister(kXcControl) & kReady); ++i)
      board_.clock.Advance(kMs);
    xc_->WriteRegister(kHostControl, kReady | kNotify);
  }

  // Frames a message into fragments as a host does (at most depth - 1 slots
  // each), waiting a little for room.
  void Send(uint8_t xcAddress, uint8_t hostAddress, const uint8_t* bytes, size_t length) {
    const uint32_t depth = xc_->ReadRegister(kHostControl) >> 24;
    const size_t most = depth > 1 ? (depth - 1) * 4 : 4;
    size_t sent = 0;
    do {
      const size_t n = length - sent < most ? length - sent : most;
      const bool last = sent + n == length;
      const uint32_t header = xcAddress | static_cast<uint32_t>(hostAddress) << 8 |
                              static_cast<uint32_t>(n & 0x1FF) << 16 | (last ? 1u << 31 : 0);
      for (int i = 0; i < 50 && Free() < (n + 3) / 4 + 1; ++i)
        board_.clock.Advance(kMs);
      xc_->WriteRegister(kHostWindow, header);
      for (size_t at = 0; at < n; at += 4) {
        uint32_t slot = 0;
        for (size_t k = 0; k < 4 && at + k < n; ++k)
          slot |= static_cast<uint32_t>(bytes[sent + at + k]) << (8 * k);
        xc_->WriteRegister(kHostWindow, slot);
      }
      Notify();
      sent += n;
    } while (sent < length);
  }

  // Raw register work: pairs (what, value).
  void Raw(const uint8_t* bytes, size_t length) {
    for (size_t at = 0; at + 8 <= length; at += 8) {
      const uint32_t what = Le32(bytes + at), value = Le32(bytes + at + 4);
      switch (what % 6) {
        case 0:
          xc_->WriteRegister(kHostWindow, value);
          break;
        case 1:
          xc_->WriteRegister(kHostControl, value);
          break;
        case 2:
          xc_->ReadRegister(kXcWindow);
          break;
        case 3:
          xc_->WriteConfig8(static_cast<uint16_t>(value & 0xFF), static_cast<uint8_t>(value >> 8));
          break;
        case 4:
          board_.clock.Advance((value & 0xFFFF) * kMs);
          break;
        case 5:
          xc_->ReadConfig8(static_cast<uint16_t>(value & 0xFF));
          break;
      }
    }
  }

  // Lets the coprocessor answer, and takes everything it sent.
  void Drain() {
    board_.clock.Advance(20 * kMs);
    for (int i = 0; i < 4096 && Filled() > 0; ++i) {
      xc_->ReadRegister(kXcWindow);
      if (i % 16 == 15) Notify();
    }
    Notify();
  }

 private:
  static uint32_t Le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
  }
  uint32_t Free() {
    const uint32_t c = xc_->ReadRegister(kHostControl);
    const uint32_t filled = static_cast<uint8_t>((c >> 16) - (c >> 8)), depth = c >> 24;
    return filled >= depth ? 0 : depth - filled;
  }
  uint32_t Filled() {
    const uint32_t c = xc_->ReadRegister(kXcControl);
    return static_cast<uint8_t>((c >> 16) - (c >> 8));
  }
  void Notify() { xc_->WriteRegister(kHostControl, xc_->ReadRegister(kHostControl) | kNotify); }

  sim::Board board_;
  sim::xcelon::ManagementApp app_;
  std::shared_ptr<sim::xcelon::Xcelon> xc_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Host host;
  for (size_t at = 0; at + 3 <= size;) {
    const uint8_t kind = data[at];
    size_t length = data[at + 1] | data[at + 2] << 8;
    at += 3;
    if (length > size - at) length = size - at;
    const uint8_t* bytes = data + at;
    at += length;
    switch (kind & 3) {
      case 0:
        host.Send(7, 0, bytes, length);
        break;
      case 1:
        host.Send(0, 0, bytes, length);
        break;
      case 2:
        host.Send(kind >> 2, 1, bytes, length);
        break;
      case 3:
        host.Raw(bytes, length);
        break;
    }
    host.Drain();
  }
  return 0;
}
