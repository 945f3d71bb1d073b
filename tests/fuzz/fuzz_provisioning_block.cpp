// libFuzzer target: a provisioning block as the platform firmware hands it
// over, 1024 bytes of anything. The firmware's checks must stay inside the
// block whatever its header and records say; every variable the walk yields
// lies inside it; the tool's decoding of the records must not fail other than
// by refusing. A crash or a sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "block_writer.h"
#include "kelvar/provision/provisioning_block.h"
#include "settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exactly the block's size on the heap, so a read past it is reported.
  std::vector<uint8_t> block(kelvar::kProvisioningBlockSize, 0);
  std::memcpy(block.data(), data, size < block.size() ? size : block.size());
  const bool walk = kelvar::ProvisioningWalkValid(block.data());
  kelvar::CheckProvisioningBlock(block.data());
  uint32_t cursor = 0;
  kelvar::VariableView view;
  while (kelvar::NextProvisioningVariable(block.data(), cursor, view)) {
    if (view.data < block.data() || view.data + view.length > block.data() + block.size())
      __builtin_trap();
    if (view.module == kelvar::PM_MANAGEABILITY) kelvar::CheckManageabilityVariable(view);
    if (view.module == kelvar::PM_XC) kelvar::CheckXcVariable(view);
    char text[kelvar::kServerAddressTextSize];
    kelvar::FormatProvisioningServerAddress(view.data, view.length, text);
    kelvar::CustomHashEntry entry;
    kelvar::ParseCustomHashEntry(view.data, view.length, entry);
  }
  if (walk) {
    provision::Block copy{};
    std::memcpy(copy.data(), block.data(), copy.size());
    provision::DecodeSettings(provision::ReadVariables(copy));
  }
  return 0;
}
