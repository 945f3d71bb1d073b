// Core boot services of the simulated UEFI: pool, TPL, events and timers,
// the protocol database, variables.
#include "sim/uefi/environment.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "drivers/uefi/guids.h"
#include "sim/board/errors.h"
#include "sim/uefi/services.h"

namespace sim::efi {

using namespace ::uefi;

namespace {
// The single active Environment. The constructor sets it and the destructor clears it, and
// Current() reads it so the static service functions can reach their state.
Environment* gCurrent = nullptr;

// Orders keys by name first and by vendor GUID only to break ties, so one name under two vendors
// gives two separate variables; (u"A", any GUID) sorts before (u"B", any GUID).
bool VariableKeyLess(const std::pair<std::u16string, Guid>& a,
                     const std::pair<std::u16string, Guid>& b) {
  if (a.first != b.first) return a.first < b.first;
  return GuidLess()(a.second, b.second);
}

// How far WaitForEvent moves the clock per step, and the longest it waits.
constexpr sim::Nanos kWaitStep = sim::kMilli;
// Limit on the virtual time one WaitForEvent call may advance, measured from its start; at
// kWaitStep per round that is 3,600,000 rounds.
constexpr sim::Nanos kLongestWait = 3600 * sim::kSecond;
}  // namespace

// Compares the raw bytes of the struct, so the order follows the in-memory layout rather than the
// printed text; map keys only need a consistent strict order.
bool GuidLess::operator()(const Guid& a, const Guid& b) const {
  return std::memcmp(&a, &b, sizeof(Guid)) < 0;
}

// Prints the 8-4-4-4-12 uppercase hex form, 36 characters plus the terminator, which fits the
// 40-byte buffer; data1 == 1 prints as "00000001".
std::string GuidText(const Guid& g) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", g.data1,
                g.data2, g.data3, g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4],
                g.data4[5], g.data4[6], g.data4[7]);
  return buf;
}

// A service called while no environment exists ends the process with a message on stderr.
Environment& Environment::Current() {
  if (gCurrent == nullptr) {
    std::fprintf(stderr, "simulated UEFI: no environment is active\n");
    std::abort();
  }
  return *gCurrent;
}

Environment::Environment(const Options& options) : options_(options), variables_(VariableKeyLess) {
  // Throws before touching gCurrent, so the environment already running stays active and
  // untouched.
  if (gCurrent != nullptr) throw sim::RunError("a simulated UEFI environment is already active");
  gCurrent = this;
  // Sends the drivers' port, MSR, CPUID and control-register calls to this environment's Machine
  // until the destructor uninstalls it.
  drivers::host::Install(&machine_);

  bootServices_.hdr.signature = 0x56524553544f4f42ull;  // "BOOTSERV"
  bootServices_.hdr.headerSize = sizeof(::uefi::BootServices);
  // Each entry is a static Services function that finds this object through Current(); entries
  // left unassigned stay null because the table is value-initialized.
  bootServices_.RaiseTpl = Services::RaiseTpl;
  bootServices_.RestoreTpl = Services::RestoreTpl;
  bootServices_.AllocatePool = Services::AllocatePool;
  bootServices_.FreePool = Services::FreePool;
  bootServices_.CreateEvent = Services::CreateEvent;
  bootServices_.SetTimer = Services::SetTimer;
  bootServices_.WaitForEvent = Services::WaitForEvent;
  bootServices_.SignalEvent = Services::SignalEvent;
  bootServices_.CloseEvent = Services::CloseEvent;
  bootServices_.CheckEvent = Services::CheckEvent;
  bootServices_.InstallProtocolInterface = Services::InstallProtocolInterface;
  bootServices_.UninstallProtocolInterface = Services::UninstallProtocolInterface;
  bootServices_.HandleProtocol = Services::HandleProtocol;
  bootServices_.RegisterProtocolNotify = Services::RegisterProtocolNotify;
  bootServices_.Stall = Services::Stall;
  bootServices_.LocateHandleBuffer = Services::LocateHandleBuffer;
  bootServices_.LocateProtocol = Services::LocateProtocol;

  runtimeServices_.hdr.signature = 0x56524553544e5552ull;  // "RUNTSERV"
  runtimeServices_.hdr.headerSize = sizeof(::uefi::RuntimeServices);
  runtimeServices_.GetVariable = Services::GetVariable;
  runtimeServices_.SetVariable = Services::SetVariable;

  systemTable_.hdr.signature = 0x5453595320494249ull;  // "IBI SYST"
  systemTable_.hdr.headerSize = sizeof(::uefi::SystemTable);
  systemTable_.firmwareVendor = u"Kelvar simulated UEFI";
  systemTable_.bootServices = &bootServices_;
  systemTable_.runtimeServices = &runtimeServices_;

  // The first handle becomes the image handle with no protocols, created before SetupConsole and
  // SetupPlatform so that handles they add come after it in handles_.
  handles_.push_back(std::make_unique<HandleRec>());
  imageHandle_ = handles_.back().get();
  SetupConsole();
  SetupPlatform();
}

