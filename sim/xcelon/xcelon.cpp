/*
 * Simulates the coprocessor behind the mailbox: its PCI configuration bytes, its memory-mapped
 * register block and the two 256-slot rings the host and coprocessor exchange fragments through.
 * Host slots wait in the host ring until a notify write drains them, one at a time, into
 * fragments; fragments are assembled per address pair into messages and routed to the bus, kernel
 * or client handlers. Outgoing messages are split to the coprocessor ring's depth, queued in out_
 * and pumped in only as the host reads slots out. Timed work goes through Later, whose callbacks
 * do nothing once the object is gone or a reset has bumped the epoch.
 */
#include "sim/xcelon/xcelon.h"

#include <cstdio>

namespace sim::xcelon {
namespace {

constexpr uint32_t kHostWindow = 0x0, kHostControl = 0x4, kXcWindow = 0x8, kXcControl = 0xC;
// Ring::Control puts the read pointer in bits 8-15, the write pointer in 16-23 and the depth in
// 24-31, so these flags share the low byte with nothing.
constexpr uint32_t kLinkUp = 1u << 0, kEventPending = 1u << 1, kNotify = 1u << 2, kReady = 1u << 3,
                   kReset = 1u << 4;
// Fragment headers carry the coprocessor address in bits 0-7, the host address in 8-15 and the
// byte length in 16-24; this bit marks a message's last fragment.
constexpr uint32_t kComplete = 1u << 31;
constexpr uint32_t kRegisterBlockSize = 0x10;
// The 9-bit length field: at most 127 payload slots per fragment.
constexpr uint32_t kMaxFragmentSlots = 127;

// The register block as the board's memory sees it.
// It may outlive the coprocessor (the board's memory keeps its regions):
// then it reads as an absent device.
class RegisterBlock : public MmioDevice {
 public:
  // A weak pointer, so the board's memory holding this block does not keep the coprocessor alive.
  explicit RegisterBlock(std::weak_ptr<Xcelon> owner) : owner_(std::move(owner)) {}
  uint32_t Read32(uint32_t offset) override {
    auto owner = owner_.lock();
    return owner ? owner->ReadRegister(offset) : 0xFFFFFFFFu;
  }
  void Write32(uint32_t offset, uint32_t value) override {
    if (auto owner = owner_.lock()) owner->WriteRegister(offset, value);
  }

