// libFuzzer target: kelvar-provision's settings file. Any text must be made
// into a block or refused with std::invalid_argument / std::length_error (or
// a JSON parse error); a block made must pass the firmware's walk, and the
// settings decoded from it must encode again into as many variables (the
// order may differ: custom hashes are gathered, unnamed variables go last).
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "block_writer.h"
#include "kelvar/provision/provisioning_block.h"
#include "settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  provision::Json settings;
  try {
    settings = provision::Json::parse(data, data + size, nullptr, true, true);
  } catch (const provision::Json::exception&) {
    return 0;
  }
  provision::Block block;
  try {
    block = provision::WriteBlock(provision::EncodeSettings(settings));
  } catch (const std::invalid_argument&) {
    return 0;
  } catch (const std::length_error&) {
    return 0;
  }
  if (!kelvar::ProvisioningHeaderValid(block.data()) ||
      !kelvar::ProvisioningWalkValid(block.data()))
    __builtin_trap();
  const auto variables = provision::ReadVariables(block);
  provision::Json back = provision::DecodeSettings(variables);
  if (provision::EncodeSettings(back).size() != variables.size()) __builtin_trap();
  return 0;
}
