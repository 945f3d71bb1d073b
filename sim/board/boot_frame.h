// What the platform firmware prepares before its far call into kelvar_main:
// the parameter frame and the blocks it points to, in flat memory.
#pragma once

#include <cstdint>

#include "sim/board/board.h"

namespace sim {

struct BootFrameSetup {
  bool frame = true;  // false: the far call passes frame address 0
  uint16_t signature = 0x7000;
  uint16_t mailboxDevice = 0x00B0;  // bus 0, device 0x16, function 0
  uint16_t bootOptions = 0;
  uint16_t statusCodePort = 0;
  bool syncData = true;
  // The sync data values the platform firmware stored at the last boot:
  // those of a healthy coprocessor with manageability enabled, so that a
  // boot that changes nothing asks for no reset.
  uint8_t syncManageability = 1;
  uint8_t syncFeatureBits = 3;
  uint8_t syncRemote = 1;
  uint32_t provisioningDataAddress = 0;
  // KTR data requests.
  uint8_t remoteRequested = 0;
  uint8_t remoteArgument = 0;
  // KTR data inventory sources (flat addresses; 0 = none) and presence bits.
  uint32_t smbiosEntryAddress = 0;
  uint32_t rsdtAddress = 0;
  uint8_t inventoryPresence = 0;
  uint32_t fruListAddress = 0;
  uint32_t mediaListAddress = 0;
};

// Where the blocks go: conventional memory below the BIOS area, as a BIOS would
// place its tables.
constexpr uint32_t kFrameAddress = 0x0009E000;
constexpr uint32_t kKtrDataAddress = 0x0009E100;
constexpr uint32_t kSyncDataAddress = 0x0009E200;

// Writes the frame and its blocks; returns the address to pass (0 without frame).
uint32_t PlaceBootFrame(Board& board, const BootFrameSetup& setup);

}  // namespace sim
