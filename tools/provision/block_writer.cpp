/*
 * Builds a provisioning block from a list of variables and reads one back. WriteBlock starts from
 * an all-zero block, sets the pending flag, the record size and the variable offset in the header,
 * then lays each variable at the next four-byte boundary. ReadVariables walks a block with the
 * firmware's own record walker, so the two agree on what a block holds.
 */
#include "block_writer.h"

#include <stdexcept>
#include <string>

#include "kelvar/hostif/wire_bytes.h"

namespace provision {

namespace {

// The record size field is not interpreted by the firmware beyond its range
// (1 to 10); files carry 1.
constexpr uint16_t kRecordSize = 1;
constexpr uint32_t kFirstVariable = kelvar::kProvisioningHeaderEnd;

uint32_t Padded(size_t length) {
  // Rounds up to a multiple of four: 5 becomes 8, 8 stays 8, 0 stays 0.
  return static_cast<uint32_t>((length + 3) & ~size_t{3});
}

}  // namespace

Block WriteBlock(const std::vector<Variable>& variables) {
  Block block{};
  block[kelvar::kProvisioningFlagsOffset] = kelvar::kProvisioningPending;
  kelvar::PutLe16(block.data() + kelvar::kProvisioningRecordSizeOffset, kRecordSize);
  // The header stores the first variable's offset from the record start, not from the block's
  // start.
  kelvar::PutLe16(block.data() + kelvar::kProvisioningVariablesOffset,
                  kFirstVariable - kelvar::kProvisioningRecordStart);
  uint32_t at = kFirstVariable;
  for (const Variable& v : variables) {
    if (v.data.size() > 0xFFFF) {
      throw std::length_error("variable " + std::to_string(v.module) + "." + std::to_string(v.id) +
                              " has more than 65535 bytes of data");
    }
    // A record is its header plus the data padded to four bytes, so a 5-byte datum takes the
    // header size plus 8.
    uint32_t size = sizeof(kelvar::ProvisioningVariable) + Padded(v.data.size());
    // Room for the end record is reserved before each write, so a block that passes here always
    // ends with one.
    if (at + size + sizeof(kelvar::ProvisioningVariable) > block.size()) {
      throw std::length_error("the settings do not fit in the 1024-byte block (variable " +
                              std::to_string(v.module) + "." + std::to_string(v.id) +
                              " would end at byte " + std::to_string(at + size) +
                              ", and the end record needs 8 more)");
    }
    // Module, identifier and data length go at bytes 0, 2 and 4 of the record, and the data starts
    // at byte 8; the zeroed block already supplies the padding.
    kelvar::PutLe16(block.data() + at, v.module);
    kelvar::PutLe16(block.data() + at + 2, v.id);
    kelvar::PutLe16(block.data() + at + 4, static_cast<uint16_t>(v.data.size()));
    std::copy(v.data.begin(), v.data.end(), block.begin() + at + 8);
    at += size;
  }
  // The end record is all zeros, as the rest of the block.
  return block;
}

std::vector<Variable> ReadVariables(const Block& block) {
  std::vector<Variable> out;
  uint32_t cursor = 0;
  kelvar::VariableView view;
  while (kelvar::NextProvisioningVariable(block.data(), cursor, view)) {
    out.push_back({view.module, view.id, {view.data, view.data + view.length}});
  }
  return out;
}

}  // namespace provision
