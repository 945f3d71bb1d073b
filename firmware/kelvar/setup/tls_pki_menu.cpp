// The TLS PKI menu: remote configuration, the PKI DNS suffix and the
// certificate hashes that PKI provisioning trusts.
#include "kelvar/hostif/certificate_hashes.h"
#include "kelvar/hostif/feature_settings.h"
#include "kelvar/hostif/link_services.h"
#include "kelvar/hostif/settings_common.h"
#include "kelvar/setup/chooser.h"
#include "kelvar/setup/feature_texts.h"
#include "kelvar/setup/hash_list.h"
#include "kelvar/setup/menu_items.h"
#include "kelvar/setup/provisioning_items.h"
#include "kelvar/setup/remote_setup_menu.h"
#include "kelvar/ui/failure_report.h"
#include "kelvar/ui/menu_function.h"
#include "kelvar/ui/menu_tables.h"
#include "kelvar/ui/message_box.h"
#include "kelvar/ui/popup.h"

namespace kelvar {

namespace {

enum TlsPkiItem : int32_t {
  ITEM_REMOTE_CONFIGURATION = 0,
  ITEM_PKI_DNS_SUFFIX = 1,
  ITEM_MANAGE_HASHES = 2,
};

const char* const kTlsPkiItemTexts[kTlsPkiMenuItems] = {"Remote Configuration **", "PKI DNS Suffix",
                                                        "Manage Hashes", "Previous Menu"};

// Failure item of the remote configuration commands.
constexpr FailureCode kFailRemoteConfiguration = 0x2000D;

const char kTlsPkiTitle[] = "#C0f[#C09TAREL(R) REMOTE CONFIGURATION#C0f]";

void ChooseRemoteConfiguration() {
  FeatureSettings& s = gFeatureSettings;
  const uint16_t before = s.remoteConfiguration;
  const uint32_t markBefore = s.remoteConfigurationMark;
  const int32_t current = before <= 1 ? static_cast<int32_t>(before) : kNoChoice;
  Choices choices;
  const int32_t chosen = RunOnOffChooser(choices, current);
  if (chosen == kNoChoice || chosen == current) return;
  s.remoteConfigurationMark |= kMarkChanged;
  s.remoteConfiguration = static_cast<uint16_t>(chosen);
  bool statusShown = false;
  if (s.provisionState == kProvisionInProgress) {
    MessageBox(PartialUnprovisionStatus(), kProgressStyle);
    statusShown = true;
  }
  const uint32_t result = SetRemoteConfigurationService(&s);
  if (result == 1) {
    // The coprocessor kept its value: so does the record.
    s.remoteConfiguration = before;
    s.remoteConfigurationMark = markBefore;
    if (statusShown) ClosePopup();
    ReportMessageFailure(kFailRemoteConfiguration);
    return;
  }
  if (result != 0) {
    // The coprocessor took the new value; only what came after it failed.
    // The record follows the coprocessor (a restored value would show
    // Enabled over a 0, and choosing Disabled again would send the set but
    // never the un-provisioning, which "Unconfigure Network Access" offers).
    if (statusShown) ClosePopup();
    if (result == kRemoteConfigurationNotUnprovisioned)
      MessageBox("Un-Configuration failed", kErrorNoticeStyle);
    else
      ReportMessageFailure(result);
    return;
  }
  FailureCode failed = LoadFeatureSettings(&s);
  if (failed == 0) failed = LoadCertificateHashes(&gCertificateHashes);
  if (statusShown) ClosePopup();
  if (failed != 0) ReportMessageFailure(failed);
}

void ManageHashes() {
  const FailureCode loaded = LoadCertificateHashes(&gCertificateHashes);
  if (loaded != 0) {
    // A table that could not be read whole must not be shown or written
    // back: the save would delete or add hashes the user never touched.
    ReportMessageFailure(loaded);
    return;
  }
  RunHashList(&gCertificateHashes, kTlsPkiTitle, &gTlsPkiMenu);
  const FailureCode saved = SaveCertificateHashes(&gCertificateHashes);
  if (saved != 0) ReportUpdateFailure(saved);
}

void UpdateTlsPkiItems(Menu* menu, void*) {
  const bool enabled = gFeatureSettings.remoteConfiguration == 1;
  ShowMenuItem(menu, ITEM_REMOTE_CONFIGURATION, true);
  ShowMenuItem(menu, ITEM_PKI_DNS_SUFFIX, enabled);
  ShowMenuItem(menu, ITEM_MANAGE_HASHES, enabled);
  ShowMenuItem(menu, kTlsPkiMenuItems - 1, true);
  DropHiddenSelection(menu);
}

MenuActionResult RunTlsPkiItem(int32_t index, void*) {
  switch (index) {
    case ITEM_REMOTE_CONFIGURATION:
      ChooseRemoteConfiguration();
      break;
    case ITEM_PKI_DNS_SUFFIX:
      EditPkiDnsSuffix();
      break;
    case ITEM_MANAGE_HASHES:
      ManageHashes();
      break;
    default:
      break;
  }
  return MENU_STAY;
}

}  // namespace

int RunTlsPkiMenu() {
  PrepareMenuItems(&gTlsPkiMenu, kTlsPkiItemTexts);
  const MenuFunction function{kTlsPkiTitle,      &gTlsPkiMenu,  PartialUnprovisionNote(),
                              UpdateTlsPkiItems, RunTlsPkiItem, false};
  return static_cast<int>(RunMenuFunction(function, nullptr));
}

}  // namespace kelvar
