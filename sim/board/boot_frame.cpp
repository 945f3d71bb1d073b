/*
 * Lays out, in flat memory, the parameter frame the firmware receives and the blocks it points to.
 * When setup.frame is false nothing is written and 0 is returned. Otherwise the 56-byte frame is
 * zeroed and given its 16-bit fields and three 32-bit addresses (sync data, provisioning, KTR
 * data). Then the 28-byte KTR data block is zeroed and filled, and the 26-byte sync block only
 * when syncData is set.
 */
#include "sim/board/boot_frame.h"

namespace sim {
namespace {

// Stores the low byte first, so 0x00B0 becomes B0 then 00.
void Put16(Board& b, uint32_t a, uint16_t v) {
  b.memory.Write8(a, static_cast<uint8_t>(v));
  b.memory.Write8(a + 1, static_cast<uint8_t>(v >> 8));
}

}  // namespace

uint32_t PlaceBootFrame(Board& board, const BootFrameSetup& setup) {
  if (!setup.frame) return 0;
  const uint32_t f = kFrameAddress;
  // Zeroing first leaves every frame offset not written below at 0, whatever memory held before.
  for (uint32_t i = 0; i < 56; ++i)
    board.memory.Write8(f + i, 0);
  Put16(board, f + 0, setup.signature);
  Put16(board, f + 8, setup.mailboxDevice);
  Put16(board, f + 12, setup.bootOptions);
  Put16(board, f + 14, setup.statusCodePort);
  board.memory.Write32(f + 16, setup.syncData ? kSyncDataAddress : 0);
  uint32_t provisioning = setup.provisioningDataAddress;
  if (!setup.provisioningBlock.empty()) {
    provisioning = kProvisioningAddress;
    // A block longer than kProvisioningBlockBytes is cut to its first 1024 bytes without error,
    // and the frame still names kProvisioningAddress.
    for (uint32_t i = 0; i < setup.provisioningBlock.size() && i < kProvisioningBlockBytes; ++i)
      board.memory.Write8(kProvisioningAddress + i, setup.provisioningBlock[i]);
  }
  board.memory.Write32(f + 20, provisioning);
  board.memory.Write32(f + 24, kKtrDataAddress);

  for (uint32_t i = 0; i < 28; ++i)
    board.memory.Write8(kKtrDataAddress + i, 0);
  board.memory.Write32(kKtrDataAddress + 4, setup.smbiosEntryAddress);
  board.memory.Write32(kKtrDataAddress + 8, setup.rsdtAddress);
  board.memory.Write8(kKtrDataAddress + 13, setup.remoteRequested);
  board.memory.Write8(kKtrDataAddress + 14, setup.remoteArgument);
  board.memory.Write8(kKtrDataAddress + 18, setup.inventoryPresence);
  board.memory.Write32(kKtrDataAddress + 20, setup.fruListAddress);
  board.memory.Write32(kKtrDataAddress + 24, setup.mediaListAddress);

  if (setup.syncData) {
    for (uint32_t i = 0; i < 26; ++i)
      board.memory.Write8(kSyncDataAddress + i, 0);
    Put16(board, kSyncDataAddress, 0x7000);
    board.memory.Write8(kSyncDataAddress + 8, setup.syncManageability);
    board.memory.Write8(kSyncDataAddress + 10, setup.syncFeatureBits);
    board.memory.Write8(kSyncDataAddress + 13, setup.syncRemote);
  }
  return f;
}

}  // namespace sim
