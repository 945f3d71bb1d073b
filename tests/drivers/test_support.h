// Shared helpers of the driver tests.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "drivers/os_chooser/jpeg_decoder.h"

namespace drivers_test {

// Every kernel set of the decoder this host runs, with a name for messages.
struct KernelSet {
  os_chooser::JpegKernels kernels;
  const char* name;
};
inline std::vector<KernelSet> DecoderKernels() {
  std::vector<KernelSet> sets = {{os_chooser::kJpegKernelsPortable, "portable"},
                                 {os_chooser::kJpegKernelsSse2, "SSE2"}};
  if (os_chooser::JpegHostKernels() == os_chooser::kJpegKernelsAvx2)
    sets.push_back({os_chooser::kJpegKernelsAvx2, "AVX2"});
  return sets;
}

inline std::vector<uint8_t> ReadData(const std::string& name) {
  std::string path = std::string(KELVAR_SOURCE_DIR) + "/tests/drivers/data/" + name;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("missing test picture " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace drivers_test