Environment::~Environment() {
  // Frees blocks the code under test never released, so LeakReport and LiveBytes must be read
  // before destruction.
  for (auto& [p, info] : pool_)
    std::free(p);
  drivers::host::Install(nullptr);
  gCurrent = nullptr;
}

// Walks every live block, so AllocatePool pays a linear scan on each request.
uint64_t Environment::LiveBytes() const {
  uint64_t n = 0;
  for (auto& [p, info] : pool_)
    n += info.first;
  return n;
}

// Lines follow the map's order by block address, not allocation order; the number shown is the one
// FailAllocationsFrom counts.
std::vector<std::string> Environment::LeakReport() const {
  std::vector<std::string> out;
  for (auto& [p, info] : pool_) {
    out.push_back("pool block #" + std::to_string(info.second) + " of " +
                  std::to_string(info.first) + " bytes never freed");
  }
  return out;
}

// The Event value handed out is the record pointer and also its map key, so a closed or unknown
// event misses and gives null without being dereferenced.
Environment::EventRec* Environment::FindEvent(Event e) const {
  auto it = events_.find(static_cast<EventRec*>(e));
  return it == events_.end() ? nullptr : it->second.get();
}

// Linear search over handles_; UninstallProtocolInterface leaves the handle in place, so it is
// still found with no protocols.
Environment::HandleRec* Environment::FindHandle(Handle h) const {
  for (auto& rec : handles_) {
    if (rec.get() == h) return rec.get();
  }
  return nullptr;
}

// Runs the notifications queued above the current level, highest first, each
// at its own level (as the firmware's event dispatcher does).
void Environment::Dispatch() {
  // Rescans every round because a notification may signal or close events. Ties at one level go to
  // the first match in pointer order. Example: CALLBACK and NOTIFY events queued at APPLICATION
  // run NOTIFY first, then CALLBACK.
  for (;;) {
    EventRec* next = nullptr;
    for (auto& [p, e] : events_) {
      if (e->queued && e->tpl > tpl_ && (next == nullptr || e->tpl > next->tpl)) next = e.get();
    }
    if (next == nullptr) return;
    // The level is raised to the event's own while its notify runs, so nested Dispatch calls only
    // run strictly higher events, and the caller's level is put back afterwards.
    Tpl saved = tpl_;
    tpl_ = next->tpl;
    // Both flags are cleared before the call, so a notify that signals its own event queues it
    // afresh.
    next->queued = false;
    next->signaled = false;
    Tpl level = next->tpl;
    next->notify(next, next->context);
    // A notification that leaves the level changed is logged, and the saved level is restored
    // anyway.
    if (tpl_ != level) {
      tplViolations_.push_back("a notification returned at TPL " + std::to_string(tpl_) +
                               " instead of " + std::to_string(level));
    }
    tpl_ = saved;
  }
}

// Only notify-signal events with a function get queued; if tpl_ is at or above their level,
// Dispatch skips them until a RestoreTpl. Other events just stay signaled for CheckEvent or
// WaitForEvent.
void Environment::SignalInternal(EventRec* e) {
  e->signaled = true;
  if ((e->type & kEvtNotifySignal) != 0 && e->notify != nullptr) {
    e->queued = true;
    Dispatch();
  }
}

void Environment::ScheduleTimer(EventRec* e, sim::Nanos delay) {
  // The id is kept so SetTimer and CloseEvent can cancel the pending callback.
  e->timerId = clock_.After(delay, [this, e] {
    // Skips firing for a record no longer in events_.
    if (FindEvent(e) == nullptr) return;
    e->timerId = 0;
    // Rescheduling before signalling lets a notify that calls SetTimer cancel this new period
    // cleanly.
    if (e->period != 0) ScheduleTimer(e, e->period);
    SignalInternal(e);
  });
}

