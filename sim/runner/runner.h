// Runners boot kelvar_main once against a simulated board: natively (the
// firmware compiled into this process, reaching the board through the host
// port) or, with its own issue, as the real flat image under a CPU emulator.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/board/board.h"

namespace sim {

struct RunResult {
  bool completed = false;      // the far call returned
  uint32_t status = 0;         // EAX: error state << 16 | continue state
  bool halted = false;         // the firmware halted the machine
  bool timeLimit = false;      // virtual time reached the run's cap
  bool platformReset = false;  // the platform was reset before the far call returned
  std::string error;           // why the run ended early
};

class Runner {
 public:
  virtual ~Runner() = default;
  // Makes the far call with the frame's flat address and returns what came
  // back. Every boot starts the firmware's static state as the image stores
  // it, as a reset of the real machine does.
  virtual RunResult Boot(Board& board, uint32_t frameAddress) = 0;
  // Called before the first boot of a run that may boot more than once, so
  // that the runner can keep what it needs to start the firmware afresh.
  virtual void ExpectReboots() {}
  virtual std::string Name() const = 0;
};

std::unique_ptr<Runner> MakeNativeRunner();

// The runners a user can choose by name.
std::vector<std::string> RunnerNames();
// The runner called `name`; `imagePath` is the flat image for the image runner
// ("" = the one this build made). Throws std::invalid_argument for an unknown name.
std::unique_ptr<Runner> MakeRunner(const std::string& name, const std::string& imagePath);

}  // namespace sim
