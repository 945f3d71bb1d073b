// Provisioning at boot from the block the platform firmware read from a USB
// key: the user's consent, a login with the current XC password found in the
// block, the manageability feature switched on when asked, every variable
// applied in the block's order, a new password and power package last, and
// the block written back marked as applied.
#include "kelvar/provision/usb_provisioning.h"

#include "kelvar/hostif/kernel_services.h"
#include "kelvar/mailbox/firmware_rules.h"
#include "kelvar/mailbox/kernel_messages.h"
#include "kelvar/mailbox/message_buffer.h"
#include "kelvar/platform/checkpoint.h"
#include "kelvar/platform/console.h"
#include "kelvar/platform/delay.h"
#include "kelvar/platform/flat.h"
#include "kelvar/platform/format.h"
#include "kelvar/platform/text.h"
#include "kelvar/provision/provisioning_block.h"
#include "kelvar/provision/provisioning_state.h"
#include "kelvar/state/boot_state.h"

namespace kelvar {

namespace {

constexpr uint32_t kManageabilityBit = 1u << 2;
constexpr uint32_t kFeatureWaitAttempts = 120;

const char kPressAnyKey[] = "#C0fPress any key to continue... \n";

}  // namespace

const char* ProvisioningFeatureName() {
  if (gBoot.lumora) return "Tarel(R) Lumora";
  if (gBoot.dravik) return "Dravik Upgrade";
  if (gBoot.sorvani) return "Tarel(R) Sorvani Technology";
  return "Tarel(R) KTR";
}

ProvisioningState gProvisioning;

bool SetNewXcPassword() {
  return SetPasswordMessage(&gProvisioning.currentPassword, &gProvisioning.newPassword);
}

namespace {

void WaitForKey() {
  ReadKey();
}

// The working state and the message buffer: the last exchange may have
// carried a password, the PID/PPS or the enrolment passcode.
void Wipe() {
  FillBytes(&gProvisioning, 0, sizeof gProvisioning);
  FillBytes(MessageBuffer, 0, kMessageBufferSize);
}

// Every way out clears the working state: it holds the block copy with its
// passwords, the PID/PPS and the enrolment passcode.
int Finish(int result) {
  Wipe();
  return result;
}

void ToRecord(const VariableView& view, PasswordRecord& record) {
  FillBytes(&record, 0, sizeof record);
  record.length = view.length;
  CopyBytes(record.text, view.data, view.length);
}

// Reads rule 0x20 bit 2 and switches the manageability feature on when the
// block asks for it; false after an error was reported.
bool EnableManageability(uint32_t mask) {
  const char* name = ProvisioningFeatureName();
  if ((mask & kManageabilityBit) != 0) return true;
  VariableView selection;
  if (!FindProvisioningVariable(gProvisioning.block, PM_XC, XV_FEATURE_SELECTION, selection)) {
    Print(
        "#C0f%s is disabled and USB data missing Manageability Feature Selection\n Network and "
        "provisioning settings will not be applied.\n",
        name);
    DelayMs(4000);
    gProvisioning.settingsSkipped = true;
    return true;
  }
  if (selection.length != 1 || selection.data[0] != 1) {
    char text[kFormatLimit];
    FormatString(text, "#C0fManageability Feature Selection other than %s not supported", name);
    ReportApplyError(text, 0);
    return false;
  }
  if (ReadFeatureStateMask(&mask) != 0) {
    ReportApplyError("#C0fFailed to get current features.", 0);
    return false;
  }
  if ((mask & kManageabilityBit) != 0) return true;
  Print("#C0fLoading %s...\n", name);
  if (WriteFeatureStateMask(mask | kManageabilityBit) != 0) {
    ReportApplyError("#C0f\nFailed to update manageability mode.\n", 0);
    return false;
  }
  DelayMs(3000);
  if (WaitForFeature(kManageabilityBit, kFeatureWaitAttempts) != 0) {
    ReportApplyError("#C0f\nApplication failed to load\n", 0);
    return false;
  }
  Print("Done. Please wait.\n");
  return true;
}

// The coprocessor-module variables other than the current password, in the
// block's order. False after an error was reported.
bool ApplyXcVariables() {
  uint32_t cursor = 0;
  VariableView view;
  while (NextProvisioningVariable(gProvisioning.block, cursor, view)) {
    if (view.module != PM_XC) continue;
    VariableVerdict verdict = CheckXcVariable(view);
    if (!verdict.valid) {
      ReportApplyError(verdict.text, verdict.kind);
      return false;
    }
    switch (view.id) {
      case XV_NEW_PASSWORD:
        ToRecord(view, gProvisioning.newPassword);
        gProvisioning.newPasswordGiven = true;
        break;
      case XV_LOCAL_FW_UPDATE:
        if (!SetRule7(static_cast<uint8_t>(ProvisioningValue(view)))) {
          ReportApplyError("#C0fLocal FW Update", 0xFF);
          return false;
        }
        break;
      case XV_POWER_PACKAGE:
        FillBytes(gProvisioning.powerPackage, 0, kPowerPackageIdSize);
        CopyBytes(gProvisioning.powerPackage, view.data, view.length);
        gProvisioning.powerPackageGiven = true;
        break;
      default:
        break;
    }
  }
  return true;
}

}  // namespace

void ReportApplyError(const char* text, uint8_t kind) {
  if (kind == 0xFF) {
    Print("#C0fError applying %s\n", text);
  } else {
    Print("%s", text);
  }
  Print(kPressAnyKey);
  WaitForKey();
}

int ApplyUsbProvisioning(uint32_t address) {
  Wipe();
  Checkpoint(0x1010);
  CopyFromFlat(address, gProvisioning.block, kProvisioningBlockSize);

  Print("#C0fFound USB Key for provisioning.\n");
  Print("#C0fContinue with Auto Provisioning (Y/N)\n\n\n");
  for (;;) {
    uint8_t c = static_cast<uint8_t>(ReadKey());
    if (c == 'Y' || c == 'y') break;
    if (c == 'N' || c == 'n') return Finish(0);
  }

  // The list has no count: the whole walk must stay inside the block and end
  // with its end record before anything is applied.
  if (!ProvisioningHeaderValid(gProvisioning.block) ||
      !ProvisioningWalkValid(gProvisioning.block)) {
    Print(kHeaderInvalidText);
    return Finish(0);
  }

  VariableView current;
  if (!FindProvisioningVariable(gProvisioning.block, PM_XC, XV_CURRENT_PASSWORD, current)) {
    ReportApplyError(kMissingCurrentPasswordText, 0);
    return Finish(0);
  }
  VariableVerdict verdict = CheckXcVariable(current);
  if (!verdict.valid) {
    ReportApplyError(verdict.text, verdict.kind);
    return Finish(0);
  }
  ToRecord(current, gProvisioning.currentPassword);
  if (!VerifyPasswordMessage(&gProvisioning.currentPassword)) {
    ReportApplyError("#C0fTarel(R) XC login with current password failed\n", 0);
    return Finish(0);
  }

  uint32_t mask = 0;
  if (ReadFeatureStateMask(&mask) != 0) {
    ReportApplyError("#C0fFailed to get enabled features from FW\n", 0);
    return Finish(0);
  }
  uint32_t ruleWord = 0;
  if (!GetFeatureRuleWord(&ruleWord)) {
    ReportApplyError("#C0fFailed to get Platform Info from FW\n", 0);
    return Finish(0);
  }
  gProvisioning.provisioningAllowed = (ShowProvisioningState() & 1) != 0;

  if (!EnableManageability(mask)) return Finish(0);
  if (!ApplyXcVariables()) return Finish(0);

  if (!gProvisioning.settingsSkipped) {
    if (!ApplyManageabilitySettings()) return Finish(0);
  } else if (gProvisioning.newPasswordGiven && !SetNewXcPassword()) {
    ReportApplyError("#C0fnew password\n", 0xFF);
    return Finish(0);
  }

  if (gProvisioning.powerPackageGiven && !SetPowerPackage(gProvisioning.powerPackage)) {
    ReportApplyError("#C0fPower Packages", 0xFF);
    return Finish(0);
  }

  // Applied: the block goes back as it came, only no longer pending.
  gProvisioning.block[kProvisioningFlagsOffset] &= static_cast<uint8_t>(~kProvisioningPending);
  CopyToFlat(gProvisioning.block, address, kProvisioningBlockSize);
  Print("#C0fConfiguration Settings from the USB file were successfully applied\n");
  Print("#C0fPress any key to continue with system boot... \n");
  WaitForKey();
  return Finish(1);
}

}  // namespace kelvar
