// Ways a simulated run ends early. The native runner lets them propagate out
// of the firmware; the image runner catches them in its hooks and stops the CPU.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace sim {

// The run cannot go on (a key script ran out while the firmware waits for a
// key, an expectation timed out, ...). The message says why.
class RunError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Virtual time reached the run's cap (kelvar-sim --max-time).
class TimeLimitReached : public RunError {
 public:
  explicit TimeLimitReached(uint64_t ms)
      : RunError("virtual time reached the limit of " + std::to_string(ms) +
                 " ms (--max-time) before the firmware returned") {}
};

// The platform was reset while the firmware ran (the coprocessor reset it):
// the far call never returns, and the platform boots again.
class PlatformReset : public RunError {
 public:
  explicit PlatformReset(const std::string& why) : RunError(why) {}
};

// The firmware halted the machine on purpose.
class MachineHalted : public std::runtime_error {
 public:
  MachineHalted() : std::runtime_error("the firmware halted the system") {}
};

}  // namespace sim