 private:
  std::weak_ptr<Xcelon> owner_;
};

std::string Hex32(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

}  // namespace

// The coprocessor must already be owned by a shared_ptr before the block can take a weak pointer
// to it, and block_ must be set before RemapRegisters, which does nothing without it.
std::shared_ptr<Xcelon> Xcelon::Install(Board& board, uint16_t pciAddress,
                                        const Scenario& scenario) {
  auto xc = std::make_shared<Xcelon>(board, scenario);
  xc->block_ = std::make_shared<RegisterBlock>(xc);
  board.pci.Attach(pciAddress, xc);
  xc->RemapRegisters();
  return xc;
}

Xcelon::Xcelon(Board& board, const Scenario& scenario)
    : board_(board), s_(scenario), alive_(std::make_shared<bool>(true)) {
  // Little-endian, as PCI configuration space is: 0x1234 puts 0x34 at reg and 0x12 at reg + 1.
  auto put16 = [&](int reg, uint16_t v) {
    config_[reg] = static_cast<uint8_t>(v);
    config_[reg + 1] = static_cast<uint8_t>(v >> 8);
  };
  put16(0x00, s_.vendorId);
  put16(0x02, s_.deviceId);
  put16(0x04, 0x0006);   // memory space and bus master enabled
  config_[0x0A] = 0x80;  // communication controller, other
  config_[0x0B] = 0x07;
  config_[0x0E] = 0x80;  // multi-function device
  for (int i = 0; i < 4; ++i)
    config_[0x10 + i] = static_cast<uint8_t>(s_.memoryBase >> (8 * i));
  // Subsystem vendor and subsystem IDs, then interrupt line and pin at 0x3C and 0x3D.
  put16(0x2C, s_.vendorId);
  put16(0x2E, 0x7270);
  config_[0x3C] = 0x0B;
  config_[0x3D] = 0x01;

  host_.depth = s_.hostDepth;
  xc_.depth = s_.coprocessorDepth;
  // Starting the write pointer ahead of a zero read pointer makes Filled() report that many slots
  // already present; the coprocessor ring's stale slots read as zeros.
  host_.writePointer = static_cast<uint8_t>(s_.hostStaleSlots);
  xc_.writePointer = static_cast<uint8_t>(s_.coprocessorStaleSlots);

  rules_ = s_.rules;
  unconfigureState_ = s_.unconfigureState;
  // The coprocessor keeps only the password's hash; the text of a scenario
  // is hashed with the factory salt and dropped.
  password_ = s_.passwordHash ? *s_.passwordHash : PasswordHash::Of(s_.password, FactorySalt());
  Wipe(s_.password);
  s_.passwordHash.reset();
  startUnconfigureState_ = s_.unconfigureState;
  // An unconfiguration already under way at power-on finishes as a requested
  // one does: runningMs later, in the final state.
  if (unconfigureState_ == 1)
    Later(board_.clock.Now() + Ms(s_.unconfigureMs), [this] {
      // Because this runs through Later, any reset before it fires cancels it and the state stays
      // at 1.
      unconfigureState_ = s_.unconfigureFinalState;
      Event("unconfiguration finished: state " + std::to_string(unconfigureState_));
    });
  attemptsLeft_ = s_.passwordAttempts;
  activePackage_ = s_.activePowerPackage;
  // One hit counter per fault entry, advanced by MatchFault.
  faultMatches_.assign(s_.faults.size(), 0);

  // Timed rule changes belong to the firmware's own schedule: a coprocessor
  // reset does not undo them, so they are not tied to the reset epoch.
  for (const auto& [id, rule] : s_.rules) {
    for (const RuleChange& change : rule.changes) {
      std::weak_ptr<bool> alive = alive_;
      // The time is absolute on the board clock, measured from clock zero and not from
      // construction.
      board_.clock.At(Ms(change.atMs), [this, alive, id = id, data = change.data] {
        if (alive.expired()) return;
        rules_[id].data = data;
        Event("rule " + std::to_string(id) + " changes");
      });
    }
  }

  // Without readyMs the coprocessor never becomes ready, and Pump holds every queued fragment
  // indefinitely.
  if (s_.readyMs) {
    Later(board_.clock.Now() + Ms(*s_.readyMs), [this] {
      xcReady_ = true;
      linkUp_ = true;
      Event("coprocessor ready");
      // Fragments queued before readiness go out now.
      Pump();
    });
  }
}

Xcelon::~Xcelon() = default;

// A time already reached runs fn at once, inside the caller, and it is not tied to the epoch.
void Xcelon::Later(Nanos when, std::function<void()> fn) {
  if (when <= board_.clock.Now()) {
    fn();
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  const uint64_t epoch = epoch_;
  board_.clock.At(when, [this, alive, epoch, fn = std::move(fn)] {
    // The epoch captured at scheduling has to match, so ForgetLink cancels everything scheduled
    // before it.
    if (alive.expired() || epoch != epoch_) return;
    fn();
  });
}

void Xcelon::Event(const std::string& text) {
  if (trace_) trace_->Event(board_.clock.Now(), text);
}

// ---- PCI function

uint32_t Xcelon::FirmwareStatus() const {
  const Nanos now = board_.clock.Now();
  // State 1 covers both the power-on time and any coprocessor reset still under way.
  const bool initialising = now < Ms(s_.initialisingMs) || now < resetUntil_;
  const uint32_t state = initialising ? 1 : s_.state;
  // For example, state 5, error 0 and mode 0 give 0x5; once kernelReadyMs has passed, bit 9 makes
  // it 0x205.
  uint32_t status = state | s_.errorCode << 12 | s_.operatingMode << 16 | s_.extraStatusBits;
  if (state == 5 && s_.kernelReadyMs && now >= Ms(*s_.kernelReadyMs)) status |= 1u << 9;
  return status;
}

uint8_t Xcelon::ReadConfig8(uint16_t reg) {
  reg &= 0xFF;
  if (reg >= 0x40 && reg < 0x44)
    return static_cast<uint8_t>(FirmwareStatus() >> (8 * (reg - 0x40)));
  if (reg == 0x48)
    return static_cast<uint8_t>((config_[0x48] & ~0x08) | (s_.platformResetRequested ? 0x08 : 0));
  return config_[reg];
}

void Xcelon::WriteConfig8(uint16_t reg, uint8_t value) {
  reg &= 0xFF;
  if (reg >= 0x40 && reg < 0x44) return;  // the firmware status is read-only
  // The low four bits of the memory base are flag bits and cannot be written.
  if (reg == 0x10) value &= 0xF0;         // flag bits of the memory base
  const uint8_t old = config_[reg];
  config_[reg] = value;
  // Each byte write remaps at once, so writing the base one byte at a time maps the block at each
  // intermediate address.
  if (reg >= 0x10 && reg < 0x14) RemapRegisters();
  if (reg == 0x4F) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "configuration byte 0x4F written: 0x%02X (was 0x%02X)", value,
                  old);
    Event(buf);
    // Only a change of the high nibble into 0x2 requests manageability; writing 0x2X again does
    // nothing.
    if ((value & 0xF0) == 0x20 && (old & 0xF0) != 0x20) RequestManageability();
  }
}

void Xcelon::RemapRegisters() {
  if (!block_) return;  // not installed on a board
  const uint32_t base = (config_[0x10] | config_[0x11] << 8 | config_[0x12] << 16 |
                         static_cast<uint32_t>(config_[0x13]) << 24) &
                        ~0xFu;
  // A base of zero unmaps the block.
  if (base == 0)
    board_.memory.UnmapDevice(block_.get());
  else
    board_.memory.MapDevice(base, kRegisterBlockSize, block_);
}

// ---- Register block

uint32_t Xcelon::ReadRegister(uint32_t offset) {
  switch (offset) {
    case kHostControl:
      return (eventPending_ ? kEventPending : 0) | (hostReady_ ? kReady : 0) |
             (linkResetting_ ? kReset : 0) | host_.Control();
    case kXcWindow: {
      // An empty ring reads as 0 and leaves the pointers alone.
      if (xc_.Filled() == 0) return 0;
      // readPointer is 8 bits and wraps at 256, the ring's slot count.
      const uint32_t v = xc_.slots[xc_.readPointer++];
      // The read freed a slot, so more queued output may fit.
      Pump();
      return v;
    }
    case kXcControl:
      return (linkUp_ ? kLinkUp : 0) | (xcReady_ ? kReady : 0) | xc_.Control();
    default:
      return 0;
  }
}

void Xcelon::WriteRegister(uint32_t offset, uint32_t value) {
  switch (offset) {
    case kHostWindow:
      // A full host ring drops the slot; only the trace shows it.
      if (host_.Filled() >= host_.depth) {
        Event("host buffer full: slot " + Hex32(value) + " lost");
        return;
      }
      // The slot sits in the ring until the host writes the notify bit.
      host_.slots[host_.writePointer++] = value;
      return;
    case kHostControl:
      WriteHostControl(value);
      return;
    default:
      return;  // the coprocessor side is not the host's to write
  }
}

void Xcelon::WriteHostControl(uint32_t value) {
  // The pending bit is cleared by writing 1 to it.
  if ((value & kEventPending) && eventPending_) eventPending_ = false;
  if (value & kReset) {
    // A write with the reset bit does nothing else: the ready and notify bits in it are ignored.
    if (!linkResetting_) BeginLinkReset();
    return;
  }
  // Any write without the reset bit ends a link reset in progress.
  if (linkResetting_) {
    linkResetting_ = false;
    Event("link reset finished by the host");
  }
  const bool ready = (value & kReady) != 0;
  if (ready != hostReady_) Event(ready ? "host ready" : "host not ready");
  hostReady_ = ready;
  if (value & kNotify) {
    ConsumeHostSlots();
    Pump();
  }
}

void Xcelon::ForgetLink() {
  // Rules, the password, the unconfiguration state and the logs stay; only link and bus state
  // goes.
  ++epoch_;
  hostReady_ = xcReady_ = linkUp_ = false;
  host_.Clear();
  xc_.Clear();
  out_.clear();
  inFragment_ = false;
  assembling_.clear();
  connected_.clear();
  hostCredits_.clear();
  heldReplies_.clear();
}

void Xcelon::BeginLinkReset() {
  Event("link reset requested by the host");
  // A coprocessor reset in progress survives the link reset.
  const Nanos now = board_.clock.Now();
  ForgetLink();
  linkResetting_ = true;
  // For example, a coprocessor reset ending at 30 ms, now at 10 ms and linkResetMs 5 give 35 ms.
  const Nanos done = (resetUntil_ > now ? resetUntil_ : now) + Ms(s_.linkResetMs);
  if (!s_.readyMs) return;  // a coprocessor that is never ready never finishes it
  // Scheduled after ForgetLink has bumped the epoch, so only a later reset cancels it.
  Later(done, [this] {
    xcReady_ = linkUp_ = true;
    eventPending_ = true;
    Event("link reset done: coprocessor ready, event pending");
  });
}

void Xcelon::ResetCoprocessor() {
  Event("coprocessor reset");
  const bool resetting = linkResetting_;
  ForgetLink();
  linkResetting_ = resetting;
  // Until this time FirmwareStatus reports state 1.
  resetUntil_ = board_.clock.Now() + Ms(s_.resetMs);
  if (!s_.readyMs) return;
  Later(resetUntil_, [this] {
    xcReady_ = linkUp_ = true;
    // A link reset pending across this reset lost its own timer to the epoch bump, so the event it
    // would have raised is raised here.
    if (linkResetting_) eventPending_ = true;
    Event("coprocessor back from reset: ready");
  });
}

void Xcelon::ConsumeHostSlots() {
  // A fragment cut off by an empty ring continues at the next notify, because inFragment_ and the
  // collected bytes persist.
  while (host_.Filled() > 0)
    TakeSlot(host_.slots[host_.readPointer++]);
}

void Xcelon::TakeSlot(uint32_t slot) {
  if (!inFragment_) {
    fragmentHeader_ = slot;
    fragmentBytes_.clear();
    inFragment_ = true;
  } else {
    for (int b = 0; b < 4; ++b)
      fragmentBytes_.push_back(static_cast<uint8_t>(slot >> (8 * b)));
  }
  // Bytes are collected four at a time and trimmed: length 6 takes the header plus two slots, 8
  // bytes cut to 6. A header of length 0 finishes at once.
  const uint32_t length = (fragmentHeader_ >> 16) & 0x1FF;
  if (fragmentBytes_.size() >= length) {
    fragmentBytes_.resize(length);
    FinishFragment();
  }
}

void Xcelon::FinishFragment() {
  inFragment_ = false;
  const uint32_t h = fragmentHeader_;
  fragments_.push_back({board_.clock.Now(), Direction::kToXc, h});
  if (trace_) trace_->Fragment(board_.clock.Now(), Direction::kToXc, h, fragmentBytes_);
  // Keyed by address pair, so fragments of different pairs may interleave without mixing.
  const auto key = std::make_pair(static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 8));
  Bytes& message = assembling_[key];
  message.insert(message.end(), fragmentBytes_.begin(), fragmentBytes_.end());
  if (h & kComplete) {
    // The collected bytes are moved out before the key is erased, leaving that pair ready for a
    // new message.
    Bytes whole = std::move(message);
    assembling_.erase(key);
    Dispatch(key.first, key.second, whole);
  }
}

