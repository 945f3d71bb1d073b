// The simulated Xcelon coprocessor behind the Corvex mailbox device: its PCI
// function (identity, memory base, firmware status, reset request byte, the
// manageability control byte), the register block with its two circular
// buffers, the bus layer with its clients and credits, and the firmware
// kernel at address 7 with its rules. Everything it does over time runs on the
// board's virtual clock; a scenario says what it is like and which faults to
// inject.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "sim/board/board.h"
#include "sim/xcelon/password_hash.h"
#include "sim/xcelon/scenario.h"
#include "sim/xcelon/wire_trace.h"

namespace sim::xcelon {

class Xcelon : public PciFunction, public std::enable_shared_from_this<Xcelon> {
 public:
  // Builds the coprocessor, attaches it to the board's PCI bus at
  // `pciAddress` and maps its register block at the scenario's memory base.
  static std::shared_ptr<Xcelon> Install(Board& board, uint16_t pciAddress,
                                         const Scenario& scenario);

  Xcelon(Board& board, const Scenario& scenario);
  ~Xcelon() override;

  // PciFunction
  uint8_t ReadConfig8(uint16_t reg) override;
  void WriteConfig8(uint16_t reg, uint8_t value) override;

  // The register block (offsets 0x0-0xC from the memory base).
  uint32_t ReadRegister(uint32_t offset);
  void WriteRegister(uint32_t offset, uint32_t value);

  void SetTrace(WireTrace* trace) { trace_ = trace; }

  // Called when the kernel takes a global reset request (ResetRequest of
  // type 3): the coprocessor resets the whole platform. The handler may throw
  // to end the boot (sim::PlatformReset). Without one only the coprocessor
  // resets, as on a bench with nothing behind it.
  void OnPlatformReset(std::function<void()> handler) { onPlatformReset_ = std::move(handler); }
  // Called when an unconfiguration has finished well: the manageability
  // application returns to its factory settings (the kernel's fingerprint
  // copies are cleared here).
  void OnUnconfigured(std::function<void()> handler) { onUnconfigured_ = std::move(handler); }

  // The management application behind a connected client: returns the reply
  // to a request, or nothing. Until one is set, requests go unanswered.
  using ClientHandler = std::function<std::optional<Bytes>(uint8_t address, const Bytes& request)>;
  void SetClientHandler(ClientHandler handler) { clientHandler_ = std::move(handler); }

  // Puts a message into the coprocessor-to-host buffer as the coprocessor
  // would (fragmented to its depth), `delayMs` from now.
  void Send(uint8_t xcAddress, uint8_t hostAddress, const Bytes& bytes, uint32_t delayMs = 0);
  // The coprocessor resets: ready bits drop, buffers and connections are
  // forgotten, the state reads "initialising" for the scenario's reset time.
  void ResetCoprocessor();
  // Puts one fragment as it stands (any header, any length) into the
  // coprocessor-to-host buffer, slot by slot as room allows.
  void SendFragment(uint32_t header, const Bytes& payload);

  // Inspection.
  uint32_t FirmwareStatus() const;
  const Scenario& GetScenario() const { return s_; }
  const RuleSpec* Rule(uint32_t id) const;
  uint8_t UnconfigureState() const { return unconfigureState_; }
  // The unconfiguration state this power-on started with.
  uint8_t StartUnconfigureState() const { return startUnconfigureState_; }
  const PasswordHash& StoredPassword() const { return password_; }
  bool PasswordIs(const std::string& text) const { return password_.Matches(text); }
  const std::map<uint32_t, RuleSpec>& Rules() const { return rules_; }
  uint32_t ActivePowerPackage() const { return activePackage_; }
  bool Connected(uint8_t address) const { return connected_.count(address) != 0; }
  uint32_t HostCredits(uint8_t address) const;

  struct LoggedMessage {
    Nanos time;
    Direction direction;
    uint8_t xcAddress;
    uint8_t hostAddress;
    Bytes bytes;
  };
  struct LoggedFragment {
    Nanos time;
    Direction direction;
    uint32_t header;
  };
  const std::vector<LoggedMessage>& Messages() const { return messages_; }
  const std::vector<LoggedFragment>& Fragments() const { return fragments_; }

