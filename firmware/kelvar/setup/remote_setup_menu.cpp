/*
 * Runs two menus through the shared menu-function runner: the remote setup menu and its start/halt
 * remote configuration sub-menu. For each menu, the runner calls its Update function before
 * drawing and its Run function on a selection. Provisioning mode and record are shown from
 * gFeatureSettings, with the record formatted into a file-scope buffer. The start/halt menu
 * reloads gFeatureSettings before each drawing because starting or halting changes the
 * provisioning state that picks its visible item. Both Run functions always answer MENU_STAY.
 */
#include "kelvar/setup/remote_setup_menu.h"

#include "kelvar/hostif/feature_settings.h"
#include "kelvar/hostif/link_services.h"
#include "kelvar/setup/menu_items.h"
#include "kelvar/setup/provisioning_items.h"
#include "kelvar/setup/provisioning_record_text.h"
#include "kelvar/ui/failure_report.h"
#include "kelvar/ui/menu_function.h"
#include "kelvar/ui/menu_tables.h"
#include "kelvar/ui/message_box.h"
#include "kelvar/ui/popup.h"

namespace kelvar {

namespace {

// There are seven item indices for eight texts; "Previous Menu" has no enumerator and falls to the
// default case.
enum RemoteSetupItem : int32_t {
  ITEM_MODE = 0,
  ITEM_RECORD = 1,
  ITEM_RCFG = 2,
  ITEM_SERVER = 3,
  ITEM_SERVER_FQDN = 4,
  ITEM_TLS_PSK = 5,
  ITEM_TLS_PKI = 6,
};

const char* const kRemoteSetupItemTexts[kRemoteSetupMenuItems] = {
    "Current Provisioning Mode",
    "Provisioning Record",
    "RCFG                            \x10",
    "Provisioning Server IPV4/IPV6",
    "Provisioning Server FQDN",
    "TLS PSK                         \x10",
    "TLS PKI                         \x10",
    "Previous Menu",
};

const char* const kRemoteConfigItemTexts[kRemoteConfigMenuItems] = {
    "Start Configuration", "Halt Configuration", "Previous Menu"};

// A file-scope buffer reused by each record display; the builder is started on it with this size
// as its bound.
constexpr uint32_t kRecordTextSize = 1200;
char gRecordText[kRecordTextSize];

void ShowProvisioningMode() {
  static const char* const kModes[3] = {"Provisioning Mode: NONE", "Provisioning Mode: PSK",
                                        "Provisioning Mode: PKI"};
  // Here 0 means NONE and 2 means PKI, unlike the record's own numbering, where 0 is PKI; a value
  // of 3 or more shows UNKNOWN.
  const uint32_t mode = gFeatureSettings.tlsMode;
  MessageBox(mode < 3 ? kModes[mode] : "Provisioning Mode: UNKNOWN", kNoticeStyle);
}

void ShowProvisioningRecord() {
  const ProvisioningRecord& record = gFeatureSettings.provisioningRecord;
  if (ProvisioningRecordEmpty(record)) {
    MessageBox("Provision Record is not present", kNoticeStyle);
    return;
  }
  const uint8_t mode = record.fixed.tlsMode;
  // A record holding any other mode is skipped silently, with no message.
  if (mode != kRecordModePki && mode != kRecordModePsk) return;
  TextBuilder text = StartText(gRecordText, kRecordTextSize);
  AppendProvisioningRecordText(&text, record);
  if (mode == kRecordModePki) {
    // The PKI text has many more lines than the PSK text, so it gets the larger box.
    ShowTextBox(gRecordText, kNoticeStyle, 6, 6, 68, 17, 0, nullptr);
  } else {
    ShowTextBox(gRecordText, kNoticeStyle, 10, 9, 60, 6, 0, nullptr);
  }
}

void UpdateRemoteSetupItems(Menu* menu, void*) {
  // Once provisioning is over, the items from RCFG through TLS PKI are hidden; the mode and record
  // items stay visible.
  const bool provisioned = gFeatureSettings.provisionState == kProvisionPost;
  ShowMenuItem(menu, ITEM_RECORD, true);
  for (int32_t i = ITEM_RCFG; i <= ITEM_TLS_PKI; ++i)
    ShowMenuItem(menu, i, !provisioned);
  // This is called after visibility is set, so it sees the final hidden items.
  DropHiddenSelection(menu);
}

// Results from the item handlers are ignored; each returns control to this menu.
MenuActionResult RunRemoteSetupItem(int32_t index, void*) {
  switch (index) {
    case ITEM_MODE:
      ShowProvisioningMode();
      break;
    case ITEM_RECORD:
      ShowProvisioningRecord();
      break;
    case ITEM_RCFG:
      RunRemoteConfigurationMenu();
      break;
    case ITEM_SERVER:
      EditProvisioningServer();
      break;
    case ITEM_SERVER_FQDN:
      EditProvisioningServerFqdn();
      break;
    case ITEM_TLS_PSK:
      RunTlsPskMenu();
      break;
    case ITEM_TLS_PKI:
      RunTlsPkiMenu();
      break;
    default:
      break;
  }
  return MENU_STAY;
}

// The start/halt menu reads the provisioning state afresh before each
// drawing: starting or halting changes it.
void UpdateRemoteConfigItems(Menu* menu, void*) {
  const FailureCode loaded = LoadFeatureSettings(&gFeatureSettings);
  if (loaded != 0) ReportMessageFailure(loaded);
  // The selection is cleared on every drawing.
  menu->selected = -1;
  const uint32_t state = gFeatureSettings.provisionState;
  // Any other state, such as after provisioning, leaves both items' visibility as it was. A failed
  // load is reported, but the items are then chosen from whatever gFeatureSettings holds.
  if (state == kProvisionPre) {
    ShowMenuItem(menu, 0, true);
    ShowMenuItem(menu, 1, false);
  } else if (state == kProvisionInProgress) {
    ShowMenuItem(menu, 0, false);
    ShowMenuItem(menu, 1, true);
  }
}

void StartOrHalt(const char* question, const char* progress, uint32_t (*service)(),
                 const char* rejected) {
  // A declined question returns before the service is called; otherwise the progress box stays up
  // during the call and is closed before any rejection notice appears.
  if (MessageBox(question, kQuestionStyle) == 0) return;
  MessageBox(progress, kProgressStyle);
  const uint32_t failed = service();
  ClosePopup();
  if (failed != 0) MessageBox(rejected, kErrorNoticeStyle);
}

MenuActionResult RunRemoteConfigItem(int32_t index, void*) {
  // Index 0 starts and index 1 halts, matching kRemoteConfigItemTexts; "Previous Menu" (index 2)
  // does nothing here.
  if (index == 0) {
    StartOrHalt("[CAUTION]\nThis will activate Remote Configuration.\nContinue: (Y/N)",
                "#C1bActivating Remote Configuration...", StartRemoteConfigurationService,
                "Tarel(R) Error - Activate Rejected");
  } else if (index == 1) {
    StartOrHalt("[CAUTION]\nThis will halt Remote Configuration.\nContinue: (Y/N)",
                "#C1bHalting Remote Configuration...", HaltRemoteConfigurationService,
                "Tarel(R) Error - Halt Rejected");
  }
  return MENU_STAY;
}

}  // namespace

int RunRemoteSetupMenu() {
  PrepareMenuItems(&gRemoteSetupMenu, kRemoteSetupItemTexts);
  const MenuFunction function{"#C0f[#C09TAREL(R) AUTOMATED SETUP AND CONFIGURATION#C0f]",
                              &gRemoteSetupMenu,
                              nullptr,
                              UpdateRemoteSetupItems,
                              RunRemoteSetupItem,
                              false};
  return static_cast<int>(RunMenuFunction(function, nullptr));
}

int RunRemoteConfigurationMenu() {
  PrepareMenuItems(&gRemoteConfigMenu, kRemoteConfigItemTexts);
  const MenuFunction function{"#C0f[#C09TAREL(R) REMOTE CONFIGURATION#C0f]",
                              &gRemoteConfigMenu,
                              nullptr,
                              UpdateRemoteConfigItems,
                              RunRemoteConfigItem,
                              false};
  return static_cast<int>(RunMenuFunction(function, nullptr));
}

}  // namespace kelvar
