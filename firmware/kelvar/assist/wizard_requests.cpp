/*
 * Wraps the coprocessor's assistance requests and runs the steps several screens share. Each
 * wrapper zeroes the status before its request. The refresh steps turn replies into gWizard's
 * screen, slot and provider model. They return kGoOn, kFail or kBackToCheck. The passcode record
 * is sent only by StartSession and Disconnect.
 */
#include "kelvar/assist/wizard_requests.h"

#include "kelvar/assist/wizard_display.h"
#include "kelvar/hostif/assist_commands.h"
#include "kelvar/hostif/config_network.h"
#include "kelvar/platform/checkpoint.h"
#include "kelvar/platform/console.h"
#include "kelvar/platform/delay.h"
#include "kelvar/platform/text.h"

namespace kelvar {

namespace {

void TakeOverConnectionData() {
  const AssistanceConnectionData& d = gWizard.data;
  gWizard.directoryAvailable = d.valueA != 0;
  gWizard.registered = d.secondId[0] != 0;
  // The count is clamped so the loop and direct[] stay within kMaxOwnProviders, whatever count the
  // reply holds.
  gWizard.providerCount = d.longCount < kMaxOwnProviders ? d.longCount : kMaxOwnProviders;
  gWizard.oneProvider = gWizard.providerCount == 1;
  gWizard.severalProviders = gWizard.providerCount > 1;
  for (uint32_t i = 0; i < kMaxOwnProviders; ++i) {
    const bool present = i < gWizard.providerCount;
    // Absent entries read as flags 0, which clears their direct[] entry. immediateOffered is only
    // ever set, never cleared.
    const uint32_t flags = present ? d.longEntries[i].flags : 0;
    if ((flags & 0xFu) != 0) gWizard.immediateOffered = true;
    gWizard.direct[i] = (flags & kProviderDirectMask) != 0;
  }
}

bool RequestConnectionData(uint32_t* status) {
  // Zeroing the status lets ProviderDataRefresh tell a failure that reported no status (0) from a
  // refused one.
  Checkpoint(0x5012);
  *status = 0;
  return GetDataForConnV2(&gWizard.data, status);
}

}  // namespace

bool QueryConnection(RemoteConnectionStatus* connection, uint32_t* status) {
  Checkpoint(0x5011);
  *status = 0;
  return GetRemoteConnectionStatus(connection, status);
}

bool QueryCurrentProvider(uint32_t* status) {
  FillBytes(&gWizard.reply, 0, sizeof gWizard.reply);
  uint32_t value = 0;
  Checkpoint(0x5010);
  *status = 0;
  return GetCurrentServiceProvider(&value, &gWizard.reply, status);
}

void ForgetPasscode() {
  FillBytes(&gWizard.passcode, 0, sizeof gWizard.passcode);
}

bool StartSession(uint32_t mode, const uint8_t* providerId, uint32_t* status) {
  if (mode == kSessionOwnProvider) ForgetPasscode();
  Checkpoint(0x5014);
  *status = 0;
  const bool started = ReactiveSessionStart(mode, providerId, &gWizard.passcode, status);
  ForgetPasscode();
  return started;
}

bool PrintStatusRefusal(uint32_t status) {
  if (status == kStatusNotPermitted) {
    Print("#C0cChecking Network Connection not Permitted");
    return true;
  }
  if (status == kStatusBadRequestHeader) {
    Print("#C0cChecking Network Connection - Invalid Request Header");
    return true;
  }
  return false;
}

int ConnectionRefresh() {
  RemoteConnectionStatus connection;
  uint32_t status;
  if (!QueryConnection(&connection, &status)) return kFail;
  // At most 100 polls, 500 ms apart (50 s), while the state stays connecting. Only a failed poll,
  // not the first query, prints a refusal.
  for (uint32_t poll = 0; connection.state == kStateConnecting && poll < kConnectingPolls; ++poll) {
    DelayMs(kPollMs);
    if (!QueryConnection(&connection, &status)) {
      if (PrintStatusRefusal(status)) DelayMs(kMessageMs);
      return kFail;
    }
  }
  // Any state but connected leaves the screen unchanged, and AfterSessionStart reads that as a
  // session that never came up.
  if (connection.state != kStateConnected) return kGoOn;

  // A found provider fills only the slot's texts. Status 0x809 means connected without a provider.
  // Any status not handled below ends with kFail and no text.
  if (QueryCurrentProvider(&status)) {
    FillSlotTexts(gWizard.reply.name, gWizard.reply.phone);
    gWizard.screen = kScreenConnectedToProvider;
  } else if (status == kStatusNoCurrentProvider) {
    gWizard.screen = kScreenConnectedToService;
  } else if (BackToConnectionCheck(status)) {
    gWizard.screen = kScreenConnectionCheck;
  } else if (status == kStatusInternalError) {
    ShowMessage("#C0cInternal Error occured when getting Current Service Provider info");
    return kFail;
  } else {
    return kFail;
  }
  return kGoOn;
}

bool RefreshFoundProvider(uint32_t currentScreen) {
  return currentScreen != kScreenConnectedToProvider &&
         gWizard.screen == kScreenConnectedToProvider;
}

void ShowNotConnected() {
  ClearRows(22, 22);
  At(22, 3);
  ShowMessage("#C0cThe session did not come up. Please try again.");
  DropKeys();
}

int AfterSessionStart(uint32_t currentScreen) {
  if (ConnectionRefresh() != kGoOn) return kFail;
  // The refresh sets another screen only once the state is 2 (or on 2 /
  // 0x81D); left unchanged, the session was still not up after its polls.
  if (gWizard.screen == currentScreen) ShowNotConnected();
  return kGoOn;
}

int ProviderDataRefresh() {
  uint32_t status;
  // On the first failure, 2 or 0x81D returns to screen 0 and status 0 ends with a message. Any
  // other status is retried.
  if (!RequestConnectionData(&status)) {
    if (BackToConnectionCheck(status)) {
      gWizard.screen = kScreenConnectionCheck;
      return kBackToCheck;
    }
    if (status == 0) {
      ClearScreen();
      ShowMessage("#C09 ERROR when trying to access the user's data from FW: GetDataForConnV2");
      return kFail;
    }
    bool got = false;
    // Up to 50 further requests are made, 500 ms apart (25 s). A successful repeat takes over the
    // data like a first success.
    for (uint32_t repeat = 0; repeat < kConnectionDataRepeats && !got; ++repeat) {
      DelayMs(kPollMs);
      got = RequestConnectionData(&status);
      if (!got && BackToConnectionCheck(status)) {
        gWizard.screen = kScreenConnectionCheck;
        return kBackToCheck;
      }
    }
    if (!got) return kFail;
  }
  TakeOverConnectionData();
  return kGoOn;
}

bool Disconnect() {
  // The record sent to end the session always carries a length of at least 1.
  if (gWizard.passcode.length == 0) gWizard.passcode.length = 1;
  RemoteConnectionStatus connection;
  uint32_t status;
  if (!QueryConnection(&connection, &status)) return false;
  Checkpoint(0x5017);
  const bool ended = SetPasscode(&gWizard.passcode, &status);
  ForgetPasscode();
  return ended;
}

}  // namespace kelvar