 private:
  struct Ring {
    std::array<uint32_t, 256> slots{};
    uint8_t readPointer = 0;
    uint8_t writePointer = 0;
    uint32_t depth = 128;
    uint32_t Filled() const { return static_cast<uint8_t>(writePointer - readPointer); }
    uint32_t Free() const { return Filled() >= depth ? 0 : depth - Filled(); }
    uint32_t Control() const {
      return static_cast<uint32_t>(readPointer) << 8 | static_cast<uint32_t>(writePointer) << 16 |
             depth << 24;
    }
    void Clear() { readPointer = writePointer = 0; }
  };
  struct OutFragment {
    uint32_t header;
    std::vector<uint32_t> slots;
    size_t next = 0;  // 0: the header is still to be written
  };

  Nanos Ms(uint64_t ms) const { return ms * kMilli; }
  void Later(Nanos when, std::function<void()> fn);
  void Event(const std::string& text);

  void WriteHostControl(uint32_t value);
  void BeginLinkReset();
  void ForgetLink();
  void ConsumeHostSlots();
  void TakeSlot(uint32_t slot);
  void FinishFragment();
  void Dispatch(uint8_t xcAddress, uint8_t hostAddress, const Bytes& bytes);
  void Enqueue(uint8_t xcAddress, uint8_t hostAddress, const Bytes& bytes, bool stall);
  void Pump();

  // Sends `reply` to a request, through the fault table. Returns the time the
  // reply goes out (or would have).
  Nanos Reply(MessageKind kind, const Bytes& request, uint8_t xcAddress, uint8_t hostAddress,
              Bytes reply);
  const FaultSpec* MatchFault(MessageKind kind, const Bytes& request);
  void SendCredit(uint8_t address, Nanos after);

  void HandleBus(uint8_t hostAddress, const Bytes& m);
  void HandleClient(uint8_t address, const Bytes& m);
  void HandleKernel(const Bytes& m);
  Bytes KernelReply(const Bytes& m);
  void RequestManageability();
  void ReturnToFactory();
  // Rule 0x21 was written: features switch on and off (feature_mask.cpp).
  void FeatureMaskWritten();
  void RemapRegisters();

  Board& board_;
  Scenario s_;
  std::shared_ptr<MmioDevice> block_;
  std::array<uint8_t, 256> config_{};
  WireTrace* trace_ = nullptr;
  ClientHandler clientHandler_;
  std::shared_ptr<bool> alive_;

  // Register block.
  Ring host_, xc_;
  bool hostReady_ = false, xcReady_ = false, linkUp_ = false, eventPending_ = false,
       linkResetting_ = false;
  Nanos resetUntil_ = 0;
  uint64_t epoch_ = 0;  // bumped by every reset: timers of an older epoch do nothing
  // Fragment assembly of the host buffer.
  bool inFragment_ = false;
  uint32_t fragmentHeader_ = 0;
  Bytes fragmentBytes_;
  std::map<std::pair<uint8_t, uint8_t>, Bytes> assembling_;
  std::deque<OutFragment> out_;

  // Bus.
  std::set<uint8_t> connected_;
  std::map<uint8_t, uint32_t> hostCredits_;
  std::map<uint8_t, std::deque<Bytes>> heldReplies_;
  uint32_t creditsDropped_ = 0;

  // Kernel.
  std::map<uint32_t, RuleSpec> rules_;
  uint8_t unconfigureState_ = 0;
  uint8_t startUnconfigureState_ = 0;
  PasswordHash password_;
  std::function<void()> onPlatformReset_;
  std::function<void()> onUnconfigured_;
  uint32_t attemptsLeft_ = 0;
  uint32_t activePackage_ = 0;
  std::vector<uint32_t> faultMatches_;

  std::vector<LoggedMessage> messages_;
  std::vector<LoggedFragment> fragments_;
};

}  // namespace sim::xcelon
