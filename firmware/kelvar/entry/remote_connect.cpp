// The remote connection at boot: the manageability application opens a
// client-initiated tunnel to the management service provider's host; the
// user watches it come up and keeps or closes it before the boot goes on.
#include "kelvar/entry/boot_duties.h"
#include "kelvar/hostif/config_network.h"
#include "kelvar/hostif/host_if_link.h"
#include "kelvar/platform/checkpoint.h"
#include "kelvar/platform/console.h"
#include "kelvar/platform/delay.h"
#include "kelvar/platform/keys.h"
#include "kelvar/platform/text.h"
#include "kelvar/state/boot_state.h"
#include "kelvar/state/build_settings.h"

namespace kelvar {
namespace {

// Each report stays on screen for 2000 ms before the next step, so a message is not overwritten at
// once.
constexpr uint32_t kReportMs = 2000;
// The network detection wait is bounded: 80 polls of 500 ms come to about 40 s.
constexpr uint32_t kDetectPolls = 80;
constexpr uint32_t kDetectPollMs = 500;
// Status values the code compares against: location 0 is the intranet, location 3 is still
// detecting, and state 2 is connected.
constexpr uint32_t kLocationIntranet = 0;
constexpr uint32_t kLocationDetecting = 3;
constexpr uint32_t kConnected = 2;
// A timeout of 0 takes the default of 60 seconds; 0xFF waits with no limit.
constexpr uint8_t kTimeoutDefault = 0;
constexpr uint8_t kTimeoutNone = 0xFF;
constexpr uint32_t kDefaultSeconds = 60;
constexpr uint32_t kHostNameShown = 60;

void Report(const char* format, const char* argument = nullptr) {
  Print(format, argument);
  DelayMs(kReportMs);
}

}  // namespace

// The result is false only when the link, a status read, the open or the close fails. A detection
// time-out, a failed connection or an abort by key still return true.
bool RemoteConnectAtBoot(uint8_t timeout) {
  bool result = true;
  RemoteConnectionStatus status;
  // 60 characters shown, and room for the terminator behind them.
  char hostName[kHostNameShown + 1];
  // The buffer is zero-filled so that the copied name is terminated however short it is.
  FillBytes(hostName, 0, sizeof hostName);

  // Each exit below leaves the loop to the common finish.
  do {
    if (!OpenHostIfLink()) {
      result = false;
      break;
    }
    if (!GetRemoteConnectionStatus(&status, nullptr)) {
      result = false;
      Report("#C0fError initializing Zarro interface.\n");
      break;
    }
    // The detection wait is skipped when gBoot.sorvani is set.
    if (!gBoot.sorvani && status.location == kLocationDetecting) {
      Print("#C0fTarel(R) Remote Assistance mechanism is detecting network configuration ...\n");
      bool failed = false;
      for (uint32_t poll = 0; poll < kDetectPolls && status.location == kLocationDetecting;
           ++poll) {
        DelayMs(kDetectPollMs);
        if (!GetRemoteConnectionStatus(&status, nullptr)) {
          failed = true;
          break;
        }
      }
      if (failed) {
        result = false;
        Report("#C0fError initializing Zarro interface.\n");
        break;
      }
      // If the location still reads detecting after all polls, the boot goes on and result stays
      // true.
      if (status.location == kLocationDetecting) {
        Report("#C0fNetwork configuration detection failed - proceeding with the boot process\n");
        break;
      }
    }
    if (!OpenRemoteConnection()) {
      result = false;
      Report("#C0fError initializing Zarro interface.\n");
      break;
    }
    // Inside the intranet the tunnel's connection state is not awaited.
    if (status.location == kLocationIntranet) {
      Report("#C0fWithin Intranet, %s sending a alert to system administrator...\n\n",
             BootFeatureSetName());
      break;
    }
    if (!GetRemoteConnectionStatus(&status, nullptr)) {
      result = false;
      break;
    }
    // The copy is clamped to 60 characters and stops at the first NUL. For example, a length of 75
    // copies at most 60.
    uint32_t length = status.hostNameLength;
    if (length > kHostNameShown) length = kHostNameShown;
    for (uint32_t i = 0; i < length && status.hostName[i] != 0; ++i)
      hostName[i] = status.hostName[i];
    if (status.state == kConnected) {
      Report("#C0fConnection to MSP Host [%s] already exists.\n\nExiting...", hostName);
      break;
    }
    Print("#C0fConnecting to %s...\n    Press any key to abort \n\n", hostName);
    // A timeout of 0 gives 60 one-second polls (about 60 s); a timeout of 10 gives about 10 s.
    uint32_t remaining = timeout == kTimeoutDefault ? kDefaultSeconds : timeout;
    bool aborted = false, failed = false;
    while (status.state != kConnected) {
      DelayMs(1000);
      if (!GetRemoteConnectionStatus(&status, nullptr)) {
        failed = true;
        break;
      }
      uint16_t key = 0;
      // Any key aborts the wait, and the abort keeps result true.
      if (PollKey(&key)) {
        aborted = true;
        break;
      }
      // The countdown is decremented only when a limit applies. With 0xFF the loop ends only on
      // connection, a key or a failed read.
      if (timeout != kTimeoutNone && --remaining == 0) break;
    }
    if (failed) {
      result = false;
      break;
    }
    if (aborted) break;
    if (status.state != kConnected) {
      Report("#C0fConnection Status: FAIL\n");
      break;
    }
    Print("#C0fConnection Status: PASS\n");
    Print("#C0fPress <ESCAPE> to close the connection and continue to boot\n");
    Print("#C0fPress <ENTER> to keep the connection and continue to boot\n");
    // Keys other than Enter and Esc are ignored.
    for (;;) {
      const uint16_t key = ReadKey();
      if (key == KEY_ENTER) break;
      if (key == KEY_ESC) {
        if (!CloseRemoteConnection()) result = false;
        break;
      }
    }
  } while (false);

  // Every exit from the block comes here, so the link close and the banner follow each outcome.
  if (!CloseHostIfLink()) result = false;
  SetTextMode();
  Checkpoint(0x1003);
  Print("Tarel(R) Xcelon BIOS Extension " KELVAR_VERSION_TEXT "\n");
  Print(KELVAR_LEGAL_NOTICE);
  Print("\n\n");
  DelayMs(kReportMs);
  return result;
}

}  // namespace kelvar
