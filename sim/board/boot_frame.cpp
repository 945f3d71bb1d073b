#include "sim/board/boot_frame.h"

namespace sim {
namespace {

void Put16(Board& b, uint32_t a, uint16_t v) {
  b.memory.Write8(a, static_cast<uint8_t>(v));
  b.memory.Write8(a + 1, static_cast<uint8_t>(v >> 8));
}

}  // namespace

uint32_t PlaceBootFrame(Board& board, const BootFrameSetup& setup) {
  if (!setup.frame) return 0;
  const uint32_t f = kFrameAddress;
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

  if (setup.syncData && setup.syncBlock) {
    for (uint32_t i = 0; i < kSyncDataBytes; ++i)
      board.memory.Write8(kSyncDataAddress + i,
                          i < setup.syncBlock->size() ? (*setup.syncBlock)[i] : 0);
  } else if (setup.syncData) {
    for (uint32_t i = 0; i < 26; ++i)
      board.memory.Write8(kSyncDataAddress + i, 0);
    Put16(board, kSyncDataAddress, 0x7000);
    board.memory.Write8(kSyncDataAddress + 8, setup.syncManageability);
    board.memory.Write8(kSyncDataAddress + 10, setup.syncFeatureBits);
    board.memory.Write8(kSyncDataAddress + 13, setup.syncRemote);
  }
  return f;
}

std::optional<std::vector<uint8_t>> SyncBlockAfterBoot(Board& board, const BootFrameSetup& setup) {
  if (!setup.frame || !setup.syncData) return std::nullopt;
  std::vector<uint8_t> block(kSyncDataBytes);
  for (uint32_t i = 0; i < kSyncDataBytes; ++i)
    block[i] = board.memory.Read8(kSyncDataAddress + i);
  return block;
}

std::vector<uint8_t> ProvisioningBlockAfterBoot(Board& board, const BootFrameSetup& setup) {
  if (setup.provisioningBlock.empty()) return {};
  std::vector<uint8_t> block(kProvisioningBlockBytes);
  for (uint32_t i = 0; i < kProvisioningBlockBytes; ++i)
    block[i] = board.memory.Read8(kProvisioningAddress + i);
  return block;
}

BootFrameSetup FrameAfterReset(const BootFrameSetup& last,
                               const std::optional<std::vector<uint8_t>>& syncBlock,
                               const std::vector<uint8_t>& provisioningBlock) {
  // BootOptions bits 0, 1, 6 and 15: firmware request, enter setup,
  // unconfigure without asking, unconfigure.
  constexpr uint16_t kOneBootRequests = 0x0001 | 0x0002 | 0x0040 | 0x8000;
  constexpr uint32_t kRecordFlagsOffset = 20;  // bit 0: pending
  BootFrameSetup next = last;
  next.bootOptions = static_cast<uint16_t>(last.bootOptions & ~kOneBootRequests);
  next.remoteRequested = 0;
  if (syncBlock) next.syncBlock = syncBlock;
  next.provisioningBlock.clear();
  if (provisioningBlock.size() > kRecordFlagsOffset && (provisioningBlock[kRecordFlagsOffset] & 1))
    next.provisioningBlock = provisioningBlock;
  return next;
}

}  // namespace sim