void Xcelon::Dispatch(uint8_t xcAddress, uint8_t hostAddress, const Bytes& bytes) {
  messages_.push_back({board_.clock.Now(), Direction::kToXc, xcAddress, hostAddress, bytes});
  if (trace_) trace_->Message(board_.clock.Now(), Direction::kToXc, xcAddress, hostAddress, bytes);
  // Address 0 is the bus from any host address; a client is reached only from host address 1 and
  // only once connected.
  if (xcAddress == 0) {
    HandleBus(hostAddress, bytes);
  } else if (xcAddress == 7 && hostAddress == 0) {
    HandleKernel(bytes);
  } else if (connected_.count(xcAddress) && hostAddress == 1) {
    HandleClient(xcAddress, bytes);
  } else {
    char buf[80];
    std::snprintf(buf, sizeof buf, "nobody at XC address %u for host %u: message ignored",
                  xcAddress, hostAddress);
    Event(buf);
  }
}

void Xcelon::Send(uint8_t xcAddress, uint8_t hostAddress, const Bytes& bytes, uint32_t delayMs) {
  // The bytes are copied into the callback, and a reset before the delay ends cancels the send.
  Later(board_.clock.Now() + Ms(delayMs),
        [=, this] { Enqueue(xcAddress, hostAddress, bytes, false); });
}

