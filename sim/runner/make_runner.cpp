#include <stdexcept>

#include "sim/runner/runner.h"

namespace sim {

std::vector<std::string> RunnerNames() { return {"native"}; }

std::unique_ptr<Runner> MakeRunner(const std::string& name, const std::string& imagePath) {
  if (name == "native") return MakeNativeRunner();
  throw std::invalid_argument("unknown runner '" + name + "'");
}

}  // namespace sim
