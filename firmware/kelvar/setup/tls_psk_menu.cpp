// The TLS PSK menu: the pre-shared identity (PID and PPS) that the
// coprocessor presents when it is provisioned over TLS-PSK.
#include "kelvar/hostif/certificate_hashes.h"
#include "kelvar/hostif/feature_settings.h"
#include "kelvar/hostif/link_services.h"
#include "kelvar/hostif/pid_pps.h"
#include "kelvar/hostif/settings_common.h"
#include "kelvar/platform/keys.h"
#include "kelvar/platform/text.h"
#include "kelvar/setup/feature_texts.h"
#include "kelvar/setup/menu_items.h"
#include "kelvar/setup/remote_setup_menu.h"
#include "kelvar/ui/failure_report.h"
#include "kelvar/ui/input_buffers.h"
#include "kelvar/ui/menu_function.h"
#include "kelvar/ui/menu_tables.h"
#include "kelvar/ui/message_box.h"
#include "kelvar/ui/popup.h"
#include "kelvar/ui/prompt_input.h"

namespace kelvar {

namespace {

const char* const kTlsPskItemTexts[kTlsPskMenuItems] = {"Set PID and PPS **",
                                                        "Delete PID and PPS **", "Previous Menu"};

// Failure item of the PID/PPS commands.
constexpr FailureCode kFailPidPps = 0x2000C;

void ClearEntry() {
  FillBytes(&gSharedText, 0, sizeof gSharedText);
}

// Asks for one text until it reads in the given form with `wanted`
// characters. Returns false after Esc.
bool AskPidPps(uint32_t type, const char* prompt, uint32_t textLength, PidPpsForm form, char* out,
               uint32_t wanted, const char* invalid) {
  for (;;) {
    ClearEntry();
    if (PromptInput(type, prompt, 0) == KEY_ESC) {
      ClearEntry();
      return false;
    }
    gSharedText.text[textLength] = '\0';
    const int32_t count = ParsePidPps(gSharedText.text, textLength, form, out, wanted);
    ClearEntry();
    if (count == static_cast<int32_t>(wanted)) return true;
    MessageBox(invalid, kErrorNoticeStyle);
  }
}

// While provisioning is in progress, a change of the identity un-provisions
// the coprocessor in part; the user sees that it is under way.
bool ShowUnprovisionStatus() {
  if (gFeatureSettings.provisionState != kProvisionInProgress) return false;
  MessageBox(PartialUnprovisionStatus(), kProgressStyle);
  return true;
}

// Reads the settings and the hash table back after the coprocessor took a
// change. Returns 0, or 1 after reporting the failure.
int ReadBack(bool statusShown) {
  FailureCode failed = LoadFeatureSettings(&gFeatureSettings);
  if (failed == 0) failed = LoadCertificateHashes(&gCertificateHashes);
  if (statusShown) ClosePopup();
  if (failed == 0) return 0;
  ReportMessageFailure(failed);
  return 1;
}

int SetPidAndPps() {
  FeatureSettings& s = gFeatureSettings;
  char pid[kPidChars];
  char pps[kPpsChars];
  if (!AskPidPps(INPUT_PID, "#C0fEnter PID (e.g. ABCD-1234)\n", kPidTextLength, PidPpsForm::PID,
                 pid, kPidChars, "Invalid PID Entered - Try Again"))
    return 0;
  if (!AskPidPps(INPUT_PPS, "#C0fEnter PPS (e.g. ABCD-1234-ABCD-1234-ABCD-1234-ABCD-1234)\n",
                 kPpsTextLength, PidPpsForm::PPS, pps, kPpsChars,
                 "Invalid PPS Entered - Try Again")) {
    // A refused attempt may have left part of the pass phrase behind.
    FillBytes(pid, 0, sizeof pid);
    FillBytes(pps, 0, sizeof pps);
    return 0;
  }
  CopyBytes(s.pid, pid, kPidSize);
  CopyBytes(s.pps, pps, kPpsSize);
  FillBytes(pps, 0, sizeof pps);
  s.pidPpsMark |= kMarkChanged;

  const bool statusShown = ShowUnprovisionStatus();
  const uint32_t failed = SetPidPpsService(&s);
  // The pass phrase has reached the coprocessor (or was refused): the setup
  // keeps no copy of it.
  FillBytes(s.pps, 0, kPpsSize);
  if (failed != 0) {
    if (statusShown) ClosePopup();
    ReportMessageFailure(kFailPidPps);
    return 0;
  }
  return ReadBack(statusShown);
}

int DeletePidAndPps() {
  FeatureSettings& s = gFeatureSettings;
  if (MessageBox("#C1bCAUTION\nThis will delete the PID and PPS entries.\nContinue: (Y/N)",
                 kQuestionStyle) == 0)
    return 0;
  FillBytes(s.pid, 0, kPidSize);
  FillBytes(s.pps, 0, kPpsSize);
  const bool statusShown = ShowUnprovisionStatus();
  if (DeletePidPpsService(&s) != 0) {
    if (statusShown) ClosePopup();
    ReportMessageFailure(kFailPidPps);
    return 0;
  }
  const int result = ReadBack(statusShown);
  if (result == 0) s.pidPpsMark |= kMarkChanged;
  return result;
}

void UpdateTlsPskItems(Menu* menu, void*) {
  const bool provisioned = gFeatureSettings.provisionState == kProvisionPost;
  ShowMenuItem(menu, 0, !provisioned);
  ShowMenuItem(menu, 1, !provisioned);
  DropHiddenSelection(menu);
}

MenuActionResult RunTlsPskItem(int32_t index, void*) {
  if (index == 0) SetPidAndPps();
  if (index == 1) DeletePidAndPps();
  return MENU_STAY;
}

}  // namespace

int RunTlsPskMenu() {
  PrepareMenuItems(&gTlsPskMenu, kTlsPskItemTexts);
  const MenuFunction function{"#C0f[#C09TAREL(R) REMOTE CONFIGURATION#C0f]",
                              &gTlsPskMenu,
                              PartialUnprovisionNote(),
                              UpdateTlsPskItems,
                              RunTlsPskItem,
                              false};
  return static_cast<int>(RunMenuFunction(function, nullptr));
}

}  // namespace kelvar
