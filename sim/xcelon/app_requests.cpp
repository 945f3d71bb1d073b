/*
 * Maps each command the application answers to the fewest payload bytes Dispatch requires before
 * running that command's handler. For commands that carry a length and a text, the count covers
 * only the part up to and including the length, and the handler checks the text itself. A command
 * missing from the table yields no size, so Dispatch skips the check and lets the handler's group
 * decide.
 */
#include "sim/xcelon/app_requests.h"

#include <map>

namespace sim::xcelon {

std::optional<size_t> RequestPayloadSize(uint32_t command) {
  // The static map is built once on first call. Lookup is by exact command code, so every command
  // needs its own entry, and an entry of 0 means the command takes no payload.
  static const std::map<uint32_t, size_t> kSizes = {
      // Inventory tables: type, offset, chunk length (the chunk is checked
      // against its length); type, count, size, fingerprint; type.
      {0x02000000, 12},
      {0x02000001, 13},
      {0x02000002, 4},
      // Configuration.
      {0x04000000, 0},
      {0x04000001, 0},
      {0x04000006, 0},
      {0x04000007, 26},  // TcpIpSettings up to its domain name text
      {0x0400000C, 0},
      {0x0400000D, 6},
      {0x04000010, 4},
      {0x04000011, 0},
      {0x04000014, 8},
      {0x04000016, 4},
      {0x04000019, 40},
      {0x04000023, 0},
      {0x04000024, 0},
      {0x04000026, 8},
      {0x0400002B, 0},
      {0x0400002C, 0},
      {0x0400002D, 4},
      {0x0400002F, 2},  // length, then that many characters
      {0x04000030, 0},
      {0x04000031, 0},
      {0x04000032, 4},
      {0x04000034, 2},  // length, then that many characters
      {0x04000036, 0},
      {0x04000037, 8},
      {0x04000038, 151},
      {0x04000039, 4},
      {0x0400003A, 4},
      {0x0400003D, 0},
      {0x04000044, 0},
      {0x04000045, 0},
      {0x04000046, 0},
      {0x0400004B, 4},
      {0x0400004C, 0},
      {0x0400004E, 0},
      {0x0400004F, 306},
      {0x04000050, 0},
      {0x04000052, 4},
      {0x04000053, 4},
      {0x04000054, 213},
      {0x04000056, 0},
      {0x04000057, 278},
      {0x04000058, 0},
      {0x0400005A, 0},
      {0x0400005C, 0},
      {0x0400005D, 0},
      {0x0400005E, 0},
      {0x04000060, 0},
      {0x04000062, 4},
      {0x04000063, 4},
      {0x04000064, 0},
      {0x04000068, 0},
      {0x0400006A, 4},
      {0x0400006B, 0},
      {0x0400006C, 8},
      {0x0400006D, 0},
      {0x0400006E, 4},
      {0x0400006F, 0},
      {0x04000070, 4},
      {0x04000071, 4},
      {0x04000072, 4},
      {0x04000073, 82},
      {0x04000076, 0},
      // Remote assistance.
      {0x09000000, 0},
      {0x09000004, 20},
      {0x09000005, 102},
      {0x09000006, 82},
      {0x09000007, 184},
      {0x09000009, 0},
      {0x0900000A, 0},
      {0x0900000D, 0},
      {0x0900000E, 12},
      {0x0900000F, 0},
      {0x09000010, 4},
      {0x09000011, 4},
      {0x09000012, 0},
      {0x09000015, 82},
  };
  // An unknown code returns nothing rather than 0, so a caller can tell "no requirement known"
  // apart from "no payload needed".
  auto it = kSizes.find(command);
  if (it == kSizes.end()) return std::nullopt;
  return it->second;
}

}  // namespace sim::xcelon