void Xcelon::Enqueue(uint8_t xcAddress, uint8_t hostAddress, const Bytes& bytes, bool stall) {
  messages_.push_back({board_.clock.Now(), Direction::kToHost, xcAddress, hostAddress, bytes});
  if (trace_)
    trace_->Message(board_.clock.Now(), Direction::kToHost, xcAddress, hostAddress, bytes);
  uint32_t depth = xc_.depth;
  // A depth above 128 is capped, so no fragment exceeds 127 payload slots.
  if (depth > kMaxFragmentSlots + 1) depth = kMaxFragmentSlots + 1;
  const uint32_t base = xcAddress | static_cast<uint32_t>(hostAddress) << 8;
  size_t sent = 0;
  do {
    const size_t remaining = bytes.size() - sent;
    OutFragment f;
    size_t length;
    // One slot goes to the header. With depth 8, 28 bytes (7 slots) fit in one complete fragment;
    // 29 bytes send 28 first, then 1 in a second, complete fragment. An empty message still sends
    // one complete fragment of length 0.
    if ((remaining + 3) / 4 < depth) {
      length = remaining;
      f.header = base | kComplete;
    } else {
      length = (depth - 1) * 4;
      f.header = base;
    }
    // A stall sends only the first fragment, without its complete bit.
    if (stall) f.header &= ~kComplete;
    f.header |= static_cast<uint32_t>(length) << 16;
    for (size_t i = 0; i < length; i += 4) {
      uint32_t slot = 0;
      for (size_t b = 0; b < 4 && i + b < length; ++b)
        slot |= static_cast<uint32_t>(bytes[sent + i + b]) << (8 * b);
      f.slots.push_back(slot);
    }
    out_.push_back(std::move(f));
    sent += length;
    if (stall) {
      Event("the rest of this message never comes (fault)");
      break;
    }
  } while (sent < bytes.size());
  Pump();
}

