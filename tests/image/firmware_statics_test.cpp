// The native runner's reset: the firmware's statics go back to the bytes the
// image stores, wherever a boot changed them.
#include "sim/runner/firmware_statics.h"

#include <gtest/gtest.h>

#include <cstring>

#include "kelvar/state/boot_state.h"

namespace {

TEST(FirmwareStatics, PutsTheBootStateBackAsStored) {
  // Taken before anything in this program booted the firmware.
  const sim::FirmwareStatics statics = sim::FirmwareStatics::Capture();
  EXPECT_GT(statics.ObjectCount(), 0u);
  EXPECT_GE(statics.ByteCount(), sizeof kelvar::gBoot);

  kelvar::BootFlowState stored;
  std::memcpy(&stored, &kelvar::gBoot, sizeof stored);
  kelvar::gBoot.errorState = 0x0305;
  kelvar::gBoot.xcResetRequested = !stored.xcResetRequested;
  std::strcpy(kelvar::gBoot.message, "left over from the last boot");
  statics.Restore();
  EXPECT_EQ(std::memcmp(&stored, &kelvar::gBoot, sizeof stored), 0);
}

}  // namespace
