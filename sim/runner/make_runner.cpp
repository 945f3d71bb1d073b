/*
 * Picks a runner by name: "native" makes the in-process runner, "image" the emulator runner for
 * the given image path, and any other name throws std::invalid_argument.
 */
#include <stdexcept>

#include "sim/runner/image_runner.h"
#include "sim/runner/runner.h"

namespace sim {

std::vector<std::string> RunnerNames() {
  return {"native", "image"};
}

std::unique_ptr<Runner> MakeRunner(const std::string& name, const std::string& imagePath) {
  if (name == "native") return MakeNativeRunner();
  if (name == "image") return MakeImageRunner(imagePath);
  throw std::invalid_argument("unknown runner '" + name + "'");
}

}  // namespace sim
