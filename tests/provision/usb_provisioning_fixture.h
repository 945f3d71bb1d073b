// USB provisioning against the simulated coprocessor: the block placed in
// flat memory where the platform firmware leaves it, keys pushed as a user
// would press them, and what reached the coprocessor read back byte by byte
// (host-interface payloads and kernel messages).
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "block_writer.h"
#include "kelvar/platform/console.h"
#include "kelvar/provision/provisioning_block.h"
#include "kelvar/provision/usb_provisioning.h"
#include "kelvar/state/boot_state.h"
#include "settings_file.h"
#include "tests/hostif/hostif_fixture.h"

namespace testing_support {

using Payload = std::vector<uint8_t>;

constexpr uint32_t kBlockAddress = 0x0009E400;

inline uint32_t CommandOf(const sim::xcelon::Bytes& r) {
  return r[4] | r[5] << 8 | r[6] << 16 | uint32_t(r[7]) << 24;
}

// A settings file with the default board's XC password and these
// manageability settings.
inline provision::Json Settings(const char* manageability) {
  return provision::Json::parse(
      std::string(R"({"xc": {"currentPassword": "P@ssw0rd"}, "manageability": )") + manageability +
      "}");
}

// A block laid out from the format itself, byte by byte, without the
// project's writer: the header fields at their block offsets, the records
// wherever the test puts them.
class FormatBlock {
 public:
  FormatBlock() : bytes_{} {}
  FormatBlock& Flags(uint8_t flags) {
    bytes_[20] = flags;
    return *this;
  }
  FormatBlock& RecordSize(uint16_t size) { return Put16(32, size); }
  // Offset of the first record, counted from block offset 16: the header
  // field, and where the next record goes.
  FormatBlock& VariablesAt(uint16_t offset) {
    next_ = 16u + offset;
    return Put16(34, offset);
  }
  // The header field alone, the records staying where they are.
  FormatBlock& VariablesField(uint16_t offset) { return Put16(34, offset); }
  // A record at the next place: module, identifier, length, two unused
  // bytes (filled, as the firmware must not read them), data, padding.
  FormatBlock& Record(uint16_t module, uint16_t id, const Payload& data) {
    Put16(next_, module);
    Put16(next_ + 2, id);
    Put16(next_ + 4, static_cast<uint16_t>(data.size()));
    Put16(next_ + 6, 0xA5A5);
    std::copy(data.begin(), data.end(), bytes_.begin() + next_ + 8);
    next_ += 8 + ((data.size() + 3) & ~size_t{3});
    return *this;
  }
  FormatBlock& Text(uint16_t module, uint16_t id, const std::string& text) {
    return Record(module, id, Payload(text.begin(), text.end()));
  }
  // The end record is all zeros, as the rest of the block.
  const provision::Block& Bytes() const { return bytes_; }

 private:
  FormatBlock& Put16(size_t at, uint16_t v) {
    bytes_[at] = static_cast<uint8_t>(v);
    bytes_[at + 1] = static_cast<uint8_t>(v >> 8);
    return *this;
  }
  provision::Block bytes_;
  size_t next_ = 36;
};

class UsbProvisioningTest : public HostIfTest {
 protected:
  void SetUp() override {
    HostIfTest::SetUp();
    kelvar::gBoot = kelvar::BootFlowState{};
    kelvar::OpenConsole();
  }

  void Place(const provision::Json& settings) {
    PlaceRaw(provision::WriteBlock(provision::EncodeSettings(settings)));
  }
  void PlaceRaw(const provision::Block& block) {
    block_ = block;
    for (size_t i = 0; i < block_.size(); ++i)
      board.memory.Write8(kBlockAddress + static_cast<uint32_t>(i), block_[i]);
  }
  provision::Block InMemory() const {
    provision::Block b{};
    for (size_t i = 0; i < b.size(); ++i)
      b[i] = const_cast<sim::Board&>(board).memory.Read8(kBlockAddress + static_cast<uint32_t>(i));
    return b;
  }
  bool Pending() const { return (InMemory()[kelvar::kProvisioningFlagsOffset] & 1) != 0; }
  void Keys(const std::string& keys) {
    for (char c : keys)
      board.keyboard.Push(static_cast<uint8_t>(c));
  }
  int Apply() {
    Start();
    return kelvar::ApplyUsbProvisioning(kBlockAddress);
  }
  std::string Screen() const {
    std::string all;
    for (int row = 0; row < 25; ++row)
      all += Row(kelvar::gConsole.shownPage, row) + "\n";
    return all;
  }
  bool Shows(const std::string& text) const { return Screen().find(text) != std::string::npos; }
  // The row of the shown page holding `text` (the first), or -1.
  int RowOf(const std::string& text) const {
    for (int row = 0; row < 25; ++row)
      if (Row(kelvar::gConsole.shownPage, row).find(text) != std::string::npos) return row;
    return -1;
  }
  std::vector<uint32_t> Commands() const {
    std::vector<uint32_t> out;
    for (const auto& r : Requests())
      out.push_back(CommandOf(r));
    return out;
  }
  bool Sent(uint32_t command) const {
    std::vector<uint32_t> c = Commands();
    return std::find(c.begin(), c.end(), command) != c.end();
  }
  // The payloads (after the 12-byte header) of every request of a command.
  std::vector<Payload> Payloads(uint32_t command) const {
    std::vector<Payload> out;
    for (const auto& r : Requests())
      if (CommandOf(r) == command) out.emplace_back(r.begin() + 12, r.end());
    return out;
  }
  // Kernel messages the host sent to address 7 of a group and command.
  std::vector<Payload> KernelRequests(uint8_t group, uint8_t command) const {
    std::vector<Payload> out;
    for (const auto& m : xc->Messages())
      if (m.direction == sim::xcelon::Direction::kToXc && m.xcAddress == 7 && m.bytes.size() >= 2 &&
          m.bytes[0] == group && m.bytes[1] == command)
        out.push_back(m.bytes);
    return out;
  }
  sim::xcelon::AppState& Store() { return app.State(); }

  provision::Block block_{};
};

inline Payload Le32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

inline Payload Join(std::initializer_list<Payload> parts) {
  Payload out;
  for (const Payload& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace testing_support
