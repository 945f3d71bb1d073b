// The choice screen: three options drawn from pictures, a ten-second
// countdown, keys to move and choose.
#pragma once

#include "drivers/os_chooser/surface.h"

namespace os_chooser {

struct Chooser {
  uint64_t screenWidth;
  uint64_t screenHeight;
  uint64_t textColumns;
  uint64_t textRows;
  uint32_t selection;  // 0, 1 or 2
  uint32_t countdown;  // seconds still to show
  Surface screen;      // back buffer of the whole screen
  Surface background;
  Surface option[3];  // the picture of each option marked
  Surface spare[2];   // 16x16, created and freed, never shown
  uefi::Event timer;
};

// Gap between the background's top and the option picture's top.
constexpr uint64_t kOptionPictureOffsetY = 74;
constexpr uint64_t kTickPeriod100ns = 10000000;  // one second
constexpr uint32_t kCountdownStart = 9;
constexpr uint8_t kCheckpointChooser = 0xEE;
constexpr uint8_t kCheckpointBootFlowRewriteFailed = 0xE0;
constexpr uint8_t kCheckpointBootFlowCreateFailed = 0xE1;
constexpr uint32_t kBootFlowValue = 4;

// Prepares the surfaces and reads the screen and text sizes. False on failure.
bool BuildChooser(Chooser* c);
// Loads the spare surfaces, the screen surface and the four pictures, in that
// order, stopping at the first failure (returned).
uefi::Status LoadPictures(Chooser* c);
// Runs the choice and frees the surfaces; gives the selection.
uint32_t RunChoice(Chooser* c);
// Sets "BootFlow" to 4 (halts when the write fails).
uefi::Status SetBootFlow();

}  // namespace os_chooser