Handle Environment::Install(const Guid& protocol, void* iface, Handle handle) {
  // Uses the same service as the drivers so that registrations fire, and turns a failure into an
  // exception; the service rewrites the by-value handle with the one used.
  Status s = Services::InstallProtocolInterface(&handle, &protocol, kNativeInterface, iface);
  if (IsError(s)) throw sim::RunError("installing protocol " + GuidText(protocol) + " failed");
  return handle;
}

void* Environment::Find(const Guid& protocol) const {
  for (auto& h : handles_) {
    for (auto& [g, iface] : h->protocols) {
      if (SameGuid(g, protocol)) return iface;
    }
  }
  return nullptr;
}

// Skips SetVariable's checks: it replaces any entry, even with zero attributes or no data.
void Environment::PutVariable(const std::u16string& name, const Guid& vendor, uint32_t attributes,
                              std::vector<uint8_t> data) {
  variables_[{name, vendor}] = Variable{attributes, std::move(data)};
}

std::optional<Variable> Environment::ReadVariable(const std::u16string& name,
                                                  const Guid& vendor) const {
  auto it = variables_.find({name, vendor});
  if (it == variables_.end()) return std::nullopt;
  return it->second;
}

// ---------------------------------------------------------------------------
// Boot services

Tpl Services::RaiseTpl(Tpl newTpl) {
  Environment& e = E();
  Tpl old = e.tpl_;
  // Lowering is logged but still applied, and no Dispatch runs, so queued notifications wait for
  // the next RestoreTpl or signal.
  if (newTpl < old) {
    e.tplViolations_.push_back("RaiseTPL to " + std::to_string(newTpl) + " below " +
                               std::to_string(old));
  }
  e.tpl_ = newTpl;
  return old;
}

void Services::RestoreTpl(Tpl oldTpl) {
  Environment& e = E();
  if (oldTpl > e.tpl_) {
    e.tplViolations_.push_back("RestoreTPL to " + std::to_string(oldTpl) + " above " +
                               std::to_string(e.tpl_));
  }
  e.tpl_ = oldTpl;
  // Runs notifications queued while the level was high; a CALLBACK event signalled at NOTIFY runs
  // here on RestoreTpl(APPLICATION).
  e.Dispatch();
}

Status Services::AllocatePool(MemoryType, uint64_t size, void** buffer) {
  Environment& e = E();
  if (buffer == nullptr) return kInvalidParameter;
  // The count and size are recorded before any check, so failed requests are numbered too; after
  // FailAllocationsFrom(3), calls 1 and 2 succeed and every later one fails.
  ++e.allocations_;
  e.allocationSizes_.push_back(size);
  if (e.failFrom_ != 0 && e.allocations_ >= e.failFrom_) return kOutOfResources;
  // Testing size alone first keeps a huge request from wrapping the sum on the right.
  if (size > e.options_.poolLimit || e.LiveBytes() + size > e.options_.poolLimit)
    return kOutOfResources;
  // A zero-size request still gets a distinct non-null block to key the pool map, while its
  // recorded size stays 0.
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) return kOutOfResources;
  // Fresh pool is not zeroed on real firmware either: fill it with a pattern
  // so code that forgets to clear it shows.
  std::memset(p, 0xAF, size);
  e.pool_[p] = {size, e.allocations_};
  *buffer = p;
  return kSuccess;
}

Status Services::FreePool(void* buffer) {
  Environment& e = E();
  auto it = e.pool_.find(buffer);
  // An unknown or already freed pointer is logged and refused, and never reaches free.
  if (it == e.pool_.end()) {
    char text[64];
    std::snprintf(text, sizeof text, "FreePool of %p, which is not live pool", buffer);
    e.poolViolations_.push_back(text);
    return kInvalidParameter;
  }
  std::free(buffer);
  e.pool_.erase(it);
  return kSuccess;
}

