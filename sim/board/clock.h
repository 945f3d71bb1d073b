// Virtual time of the simulated platform, in nanoseconds since power-on.
// Nothing in the simulation reads the wall clock: devices schedule their timed
// behaviour on this clock and the firmware's delays advance it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

namespace sim {

using Nanos = uint64_t;
constexpr Nanos kMicro = 1000;
constexpr Nanos kMilli = 1000 * kMicro;
constexpr Nanos kSecond = 1000 * kMilli;

class Clock {
 public:
  Nanos Now() const { return now_; }
  // Moves time forward, running every timer that falls due on the way, in order.
  void Advance(Nanos delta);
  // Runs `fn` once when time reaches `when` (at once if it already has, on the
  // next Advance). Returns an id for Cancel.
  uint64_t At(Nanos when, std::function<void()> fn);
  uint64_t After(Nanos delay, std::function<void()> fn) { return At(now_ + delay, std::move(fn)); }
  void Cancel(uint64_t id);
  // A cap on virtual time: an advance past it throws TimeLimitReached
  // (sim/board/errors.h), so a run that would wait for ever ends. 0 = none.
  void SetLimit(Nanos limit) { limit_ = limit; }

  // Called after every advance with the new time (an interactive viewer paces
  // virtual time to the wall clock here; nothing else should).
  std::function<void(Nanos)> onAdvance;

 private:
  Nanos now_ = 0;
  Nanos limit_ = 0;
  uint64_t nextId_ = 1;
  std::multimap<Nanos, std::pair<uint64_t, std::function<void()>>> timers_;
};

}  // namespace sim
