/*
 * Maps the 16-bit checkpoint codes kelvar_main emits to short readable names for checkpoint logs;
 * a code without an entry gets an empty string.
 */
#include "sim/board/checkpoint_names.h"

#include <map>

namespace sim {

std::string CheckpointName(uint16_t code) {
  // A function-local static, so the table is built once on the first call and shared by every
  // later call; each code appears once, so a lookup finds at most one name.
  static const std::map<uint16_t, const char*> kNames = {
      {0x0000, "boot done"},
      {0x1001, "boot flow start"},
      {0x1002, "boot flow start (2)"},
      {0x1003, "remote connection at boot"},
      {0x1004, "firmware status read"},
      {0x1005, "mailbox initialisation"},
      {0x1006, "mailbox pointer check"},
      {0x1007, "kernel version query"},
      {0x1008, "kernel version too low"},
      {0x1009, "capabilities query"},
      {0x100A, "unconfiguration state check"},
      {0x100B, "unconfiguration found complete"},
      {0x100C, "version line"},
      {0x100D, "setup hot-key prompt"},
      {0x100E, "remote hot-key prompt line"},
      {0x100F, "selection stage"},
      {0x1011, "inventory tables need an update"},
      {0x1012, "sync data sync"},
      {0x1013, "final step"},
      {0x1014, "processor brand read"},
      {0x1016, "processor brand message"},
      {0x1019, "FRU table"},
      {0x101A, "media table"},
      {0x101B, "SMBIOS table"},
      {0x101C, "ASF table"},
      {0x101E, "rule 0x3000A query"},
      {0x1E01, "bad frame signature"},
      {0x1E02, "mailbox disabled"},
      {0x1E03, "mailbox pointer mismatch"},
      {0x1E04, "firmware version query"},
      {0x1E05, "password verification"},
      {0x1E06, "rule 6 query"},
      {0x1E07, "unconfigure request"},
      {0x1E08, "unconfiguration state query"},
      {0x1E09, "wait for a feature"},
      {0x7001, "console open"},
      {0x7002, "console close"},
      {0x7003, "console present"},
      {0x7004, "console copy-back"},
      {0x7005, "console text mode"},
      {0xA001, "mailbox ready handshake"},
      {0xA002, "mailbox send"},
      {0xA003, "mailbox send and receive"},
      {0xA004, "mailbox wait for host ready to drop"},
      {0xA005, "mailbox link reset"},
      {0xA006, "mailbox receive fragment"},
      {0xA007, "mailbox send fragment"},
      {0xD001, "message sent"},
      {0xD002, "reply received"},
  };
  // Codes absent from the table, such as 0x1010 or 0x1015 between listed ones, fall through to the
  // empty string, which callers can take as unnamed.
  auto it = kNames.find(code);
  // The name is copied into a new std::string on each call.
  return it == kNames.end() ? std::string() : it->second;
}

}  // namespace sim