Status Services::CreateEvent(uint32_t type, Tpl tpl, EventNotify fn, void* ctx, Event* event) {
  Environment& e = E();
  if (event == nullptr) return kInvalidParameter;
  bool notifies = (type & (kEvtNotifySignal | kEvtNotifyWait)) != 0;
  // A type may not notify on both signal and wait; notifying types need a function and the
  // CALLBACK or NOTIFY level, while other types accept any level and a null function.
  if ((type & kEvtNotifySignal) != 0 && (type & kEvtNotifyWait) != 0) return kInvalidParameter;
  if (notifies) {
    if (fn == nullptr) return kInvalidParameter;
    if (tpl != kTplCallback && tpl != kTplNotify) return kInvalidParameter;
  }
  auto rec = std::make_unique<Environment::EventRec>();
  rec->type = type;
  rec->tpl = tpl;
  rec->notify = fn;
  rec->context = ctx;
  Environment::EventRec* p = rec.get();
  e.events_[p] = std::move(rec);
  *event = p;
  return kSuccess;
}

Status Services::SetTimer(Event event, TimerDelay type, uint64_t time) {
  Environment& e = E();
  Environment::EventRec* rec = e.FindEvent(event);
  if (rec == nullptr || (rec->type & kEvtTimer) == 0) return kInvalidParameter;
  // Any pending timer is dropped first, so each call replaces the schedule and kTimerCancel needs
  // nothing more.
  if (rec->timerId != 0) e.clock_.Cancel(rec->timerId);
  rec->timerId = 0;
  rec->period = 0;
  // Units of 100 ns; a zero period fires on every timer tick of 1 ms here.
  sim::Nanos delay = time == 0 ? sim::kMilli : time * 100;
  switch (type) {
    case kTimerCancel:
      return kSuccess;
    case kTimerPeriodic:
      rec->period = delay;
      e.ScheduleTimer(rec, delay);
      return kSuccess;
    case kTimerRelative:
      e.ScheduleTimer(rec, delay);
      return kSuccess;
  }
  return kInvalidParameter;
}

Status Services::WaitForEvent(uint64_t n, Event* events, uint64_t* index) {
  Environment& e = E();
  // Injected failures are checked before the arguments, and nothing waits above the application
  // level.
  if (e.tpl_ != kTplApplication) return kUnsupported;
  if (e.waitFailure_ != 0) return e.waitFailure_;
  if (n == 0 || events == nullptr || index == nullptr) return kInvalidParameter;
  // Every event is checked before waiting; on a bad one, index gives its position.
  for (uint64_t i = 0; i < n; ++i) {
    Environment::EventRec* rec = e.FindEvent(events[i]);
    if (rec == nullptr || (rec->type & kEvtNotifySignal) != 0) {
      *index = i;
      return kInvalidParameter;
    }
  }
  sim::Nanos start = e.clock_.Now();
  for (;;) {
    // The lowest listed signaled event wins and its signal is consumed.
    for (uint64_t i = 0; i < n; ++i) {
      Environment::EventRec* rec = e.FindEvent(events[i]);
      if (rec != nullptr && rec->signaled) {
        rec->signaled = false;
        *index = i;
        return kSuccess;
      }
    }
    bool timerPending = false;
    for (uint64_t i = 0; i < n; ++i) {
      Environment::EventRec* rec = e.FindEvent(events[i]);
      if (rec != nullptr && rec->timerId != 0) timerPending = true;
    }
    // When no listed event has a pending timer and no key is scheduled, nothing could end the
    // wait, so the call throws rather than looping.
    if (!timerPending && e.keysScheduled_ == 0) {
      throw sim::RunError("WaitForEvent: no timer or key can end the wait");
    }
    if (e.clock_.Now() - start > kLongestWait) {
      throw sim::RunError("WaitForEvent: waited an hour of virtual time");
    }
    // Advancing the clock fires due timers and keys, which may set signaled for the next round.
    e.clock_.Advance(kWaitStep);
  }
}

Status Services::SignalEvent(Event event) {
  Environment& e = E();
  Environment::EventRec* rec = e.FindEvent(event);
  if (rec == nullptr) return kInvalidParameter;
  e.SignalInternal(rec);
  return kSuccess;
}

Status Services::CloseEvent(Event event) {
  Environment& e = E();
  auto it = e.events_.find(static_cast<Environment::EventRec*>(event));
  if (it == e.events_.end()) return kInvalidParameter;
  if (it->second->timerId != 0) e.clock_.Cancel(it->second->timerId);
  // Registrations stay, but lose their event, so later installs stop signalling a freed record.
  for (auto& reg : e.registrations_) {
    if (reg->event == it->first) reg->event = nullptr;
  }
  e.events_.erase(it);
  return kSuccess;
}

