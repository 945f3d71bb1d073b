/*
 * Keeps virtual time and a multimap of timers keyed by due time; Advance fires them in time order,
 * and timers with equal times in the order At added them.
 */
#include "sim/board/clock.h"

#include "sim/board/errors.h"

namespace sim {

void Clock::Advance(Nanos delta) {
  const Nanos target = now_ + delta;
  if (limit_ != 0 && target > limit_) {
    now_ = limit_;
    throw TimeLimitReached(limit_ / kMilli);
  }
  while (!timers_.empty() && timers_.begin()->first <= target) {
    auto it = timers_.begin();
    // Time steps to each timer's due time before it runs, so Now() inside fn reads that time; an
    // overdue timer leaves time where it is.
    if (it->first > now_) now_ = it->first;
    auto fn = std::move(it->second.second);
    timers_.erase(it);
    fn();  // may schedule more timers, which this loop then sees
  }
  now_ = target;
  if (onAdvance) onAdvance(now_);
}

uint64_t Clock::At(Nanos when, std::function<void()> fn) {
  const uint64_t id = nextId_++;
  timers_.emplace(when, std::make_pair(id, std::move(fn)));
  return id;
}

// An unknown or already-run id is ignored.
void Clock::Cancel(uint64_t id) {
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->second.first == id) {
      timers_.erase(it);
      return;
    }
  }
}

}  // namespace sim
