// Shared helpers of the driver tests.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace drivers_test {

inline std::vector<uint8_t> ReadData(const std::string& name) {
  std::string path = std::string(KELVAR_SOURCE_DIR) + "/tests/drivers/data/" + name;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("missing test picture " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace drivers_test
