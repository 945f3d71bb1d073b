// What the platform firmware hands the extension after a reset: the
// requests of one boot are not made again, the blocks are those the last
// boot left.
#include <gtest/gtest.h>

#include "sim/board/boot_frame.h"

namespace sim {
namespace {

// Byte 20 holds the flags the tests vary. The rest of the block is 0x5A, so any copy that is not
// byte-exact shows.
std::vector<uint8_t> Block(uint8_t flags) {
  std::vector<uint8_t> b(kProvisioningBlockBytes, 0x5A);
  b[20] = flags;
  return b;
}

// The boot options word before a reset and the word the next boot must see.
struct Options {
  uint16_t before, after;
};
class FrameAfterResetOptions : public ::testing::TestWithParam<Options> {};

TEST_P(FrameAfterResetOptions, DropTheRequestsOfOneBoot) {
  BootFrameSetup last;
  last.bootOptions = GetParam().before;
  EXPECT_EQ(FrameAfterReset(last, std::nullopt, {}).bootOptions, GetParam().after);
}

// 0xFFFF loses exactly the four dropped bits 0x0001, 0x0002, 0x0040 and 0x8000, so 0xFFFF - 0x8043
// = 0x7FBC.
INSTANTIATE_TEST_SUITE_P(
    Words, FrameAfterResetOptions,
    ::testing::Values(
        // firmware request, enter setup, unconfigure without asking, unconfigure
        Options{0x0001, 0x0000}, Options{0x0002, 0x0000}, Options{0x0040, 0x0000},
        Options{0x8000, 0x0000},
        // offer choice, quiet, pass-through, OEM debug and unnamed bits stay
        Options{0x0004, 0x0004}, Options{0x0008, 0x0008}, Options{0x0020, 0x0020},
        Options{0x4000, 0x4000}, Options{0x0010, 0x0010}, Options{0xFFFF, 0x7FBC}));

// The platform fields and remoteArgument pass through unchanged. Only remoteRequested, a one-boot
// request, is cleared.
TEST(FrameAfterReset, KeepsThePlatformAndDropsTheRemoteRequest) {
  BootFrameSetup last;
  last.signature = 0x6F00;
  last.mailboxDevice = 0x0108;
  last.statusCodePort = 0x3F8;
  last.remoteRequested = 1;
  last.remoteArgument = 7;
  const BootFrameSetup next = FrameAfterReset(last, std::nullopt, {});
  EXPECT_EQ(next.signature, 0x6F00);
  EXPECT_EQ(next.mailboxDevice, 0x0108);
  EXPECT_EQ(next.statusCodePort, 0x3F8);
  EXPECT_EQ(next.remoteRequested, 0);
  EXPECT_EQ(next.remoteArgument, 7);
}

// The sync block given as the second argument becomes the next frame's block. Placing it and
// reading it back must return it byte for byte.
TEST(FrameAfterReset, TheSyncBlockIsTheOneStoredBack) {
  BootFrameSetup last;
  std::vector<uint8_t> stored(kSyncDataBytes, 0);
  stored[0] = 0x00;
  stored[1] = 0x70;
  stored[8] = 0;
  stored[25] = 0xAB;
  const BootFrameSetup next = FrameAfterReset(last, stored, {});
  ASSERT_TRUE(next.syncBlock);
  EXPECT_EQ(*next.syncBlock, stored);

  Board board;
  PlaceBootFrame(board, next);
  EXPECT_EQ(SyncBlockAfterBoot(board, next), stored) << "placed as stored, reserved bytes included";
}

TEST(FrameAfterReset, AProvisioningBlockIsHandedOverWhilePending) {
  BootFrameSetup last;
  last.provisioningBlock = Block(0x01);
  // The third argument, not last's block, is what matters: flags 0x03 hand the block over, 0x02
  // and an empty block give none.
  EXPECT_EQ(FrameAfterReset(last, std::nullopt, Block(0x03)).provisioningBlock, Block(0x03));
  EXPECT_TRUE(FrameAfterReset(last, std::nullopt, Block(0x02)).provisioningBlock.empty())
      << "an applied block stays on the key";
  EXPECT_TRUE(FrameAfterReset(last, std::nullopt, {}).provisioningBlock.empty());
}

// With syncData false and no provisioning block, nothing is placed, so nothing is read back.
TEST(FrameAfterReset, BlocksAreReadBackOnlyWhenTheFrameHadThem) {
  Board board;
  BootFrameSetup setup;
  setup.syncData = false;
  PlaceBootFrame(board, setup);
  EXPECT_EQ(SyncBlockAfterBoot(board, setup), std::nullopt);
  EXPECT_TRUE(ProvisioningBlockAfterBoot(board, setup).empty());

  setup.provisioningBlock = Block(0x01);
  PlaceBootFrame(board, setup);
  // The readback must come from board memory, not from the setup's copy, so the firmware's change
  // is seen.
  board.memory.Write8(kProvisioningAddress + 20, 0x00);  // the firmware cleared the pending bit
  std::vector<uint8_t> after = ProvisioningBlockAfterBoot(board, setup);
  EXPECT_EQ(after, Block(0x00));
}

}  // namespace
}  // namespace sim
