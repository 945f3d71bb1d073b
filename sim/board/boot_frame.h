// What the platform firmware prepares before its far call into kelvar_main:
// the parameter frame and the blocks it points to, in flat memory.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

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
  // The whole block as the BIOS stored it back at an earlier boot; when
  // given it stands in for the values above.
  std::optional<std::vector<uint8_t>> syncBlock;
  uint32_t provisioningDataAddress = 0;
  // A provisioning block read from a USB key: placed at kProvisioningAddress
  // and named by the frame (offset 20) when not empty.
  std::vector<uint8_t> provisioningBlock;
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
constexpr uint32_t kProvisioningAddress = 0x0009E400;  // 1024 bytes
constexpr uint32_t kProvisioningBlockBytes = 1024;

constexpr uint32_t kSyncDataBytes = 26;

// Writes the frame and its blocks; returns the address to pass (0 without frame).
uint32_t PlaceBootFrame(Board& board, const BootFrameSetup& setup);

// What the platform firmware keeps of a boot for the next one, read back
// from memory after the far call: the sync data block (none without one)
// and the provisioning block (empty without one).
std::optional<std::vector<uint8_t>> SyncBlockAfterBoot(Board& board, const BootFrameSetup& setup);
std::vector<uint8_t> ProvisioningBlockAfterBoot(Board& board, const BootFrameSetup& setup);

// The frame the platform firmware prepares after a reset: the requests it
// made for one boot only (the hot key it handled itself, the setup it asked
// for, an unconfiguration, a remote connection) are not made again; the
// blocks are those the last boot left. A provisioning block is named again
// only while it is still pending: an applied block stays on the USB key
// but is not handed over.
BootFrameSetup FrameAfterReset(const BootFrameSetup& last,
                               const std::optional<std::vector<uint8_t>>& syncBlock,
                               const std::vector<uint8_t>& provisioningBlock);

}  // namespace sim