void Xcelon::Pump() {
  // Slot by slot as the host frees room, as the coprocessor's firmware does.
  while (!out_.empty() && xcReady_ && xc_.Free() > 0) {
    OutFragment& f = out_.front();
    if (f.next == 0) {
      xc_.slots[xc_.writePointer++] = f.header;
      fragments_.push_back({board_.clock.Now(), Direction::kToHost, f.header});
      if (trace_) trace_->Fragment(board_.clock.Now(), Direction::kToHost, f.header, {});
    } else {
      xc_.slots[xc_.writePointer++] = f.slots[f.next - 1];
    }
    if (++f.next > f.slots.size()) out_.pop_front();
  }
}

// The header is used as given, even if its length disagrees with the payload; nothing is logged to
// messages_, and it is queued immediately, not through Later.
void Xcelon::SendFragment(uint32_t header, const Bytes& payload) {
  OutFragment f;
  f.header = header;
  for (size_t i = 0; i < payload.size(); i += 4) {
    uint32_t slot = 0;
    for (size_t b = 0; b < 4 && i + b < payload.size(); ++b)
      slot |= static_cast<uint32_t>(payload[i + b]) << (8 * b);
    f.slots.push_back(slot);
  }
  out_.push_back(std::move(f));
  Pump();
}

uint32_t Xcelon::HostCredits(uint8_t address) const {
  auto it = hostCredits_.find(address);
  // Unknown addresses have no credits.
  return it == hostCredits_.end() ? 0 : it->second;
}

const RuleSpec* Xcelon::Rule(uint32_t id) const {
  auto it = rules_.find(id);
  return it == rules_.end() ? nullptr : &it->second;
}

// ---- Replies and faults

