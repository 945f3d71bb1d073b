// The wizard's requests to the coprocessor and the steps several screens
// share: the connection refresh, the provider data refresh, the session
// start and the disconnect. Before each request the wizard sends its own
// checkpoint code; the wrapper then sends its entry code.
#pragma once

#include <stdint.h>

#include "kelvar/assist/wizard_state.h"
#include "kelvar/hostif/config_records.h"

namespace kelvar {

// Statuses of the coprocessor that the wizard acts on.
constexpr uint32_t kStatusInternalError = 1;
constexpr uint32_t kStatusNotReady = 2;
constexpr uint32_t kStatusBadRequestHeader = 4;
constexpr uint32_t kStatusNotPermitted = 0x10;
constexpr uint32_t kStatusPasscodeRefused = 0x24;
constexpr uint32_t kStatusInvalidPasscode = 0x806;
constexpr uint32_t kStatusNoCurrentProvider = 0x809;
constexpr uint32_t kStatusNoHardwareButton = 0x812;
constexpr uint32_t kStatusServiceTypeMismatch = 0x818;
constexpr uint32_t kStatusNetworkDown = 0x81D;

// Session start modes.
constexpr uint32_t kSessionOwnProvider = 1;
constexpr uint32_t kSessionWithPasscode = 4;

// Connection states of the status record.
constexpr uint32_t kLocationDetecting = 3;
constexpr uint32_t kStateConnecting = 1;
constexpr uint32_t kStateConnected = 2;

// Polls of a connection that is still being made (500 ms apart).
constexpr uint32_t kConnectingPolls = 100;
// Repeats of a connection data request that failed for another reason.
constexpr uint32_t kConnectionDataRepeats = 50;

// Statuses 2 and 0x81D send the wizard back to the connection check.
inline bool BackToConnectionCheck(uint32_t status) {
  return status == kStatusNotReady || status == kStatusNetworkDown;
}

// GetRemoteConnectionStatus.
bool QueryConnection(RemoteConnectionStatus* connection, uint32_t* status);
// GetCurrentServiceProvider into gWizard.reply (cleared first).
bool QueryCurrentProvider(uint32_t* status);
// ReactiveSessionStart with the passcode record, which is cleared afterwards.
// A direct session (kSessionOwnProvider) needs no passcode: it carries an
// empty record, whatever the user typed before.
bool StartSession(uint32_t mode, const uint8_t* providerId, uint32_t* status);
// Prints the texts of a refused status query (0x10, 4); false for others.
bool PrintStatusRefusal(uint32_t status);

// Waits while the session is being made and, once one is open, learns its
// provider: screen 9 (the provider, whose name and phone number fill the
// slot), 12 (no provider) or 0 (2 / 0x81D). kGoOn, or kFail.
int ConnectionRefresh();
// True when the refresh, run by `currentScreen`, found a session with its
// provider (screen 9): that screen returns at once to show it. Nothing else
// a refresh finds (no provider yet: 12; 2 / 0x81D: 0) ends a screen before
// it waits for a key: two screens that sent each other on at once would
// turn for ever and never read F4. Their keys then set the next screen.
bool RefreshFoundProvider(uint32_t currentScreen);

// After a session start that succeeded, on `currentScreen`: the refresh
// waits (bounded) for the session and learns its provider, and the screen
// it found is set (9, 12, or 0). A session that never came up is not shown
// as connected: the screen says so for kMessageMs and is shown again.
// kGoOn or kFail.
int AfterSessionStart(uint32_t currentScreen);
// The text of a session that never came up, on row 22.
void ShowNotConnected();

// Given back by the provider data refresh on status 2 or 0x81D: screen 0 is
// set and the data model is left as it was.
constexpr int kBackToCheck = 3;

// GetDataForConnV2 into gWizard.data, and the data model taken from it.
// kGoOn, kFail or kBackToCheck.
int ProviderDataRefresh();
// A screen's answer to a refresh outcome: -1 to go on drawing, else the
// result the screen returns (kFail, or kGoOn to run screen 0).
inline int StopAfter(int refreshed) {
  return refreshed == kGoOn ? -1 : refreshed == kFail ? kFail : kGoOn;
}

// Ends the open session; true on success.
bool Disconnect();

// Clears the passcode record (the secret does not outlive its request).
void ForgetPasscode();

}  // namespace kelvar
