// The post stage: the inventory tables compared with the coprocessor's
// fingerprints and, where they differ, sent again over the host-interface
// link, with the feature-set and provisioning lines; then the link's close
// and the boot's summary message.
#include "kelvar/entry/boot_flow.h"
#include "kelvar/entry/crc32.h"
#include "kelvar/entry/inventory_tables.h"
#include "kelvar/hostif/config_provisioning.h"
#include "kelvar/hostif/host_if_frame.h"
#include "kelvar/hostif/host_if_link.h"
#include "kelvar/mailbox/corvex_transport.h"
#include "kelvar/mailbox/firmware_rules.h"
#include "kelvar/platform/console.h"
#include "kelvar/state/boot_state.h"

namespace kelvar {
namespace {

constexpr uint32_t kManageabilityMask = 4;

void PrintProvisioningState(uint32_t state) {
  const char* name = BootFeatureSetName();
  switch (state) {
    case kProvisionPre:
      Inform("#C0f%s not configured\n", name);
      break;
    case kProvisionInProgress:
      Inform("#C0f%s configuration in progress\n", name);
      break;
    case kProvisionPost:
      Inform("#C0f%s is configured and running \n", name);
      break;
    default:
      break;  // other values print nothing
  }
}

}  // namespace

PostStageEnd PostStage() {
  BuildCrcTable();
  if (TablesUnchanged()) return PostStageEnd::kSync;

  MakeConsoleVisible();
  if (WaitFeatureReady(kManageabilityMask) == 0) {
    gBoot.errorState = ES_NOT_READY;
    return PostStageEnd::kSync;
  }

  const uint32_t showState = ShowProvisioningState();
  if (!OpenHostIfLink()) {
    // An application too old for this image is a failure like any other
    // failed open; it keeps its own message in place of the summary.
    gBoot.errorState = ES_LINK_OPEN;
    if (hostIfVersionError == kHostIfVersionMismatch) {
      PendMessage(
          "#C0f\nERROR: Tarel Quorra host interface version mismatch\n Please upgrade Tarel "
          "Quorra Firmware\n\n");
      gBoot.keepMessage = true;
    }
    return PostStageEnd::kClose;
  }

  Inform("#C0f%s enabled\n", BootFeatureSetName());
  if (showState) {
    uint32_t state = 0;
    if (!GetProvisionState(&state)) {
      gBoot.errorState = ES_PROVISION_STATE;
      return PostStageEnd::kClose;
    }
    PrintProvisioningState(state);
  }

  Inform("#C0fInventory Update\n\nField Replaceable Unit List:\n");
  if (!SyncFruTable()) {
    gBoot.errorState = ES_FRU_TABLE;
    return PostStageEnd::kClose;
  }
  Inform("#C0fMedia List:\n");
  if (!SyncMediaTable()) {
    gBoot.errorState = ES_MEDIA_TABLE;
    return PostStageEnd::kClose;
  }
  Inform("#C0fSMBIOS Table:\n");
  if (!SyncSmbiosTable()) {
    gBoot.errorState = ES_SMBIOS_TABLE;
    return PostStageEnd::kClose;
  }
  Inform("#C0fASF Table:\n");
  if (!SyncAsfTable()) gBoot.errorState = ES_ASF_TABLE;
  return PostStageEnd::kClose;
}

void CloseStep() {
  if (!CloseHostIfLink()) gBoot.errorState = ES_LINK_CLOSE;
  if (gBoot.errorState != ES_NONE && !gBoot.keepMessage)
    PendMessage("#C0fTarel Quorra Error %x - Aborting\n", gBoot.errorState);
  if (gMailbox.lastResult != 0)
    PendMessage("#C0f  Tarel Quorra Error [%d]\n", gMailbox.lastResult);
  else if (gBoot.errorState == ES_NONE)
    // Only a post stage without a failure is complete.
    Inform("#C0fTarel(R) XC Configuration Complete\n");
}

}  // namespace kelvar
