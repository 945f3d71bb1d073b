// record_seeds OUT_DIR: runs groups of the coprocessor fuzz target's
// operations against the simulated coprocessor of the healthy scenario and
// writes, for each group, what the two fuzz targets that speak the mailbox
// take as input:
//   OUT_DIR/coprocessor/<group>: the coprocessor's side of the conversation in
//     the hostile device's stream format (operation numbers, and per read of
//     CoprocessorControl the slots that arrived since the last one);
//   OUT_DIR/sim-host/<group>: the messages the host sent, in the simulator
//     target's record format (see fuzz_sim_host.cpp).
// So both start from real conversations: a kernel exchange, a link with its
// credits, assistance and configuration replies.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "kelvar/mailbox/corvex_device.h"
#include "kelvar/port/host/machine.h"
#include "sim/board/board.h"
#include "sim/xcelon/app_management.h"
#include "sim/xcelon/xcelon.h"
#include "tests/fuzz/coprocessor_ops.h"
#include "tests/fuzz/sim_host_records.h"

namespace {

constexpr uint32_t kBase = 0xFED10000;  // the healthy scenario's memory base

// Forwards to the board and writes down what the host reads from the
// coprocessor's side of the mailbox.
class RecordingMachine : public kelvar::port::host::Machine {
 public:
  explicit RecordingMachine(sim::Board& board) : board_(board) {}

  void Operation(uint8_t op) { events_.push_back({Event::kOp, op}); }
  std::vector<uint8_t> Stream() const {
    std::vector<uint8_t> out;
    size_t next = 0;  // the next slot value to hand out, in the order the host read them
    for (const Event& e : events_) {
      out.push_back(e.value);
      if (e.kind != Event::kBurst || e.value == 0xFF) continue;
      for (uint32_t i = 0; i < e.value; ++i, ++next) {
        const uint32_t slot = next < slots_.size() ? slots_[next] : 0;
        for (int k = 0; k < 4; ++k)
          out.push_back(static_cast<uint8_t>(slot >> (8 * k)));
      }
    }
    return out;
  }

  uint32_t Read32(uint32_t address) override {
    const uint32_t v = board_.Read32(address);
    if (address == kBase + 0xC) {
      const uint32_t filled = static_cast<uint8_t>((v >> 16) - (v >> 8));
      if ((v & 8) == 0) {
        events_.push_back({Event::kBurst, 0xFF});
      } else {
        const uint32_t arrived = filled > unread_ ? filled - unread_ : 0;
        events_.push_back({Event::kBurst, static_cast<uint8_t>(arrived > 253 ? 253 : arrived)});
        unread_ += arrived;
      }
    } else if (address == kBase + 0x8) {
      slots_.push_back(v);
      if (unread_ > 0) --unread_;
    }
    return v;
  }
  void Interrupt(uint8_t vector, kelvar::port::BiosRegs& regs) override {
    board_.Interrupt(vector, regs);
  }
  uint8_t In8(uint16_t port) override { return board_.In8(port); }
  uint16_t In16(uint16_t port) override { return board_.In16(port); }
  void Out8(uint16_t port, uint8_t value) override { board_.Out8(port, value); }
  void Out16(uint16_t port, uint16_t value) override { board_.Out16(port, value); }
  uint8_t Read8(uint32_t address) override { return board_.Read8(address); }
  void Write8(uint32_t address, uint8_t value) override { board_.Write8(address, value); }
  void Write32(uint32_t address, uint32_t value) override { board_.Write32(address, value); }
  kelvar::port::CpuidRegs Cpuid(uint32_t leaf, uint32_t subleaf) override {
    return board_.Cpuid(leaf, subleaf);
  }
  [[noreturn]] void Halt() override { board_.Halt(); }

 private:
  struct Event {
    enum Kind { kOp, kBurst } kind;
    uint8_t value;
  };
  sim::Board& board_;
  std::vector<Event> events_;
  std::vector<uint32_t> slots_;
  uint32_t unread_ = 0;
};

void Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error(path.string() + ": cannot write");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: record_seeds OUT_DIR\n";
    return 2;
  }
  const std::filesystem::path out = argv[1];
  // Operation numbers of coprocessor_ops.cpp, grouped by what they exercise.
  const struct {
    const char* name;
    std::vector<uint8_t> ops;
  } groups[] = {
      {"kernel", {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15}},
      {"link", {17, 18, 16}},
      {"assistance", {17, 20, 21, 22, 23, 24, 25, 18}},
      {"configuration", {17, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 18}},
  };
  std::string failed;
  try {
    for (const auto& group : groups) {
      sim::Board board;
      auto xc = sim::xcelon::Xcelon::Install(board, kelvar::kDefaultCorvexDevice,
                                             sim::xcelon::DefaultScenario());
      sim::xcelon::ManagementApp app;
      // An enrolled provider, so that the assistance replies carry records.
      sim::xcelon::AssistProvider provider;
      provider.id[0] = 1;
      provider.name = "Provider";
      provider.phone = "555-1000";
      provider.passcode = "1234";
      app.State().providers = {provider};
      app.State().currentProvider = 0;
      xc->SetClientHandler(app.Handler(board.clock));
      RecordingMachine machine(board);
      kelvar::port::host::Install(&machine);
      fuzz::ResetFirmwareState();
      // A seed is only worth its name when the healthy coprocessor answered
      // every operation of it.
      if (!fuzz::RunOperation(0)) throw std::runtime_error("the mailbox set-up failed");
      for (uint8_t op : group.ops) {
        machine.Operation(op);
        if (!fuzz::RunOperation(op))
          failed += std::string(" ") + group.name + ":" + std::to_string(op);
      }
      kelvar::port::host::Install(nullptr);
      Write(out / "coprocessor" / group.name, machine.Stream());
      std::vector<uint8_t> records;
      for (const auto& m : xc->Messages())
        if (m.direction == sim::xcelon::Direction::kToXc)
          fuzz::AppendRecord(records, m.xcAddress, m.hostAddress, m.bytes);
      Write(out / "sim-host" / group.name, records);
    }
  } catch (const std::exception& e) {
    std::cerr << "record_seeds: " << e.what() << "\n";
    return 1;
  }
  if (!failed.empty()) {
    std::cerr << "record_seeds: operations failed against the healthy coprocessor:" << failed
              << "\n";
    return 1;
  }
  return 0;
}