const FaultSpec* Xcelon::MatchFault(MessageKind kind, const Bytes& m) {
  // Entries are tried in order. Each one whose filters pass counts a hit, even outside its window;
  // the first whose window holds wins. Credits count as "bus", and a message too short for a
  // filter passes that filter.
  for (size_t i = 0; i < s_.faults.size(); ++i) {
    const FaultSpec& f = s_.faults[i];
    const char* name = kind == MessageKind::kKernel   ? "kernel"
                       : kind == MessageKind::kClient ? "client"
                                                      : "bus";
    if (f.on != "any" && f.on != name) continue;
    if (kind == MessageKind::kKernel) {
      if (f.group >= 0 && m.size() > 0 && m[0] != f.group) continue;
      if (f.command >= 0 && m.size() > 1 && (m[1] & 0x7F) != f.command) continue;
    } else if (kind == MessageKind::kBus) {
      if (f.command >= 0 && m.size() > 0 && m[0] != f.command) continue;
    }
    const uint32_t n = ++faultMatches_[i];
    // With skip 2 and times 1, only the third hit faults; times 0 means every hit after the skip.
    if (n <= f.skip || (f.times != 0 && n > f.skip + f.times)) continue;
    return &f;
  }
  return nullptr;
}

Nanos Xcelon::Reply(MessageKind kind, const Bytes& request, uint8_t xcAddress, uint8_t hostAddress,
                    Bytes reply) {
  Nanos when = board_.clock.Now() + Ms(s_.replyDelayMs);
  const FaultSpec* f = MatchFault(kind, request);
  bool garbage = false, stall = false;
  if (f) {
    when += Ms(f->delayMs);
    if (f->reset) {
      Event("fault: the coprocessor resets instead of answering");
      // Only the reset is scheduled; no reply follows it.
      Later(when, [this] { ResetCoprocessor(); });
      return when;
    }
    if (f->drop) {
      Event("fault: the reply is never sent");
      return when;
    }
    if (f->delayMs) Event("fault: the reply is held back " + std::to_string(f->delayMs) + " ms");
    // Kernel replies carry the command in byte 1, the others in byte 0.
    const size_t commandByte = kind == MessageKind::kKernel ? 1 : 0;
    if (f->replyCommand >= 0 && reply.size() > commandByte)
      reply[commandByte] = static_cast<uint8_t>(f->replyCommand);
    if (f->result >= 0 && kind == MessageKind::kKernel && reply.size() > 3)
      reply[3] = static_cast<uint8_t>(f->result);
    if (f->status >= 0 && kind == MessageKind::kClient && reply.size() >= 16) {
      for (size_t i = 0; i < 4; ++i)
        reply[12 + i] = static_cast<uint8_t>(f->status >> (8 * i));
      Event("fault: the reply's status is " + std::to_string(f->status));
    }
    if (f->status >= 0 && kind == MessageKind::kBus && reply.size() >= 4) {
      const uint8_t command = reply[0] & 0x7F;
      if (command == 5 || command == 6 || command == 7) {
        // Bus command 5 keeps its status in byte 2, commands 6 and 7 in byte 3; only the low byte
        // is written.
        reply[command == 5 ? 2 : 3] = static_cast<uint8_t>(f->status);
        Event("fault: the reply's status is " + std::to_string(f->status & 0xFF));
      }
    }
    if (f->shortBy) {
      // Cutting by at least the whole length leaves an empty reply.
      reply.resize(f->shortBy >= reply.size() ? 0 : reply.size() - f->shortBy);
      Event("fault: the reply is cut to " + std::to_string(reply.size()) + " bytes");
    }
    garbage = f->garbage;
    stall = f->stall;
  }
  Later(when, [=, this] {
    if (garbage) {
      Event("fault: a stray fragment comes first");
      // A fixed 8-byte message from address 0x3F to host 2, queued ahead of the real reply.
      Enqueue(0x3F, 0x02, Bytes{0xDE, 0xAD, 0xBE, 0xEF, 0x5A, 0x5A, 0x5A, 0x5A}, false);
    }
    Enqueue(xcAddress, hostAddress, reply, stall);
  });
  // The same time is returned when the reply is dropped or replaced by a reset.
  return when;
}

}  // namespace sim::xcelon
