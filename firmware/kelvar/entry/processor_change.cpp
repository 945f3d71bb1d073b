// A processor swap that changed the kernel's capabilities: the user confirms
// the new processor, or is told to put the old one back.
#include "kelvar/entry/boot_duties.h"
#include "kelvar/mailbox/firmware_rules.h"
#include "kelvar/mailbox/kernel_messages.h"
#include "kelvar/platform/delay.h"
#include "kelvar/platform/format.h"
#include "kelvar/platform/processor.h"
#include "kelvar/state/boot_state.h"
#include "kelvar/ui/message_box.h"

namespace kelvar {
namespace {

constexpr uint8_t kBrandMessageKind = 5;
constexpr uint32_t kFeatureReadyMask = 0x40;
// The wait for the feature before the final box: each attempt is one
// WaitFeatureReady (up to 30 s when the feature is enabled, at once when it is
// not) and 10 ms. Bounded so that a feature that never comes still reaches
// the box that tells the user what to do.
constexpr uint32_t kFeatureReadyAttempts = 60;
constexpr uint32_t kFeatureReadyPauseMs = 10;

constexpr uint32_t kBoxPanelFlags = 9;

}  // namespace

void ProcessorChangeDialog(uint8_t brandCode) {
  MakeConsoleVisible();
  char text[kFormatLimit];
  FormatString(text, "#C1b%s\n \n %s\n %s\n %s", "[CAUTION]",
               "CPU Replacement Caused KTR Feature Set to Change.",
               "Press Y to Continue with New CPU, Otherwise",
               "Press N Then Shutdown the Platform and Replace CPU.");
  if (ShowTextBox(text, MB_ACKNOWLEDGE, 10, 8, 60, 7, kBoxPanelFlags, nullptr) == 1) {
    if (SendProcessorBrand(kBrandMessageKind, brandCode, 1))
      gBoot.xcResetRequested = true;
    else
      gBoot.errorState = ES_BRAND_REFUSED;
    return;
  }
  for (uint32_t attempt = 0; attempt < kFeatureReadyAttempts; ++attempt) {
    if (WaitFeatureReady(kFeatureReadyMask) == 1) break;
    DelayMs(kFeatureReadyPauseMs);
  }
  FormatString(text, "#C1b%s\n \n %s\n \n", "[CAUTION]",
               "Please Shut Down the System and Revert Back to the Old CPU.");
  ShowTextBox(text, MB_ACKNOWLEDGE | MB_NO_WAIT, 10, 8, 65, 5, kBoxPanelFlags, nullptr);
  HaltSystem();
}

}  // namespace kelvar