Status Services::CheckEvent(Event event) {
  Environment& e = E();
  Environment::EventRec* rec = e.FindEvent(event);
  // Follows the WaitForEvent rules and consumes the signal on success.
  if (rec == nullptr || (rec->type & kEvtNotifySignal) != 0) return kInvalidParameter;
  if (!rec->signaled) return kNotReady;
  rec->signaled = false;
  return kSuccess;
}

Status Services::InstallProtocolInterface(Handle* handle, const Guid* protocol, InterfaceType type,
                                          void* iface) {
  Environment& e = E();
  if (handle == nullptr || protocol == nullptr || type != kNativeInterface)
    return kInvalidParameter;
  // Injected failures come after argument checks and before any change.
  if (e.installFailure_ != 0) return e.installFailure_;
  Environment::HandleRec* rec;
  // A null handle asks for a new one; an existing handle must be known and must not already carry
  // this protocol.
  if (*handle == nullptr) {
    e.handles_.push_back(std::make_unique<Environment::HandleRec>());
    rec = e.handles_.back().get();
  } else {
    rec = e.FindHandle(*handle);
    if (rec == nullptr) return kInvalidParameter;
    for (auto& [g, i] : rec->protocols) {
      if (SameGuid(g, *protocol)) return kInvalidParameter;
    }
  }
  // As the firmware does: the database changes under the protocol lock at
  // TPL_NOTIFY, the registrations are signalled, and the notifications run
  // when the lock is released.
  Tpl old = RaiseTpl(kTplNotify > e.tpl_ ? kTplNotify : e.tpl_);
  rec->protocols.push_back({*protocol, iface});
  *handle = rec;
  for (auto& reg : e.registrations_) {
    if (reg->event != nullptr && SameGuid(reg->protocol, *protocol)) {
      // Each install adds one entry to the registration's queue, which LocateProtocol consumes.
      reg->fresh.push_back(rec);
      e.SignalInternal(reg->event);
    }
  }
  RestoreTpl(old);
  return kSuccess;
}

Status Services::UninstallProtocolInterface(Handle handle, const Guid* protocol, void* iface) {
  Environment& e = E();
  Environment::HandleRec* rec = e.FindHandle(handle);
  if (rec == nullptr || protocol == nullptr) return kInvalidParameter;
  for (auto it = rec->protocols.begin(); it != rec->protocols.end(); ++it) {
    // The GUID and the interface pointer must both match; the handle stays, and queued
    // registration entries are not removed.
    if (SameGuid(it->first, *protocol) && it->second == iface) {
      rec->protocols.erase(it);
      return kSuccess;
    }
  }
  return kNotFound;
}

Status Services::HandleProtocol(Handle handle, const Guid* protocol, void** iface) {
  Environment& e = E();
  if (protocol == nullptr || iface == nullptr) return kInvalidParameter;
  Environment::HandleRec* rec = e.FindHandle(handle);
  if (rec == nullptr) return kInvalidParameter;
  for (auto& [g, i] : rec->protocols) {
    if (SameGuid(g, *protocol)) {
      *iface = i;
      return kSuccess;
    }
  }
  *iface = nullptr;
  return kUnsupported;
}

Status Services::RegisterProtocolNotify(const Guid* protocol, Event event, void** registration) {
  Environment& e = E();
  Environment::EventRec* rec = e.FindEvent(event);
  if (protocol == nullptr || rec == nullptr || registration == nullptr) return kInvalidParameter;
  // Each call makes a new registration, even for the same event; installs made earlier are not
  // queued to it.
  auto reg = std::make_unique<Environment::Registration>();
  reg->protocol = *protocol;
  reg->event = rec;
  *registration = reg.get();
  e.registrations_.push_back(std::move(reg));
  return kSuccess;
}

Status Services::Stall(uint64_t microseconds) {
  // Advances virtual time only, firing whatever timers fall due within it.
  E().clock_.Advance(microseconds * sim::kMicro);
  return kSuccess;
}

Status Services::LocateHandleBuffer(LocateSearchType type, const Guid* protocol, void* key,
                                    uint64_t* count, Handle** buffer) {
  Environment& e = E();
  if (count == nullptr || buffer == nullptr) return kInvalidParameter;
  std::vector<Handle> found;
  for (auto& h : e.handles_) {
    if (type == kAllHandles) {
      // Handles with no protocols, such as the image handle, are left out.
      if (!h->protocols.empty()) found.push_back(h.get());
      continue;
    }
    if (type != kByProtocol || protocol == nullptr) return kInvalidParameter;
    for (auto& [g, i] : h->protocols) {
      if (SameGuid(g, *protocol)) {
        found.push_back(h.get());
        break;
      }
    }
  }
  *count = 0;
  *buffer = nullptr;
  if (found.empty()) return kNotFound;
  void* p = nullptr;
  // The buffer is pool that the caller frees; it counts toward the allocation numbering and the
  // pool limit.
  Status s = AllocatePool(kBootServicesData, found.size() * sizeof(Handle), &p);
  if (IsError(s)) return s;
  std::memcpy(p, found.data(), found.size() * sizeof(Handle));
  *count = found.size();
  *buffer = static_cast<Handle*>(p);
  return kSuccess;
}

Status Services::LocateProtocol(const Guid* protocol, void* registration, void** iface) {
  Environment& e = E();
  if (protocol == nullptr || iface == nullptr) return kInvalidParameter;
  *iface = nullptr;
  if (registration != nullptr) {
    for (auto& reg : e.registrations_) {
      if (reg.get() != registration) continue;
      // Pops queued handles until one still carries the protocol, returning one interface per
      // call. After two installs, two calls give them in order and a third gets kNotFound.
      while (!reg->fresh.empty()) {
        Environment::HandleRec* h = reg->fresh.front();
        reg->fresh.pop_front();
        for (auto& [g, i] : h->protocols) {
          if (SameGuid(g, *protocol)) {
            *iface = i;
            return kSuccess;
          }
        }
      }
      return kNotFound;
    }
    // The registration given matches none that RegisterProtocolNotify handed out.
    return kInvalidParameter;
  }
  void* found = e.Find(*protocol);
  if (found == nullptr) return kNotFound;
  *iface = found;
  return kSuccess;
}

// ---------------------------------------------------------------------------
// Runtime services: variables

namespace {
// Copies up to the terminator, which is left out; callers check the pointer first.
std::u16string NameOf(const Char16* name) {
  std::u16string s;
  for (; *name != 0; ++name)
    s.push_back(*name);
  return s;
}
}  // namespace

Status Services::GetVariable(const Char16* name, const Guid* vendor, uint32_t* attributes,
                             uint64_t* size, void* data) {
  Environment& e = E();
  if (name == nullptr || vendor == nullptr || size == nullptr) return kInvalidParameter;
  auto it = e.variables_.find({NameOf(name), *vendor});
  if (it == e.variables_.end()) return kNotFound;
  const Variable& v = it->second;
  // The size check comes before the data check, so asking with size 0 and null data learns the
  // size: a 4-byte variable sets *size to 4 and returns kBufferTooSmall.
  if (*size < v.data.size()) {
    *size = v.data.size();
    return kBufferTooSmall;
  }
  if (data == nullptr) return kInvalidParameter;
  std::memcpy(data, v.data.data(), v.data.size());
  *size = v.data.size();
  if (attributes != nullptr) *attributes = v.attributes;
  return kSuccess;
}

Status Services::SetVariable(const Char16* name, const Guid* vendor, uint32_t attributes,
                             uint64_t size, const void* data) {
  Environment& e = E();
  if (name == nullptr || *name == 0 || vendor == nullptr) return kInvalidParameter;
  // Runtime access requires boot-service access as well.
  if ((attributes & kVariableRuntimeAccess) != 0 && (attributes & kVariableBootServiceAccess) == 0)
    return kInvalidParameter;
  if (size != 0 && data == nullptr) return kInvalidParameter;
  // Injected failures also block deletes.
  if (e.variableWriteFailure_ != 0) return e.variableWriteFailure_;
  auto key = std::make_pair(NameOf(name), *vendor);
  auto it = e.variables_.find(key);
  // Zero size or zero attributes deletes the variable; deleting a missing one reports kNotFound.
  if (size == 0 || attributes == 0) {
    if (it == e.variables_.end()) return kNotFound;
    e.variables_.erase(it);
    return kSuccess;
  }
  // Rewriting a variable with other attributes is refused and changes nothing.
  if (it != e.variables_.end() && it->second.attributes != attributes) return kInvalidParameter;
  auto* bytes = static_cast<const uint8_t*>(data);
  e.variables_[key] = Variable{attributes, std::vector<uint8_t>(bytes, bytes + size)};
  return kSuccess;
}

}  // namespace sim::efi
