// The boot-time flow of kelvar_main, entered once per boot from FarEntry:
// the frame, the coprocessor's state and mailbox, its kernel, the boot
// duties, the power-on lines and hot-key prompt, the setup or a remote
// connection, the post stage, the sync and the returned status.
#include "kelvar/assist/assistance_wizard.h"
#include "kelvar/entry/boot_duties.h"
#include "kelvar/entry/boot_flow.h"
#include "kelvar/hostif/host_if_frame.h"
#include "kelvar/mailbox/corvex_device.h"
#include "kelvar/mailbox/corvex_transport.h"
#include "kelvar/mailbox/firmware_rules.h"
#include "kelvar/mailbox/kernel_messages.h"
#include "kelvar/platform/checkpoint.h"
#include "kelvar/platform/console.h"
#include "kelvar/platform/delay.h"
#include "kelvar/platform/flat.h"
#include "kelvar/platform/format.h"
#include "kelvar/platform/text.h"
#include "kelvar/provision/usb_provisioning.h"
#include "kelvar/state/boot_state.h"

namespace kelvar {

namespace {

// Where one stage of the flow hands over to the next. The flow runs the
// stages in this order from the one named; a stage may skip ahead.
enum class Next {
  kCoprocessor,  // operating mode, mailbox, state, kernel and duties
  kRequests,     // manageability, feature set, consent, requests
  kAnnounce,     // diagnostic screen, version line, hot-key prompt
  kSelection,    // the choice, the remote connection, provisioning, setup
  kPostStage,    // inventory tables
  kClose,        // the link's close and the summary
  kSync,         // the sync data
  kShowMessage,  // the pending message
  kFinal,        // reset request, diagnostics after an error, console close
};

constexpr uint32_t kMessageShowMs = 4000;

// The initialising wait: 20 waits of 500 ms (10 s), a dot after every fourth.
constexpr uint32_t kInitialisingWaits = 20;
constexpr uint32_t kInitialisingWaitMs = 500;
constexpr uint32_t kInitialisingDotEvery = 4;

// Status bits 6-8 all set end the boot like operating modes 2 and 4.
constexpr uint32_t kStatusBits6To8 = 0x1C0;
// The lowest kernel host-interface version the image works with: 1.1.
constexpr uint32_t kMinKernelVersion = 0x00010001;
constexpr uint32_t kOperatingModeRestricted = 3;
constexpr uint8_t kBrandMessageKind = 5;

// Unconfiguration states the kernel reports at boot.
constexpr uint8_t kUnconfigureUnderWay = 1;
constexpr uint8_t kUnconfigureFinishedEarlier = 3;

// "Fail to M with E": the message is shown for 4 s before the final step.
Next FailTo(const char* text, uint16_t errorState) {
  PendMessage("#C0f%s", text);
  gBoot.errorState = errorState;
  return Next::kShowMessage;
}

// "End with E": straight to the final step.
Next EndWith(uint16_t errorState) {
  gBoot.errorState = errorState;
  return Next::kFinal;
}

bool Has(uint16_t option) {
  return (gBoot.frame.bootOptions & option) != 0;
}

bool Restricted() {
  return FwState(gBoot.firmwareStatus) == kFwStateRestricted ||
         FwOperatingMode(gBoot.firmwareStatus) == kOperatingModeRestricted;
}

// Frame copy, status codes, signature, quiet, banner, and the coprocessor's
// state as its mailbox device reports it.
Next StartUp() {
  CopyFromFlat(gBoot.frameAddress, &gBoot.frame, sizeof gBoot.frame);
  // The image's default device address holds only until the frame is read:
  // from here on every configuration access goes to the frame's device.
  gCorvexDevice = gBoot.frame.mailboxDevice;
  if (Has(BO_OEM_DEBUG)) EnableStatusCodes(gBoot.frame.statusCodePort);

  Checkpoint(0x1001);
  Checkpoint(0x1002);
  gBoot.continueState =
      static_cast<uint16_t>(CS_CONTINUE | (gBoot.frame.bootOptions & CS_PASS_THROUGH));

  if (gBoot.frame.signature != kFrameSignature) {
    Checkpoint(0x1E01);
    gBoot.errorState = ES_BAD_SIGNATURE;
    gCorvexDevice = kDefaultCorvexDevice;  // a frame that is not one names no device
    return Next::kSync;                    // the sync is still attempted
  }

  CopyFromFlat(gBoot.frame.ktrDataAddress, &gBoot.ktr, sizeof gBoot.ktr);
  gBoot.quiet = Has(BO_QUIET) && !Has(BO_OFFER_CHOICE) && !Has(BO_OEM_DEBUG) &&
                !Has(BO_UNCONFIGURE) && gBoot.ktr.remoteRequested != 1 &&
                gBoot.frame.provisioningDataAddress == 0;
  if (!gBoot.quiet) OpenWithBanner();

  gBoot.firmwareStatus = ReadFirmwareStatus(gCorvexDevice);
  if (gBoot.firmwareStatus == kFwAbsent) {
    Checkpoint(0x1E02);
    return FailTo("Corvex is disabled...\n", ES_MAILBOX_DISABLED);
  }
  return Next::kCoprocessor;
}

// Up to 10 s for the coprocessor to leave its initialising state. The wait
// ends early when it moves to any state but normal (recovery, restricted...):
// that state's own handling follows at once.
void WaitWhileInitialising() {
  if (!gBoot.quiet) Print("#C0fXC is initializing.");
  for (uint32_t wait = 1; wait <= kInitialisingWaits; ++wait) {
    DelayMs(kInitialisingWaitMs);
    if (wait % kInitialisingDotEvery == 0 && !gBoot.quiet) Print("#C0f.");
    gBoot.firmwareStatus = ReadFirmwareStatus(gCorvexDevice);
    const uint32_t state = FwState(gBoot.firmwareStatus);
    if (state == kFwStateInitialising) continue;
    if (!gBoot.quiet) Print("\n\n");
    return;
  }
}

// The kernel of a coprocessor in its normal state: interface version,
// processor brand and capabilities, the unconfiguration and processor-change
// duties, and the feature rule word.
Next KernelChecks() {
  uint32_t version = 0;
  if (!GetKernelVersion(&version))
    return FailTo("Failed to get XC Kernel Host Interface version.... \n", ES_KERNEL_VERSION_READ);
  if (version < kMinKernelVersion) {
    Checkpoint(0x1008);
    return FailTo(
        "ERROR: Tarel(R) XC host interface version mismatch\n Please upgrade Tarel(R) XC "
        "Firmware\n\n",
        ES_KERNEL_VERSION_LOW);
  }

  gBoot.brandCode = ReadProcessorBrandCode();
  uint32_t capsBefore = 0;
  if (!GetCapabilities(&capsBefore)) return EndWith(ES_RULE_READ);
  if (capsBefore == 0) {
    if (!WaitKernelNormal(gCorvexDevice)) return EndWith(ES_NOT_READY);
    // A kernel that was not ready yet answered 0: the capabilities to compare
    // with are those it reports now, or every such boot would look like a
    // processor change.
    if (!GetCapabilities(&capsBefore)) return EndWith(ES_RULE_READ);
  }
  if (!SendProcessorBrand(kBrandMessageKind, gBoot.brandCode, 0)) return EndWith(ES_BRAND_REFUSED);
  uint32_t capsAfter = 0;
  if (!GetCapabilities(&capsAfter)) return EndWith(ES_RULE_READ);

  Checkpoint(0x100A);
  uint8_t unconfigure = 0;
  if (GetUnconfigureState(&unconfigure)) {
    // Only the states that act make a quiet boot visible.
    if (unconfigure == kUnconfigureUnderWay) {
      MakeConsoleVisible();
      Unconfigure(false, true);
      gBoot.xcResetRequested = true;
      return Next::kFinal;
    }
    if (unconfigure == kUnconfigureFinishedEarlier) {
      MakeConsoleVisible();
      Checkpoint(0x100B);
      Print("#C0fTarel(R) XC unconfiguration complete \n");
      gBoot.xcResetRequested = true;
      return Next::kFinal;
    }
  }

  if (Has(BO_UNCONFIGURE)) {
    MakeConsoleVisible();
    if (Unconfigure(true, Has(BO_UNCONFIGURE_NO_PROMPT)) == kUnconfigureRan) {
      gBoot.xcResetRequested = true;
      return Next::kFinal;
    }
  }

  if (capsAfter != capsBefore) {
    ProcessorChangeDialog(gBoot.brandCode);  // returns only when confirmed
    return Next::kFinal;
  }

  if (!GetFeatureRuleWord(&gBoot.featureRuleWord)) return EndWith(ES_RULE_READ);
  const uint32_t set = FeatureSet(gBoot.featureRuleWord);
  gBoot.dravik = set == kFeatureSetDravik;
  gBoot.lumora = set == kFeatureSetLumora;
  return Next::kRequests;
}

// Operating mode, mailbox, the coprocessor's state, its empty buffers, and
// for the normal state its kernel.
Next CoprocessorSteps() {
  const uint32_t mode = FwOperatingMode(gBoot.firmwareStatus);
  if (mode == 2 || mode == 4 || (gBoot.firmwareStatus & kStatusBits6To8) == kStatusBits6To8)
    return EndWith(ES_XC_ERROR);

  if (!MailboxInit()) return FailTo("Issue Initializing Corvex\n", ES_MAILBOX_INIT);

  if (mode == kOperatingModeRestricted) {
    if (Has(BO_ENTER_SETUP) && Has(BO_OFFER_CHOICE)) gBoot.choiceRequested = true;
    return Next::kAnnounce;
  }

  if (FwState(gBoot.firmwareStatus) == kFwStateInitialising) {
    WaitWhileInitialising();
    if (FwState(gBoot.firmwareStatus) == kFwStateInitialising)
      return FailTo("\nXC is in the Initializing State...\n", ES_MAILBOX_DISABLED);
  }
  if (FwState(gBoot.firmwareStatus) == kFwStateRecovery)
    return FailTo("XC is in Recovery State...\n", ES_RECOVERY);

  if (FwErrorCode(gBoot.firmwareStatus) != 0) return FailTo("XC Error...\n", ES_XC_ERROR);

  if (!CheckPointers()) {
    Checkpoint(0x1E03);
    return FailTo("Corvex Pointer Mismatch\n", ES_POINTER_MISMATCH);
  }

  const uint32_t state = FwState(gBoot.firmwareStatus);
  if (state == kFwStateRestricted) return Next::kFinal;
  if (state != kFwStateNormal) return Next::kRequests;
  return KernelChecks();
}

uint32_t ReadRule32(uint32_t id) {
  uint8_t bytes[4] = {0, 0, 0, 0};
  if (!GetRule(id, bytes, sizeof bytes)) return 0;
  return bytes[0] | static_cast<uint32_t>(bytes[1]) << 8 | static_cast<uint32_t>(bytes[2]) << 16 |
         static_cast<uint32_t>(bytes[3]) << 24;
}

// Manageability, feature set and firmware version; the consent screen when
// the coprocessor asks for it; the requests of the coprocessor and of the
// platform firmware.
Next RequestSteps() {
  gBoot.manageabilityEnabled = IsManageabilityEnabled();
  gBoot.sorvani = IsSorvaniFeatureSet();
  FirmwareVersion version;
  if (GetFirmwareVersion(&version)) {
    gBoot.firmwareVersion[0] = version.major;
    gBoot.firmwareVersion[1] = version.minor;
    gBoot.firmwareVersion[2] = version.hotfix;
    gBoot.firmwareVersion[3] = version.build;
  }

  if (GetConsentRule() == 1) {
    if (gBoot.quiet) EnsureConsoleOpen();
    ShowUserConsent();
    return Next::kPostStage;
  }

  uint8_t atBoot[8] = {};
  if (GetRule(kRuleRemoteAtBoot, atBoot, sizeof atBoot) && atBoot[0] == 1) {
    gBoot.remoteRequested = true;
    gBoot.remoteAssistanceAvailable = true;
    return Next::kSelection;
  }
  const uint32_t offers = ReadRule32(kRuleRemoteOffers);
  gBoot.remoteAssistanceAvailable = (offers & 1) != 0;
  gBoot.remoteConnectionAvailable = (offers & 2) != 0;
  Checkpoint(0x100F);
  if (gBoot.frame.provisioningDataAddress != 0) gBoot.provisioningPending = true;
  CopyFromFlat(gBoot.frame.syncDataAddress, &gBoot.sync, sizeof gBoot.sync);
  if (Has(BO_FIRMWARE_REQUEST)) {
    CopyFromFlat(gBoot.frame.ktrDataAddress, &gBoot.ktr, sizeof gBoot.ktr);
    if (Has(BO_ENTER_SETUP) && Has(BO_OFFER_CHOICE))
      gBoot.choiceRequested = true;
    else if (gBoot.ktr.remoteRequested != 0)
      gBoot.remoteRequested = true;
    else if (Has(BO_ENTER_SETUP))
      gBoot.setupRequested = true;
    if (gBoot.choiceRequested || gBoot.remoteRequested || gBoot.provisioningPending ||
        gBoot.setupRequested)
      return Next::kSelection;
  }
  return Next::kAnnounce;
}

Next Announce() {
  if (Has(BO_OEM_DEBUG)) {
    EnsureConsoleOpen();
    ShowDiagnostics(&gBoot.frame, MakeStatus(gBoot.errorState, gBoot.continueState));
  }
  if (!Restricted()) {
    Checkpoint(0x100C);
    Inform("#C0fTarel(R) XC Firmware version %d.%d.%d.%d\n", gBoot.firmwareVersion[0],
           gBoot.firmwareVersion[1], gBoot.firmwareVersion[2], gBoot.firmwareVersion[3]);
  }
  HotKeyPrompt();
  if (gBoot.xcResetRequested) return Next::kClose;
  return Next::kSelection;
}

Next SelectionSteps() {
  if (!Selection()) return Next::kPostStage;
  if (gBoot.remoteRequested) {
    // A request from the KTR data may come in a quiet boot: the connection's
    // progress and keys need a console.
    if (gBoot.remoteConnectionAvailable || gBoot.remoteAssistanceAvailable) MakeConsoleVisible();
    if (gBoot.remoteConnectionAvailable) {
      if (!RemoteConnectAtBoot(gBoot.ktr.remoteArgument)) {
        gBoot.errorState = ES_REMOTE_CONNECTION;
        return Next::kSync;
      }
    } else if (gBoot.remoteAssistanceAvailable) {
      if (RunAssistanceWizard() != 1) {
        gBoot.errorState = ES_REMOTE_ASSISTANCE;
        return Next::kSync;
      }
    }
  }
  if (gBoot.provisioningPending) {
    if (!gBoot.manageabilityEnabled) gBoot.skipPostStage = true;
    if (ApplyUsbProvisioning(gBoot.frame.provisioningDataAddress) == 0) {
      gBoot.errorState = ES_PROVISIONING;
      return Next::kSync;
    }
  }
  if (gBoot.setupRequested) EnterSetup();
  return Next::kPostStage;
}

Next PostStageSteps() {
  if (Restricted()) return Next::kFinal;  // no sync either
  if (gBoot.skipPostStage || !IsManageabilityEnabled()) return Next::kSync;
  return PostStage() == PostStageEnd::kClose ? Next::kClose : Next::kSync;
}

void ShowMessageStep() {
  if (!gBoot.showMessage) return;
  MakeConsoleVisible();
  // Printed as the format, so its line feeds go out as CR LF like those of
  // every other text (the pending messages hold no '%' once formatted).
  Print(gBoot.message);
  DelayMs(kMessageShowMs);
}

void FinalStep() {
  Checkpoint(0x1013);
  if (CorvexResetRequested(gCorvexDevice)) gBoot.xcResetRequested = true;
  if (gBoot.xcResetRequested) {
    // Only on an open console: a quiet boot that never opened it has no page
    // to write on, and opening it here would only flash the banner before
    // the close below.
    if (ConsoleOpen()) Print("#C0fTarel(R) XC system reboot\n");
    gBoot.continueState =
        static_cast<uint16_t>(CS_XC_RESET | (gBoot.frame.bootOptions & CS_PASS_THROUGH));
  }
  if (gBoot.errorState != ES_NONE && Has(BO_OEM_DEBUG)) {
    EnsureConsoleOpen();
    ShowDiagnostics(&gBoot.frame, MakeStatus(gBoot.errorState, gBoot.continueState));
  }
  // Whichever way this boot opened the console (with the banner, for the
  // setup, a duty or the diagnostic screen), it is closed before the return.
  if (ConsoleOpen()) CloseConsole(true);
  if (gBoot.frame.statusCodePort == 0) Checkpoint(0);
}

}  // namespace

}  // namespace kelvar

extern "C" uint32_t BootMain(uint32_t frameAddress) {
  using namespace kelvar;
  FillBytes(&gBoot, 0, sizeof gBoot);
  // What the image starts with (a host process may run several boots).
  ResetMailboxState();
  ResetHostIfState();
  gCorvexDevice = kDefaultCorvexDevice;
  gNoMoreAttempts = false;
  gBoot.continueState = CS_CONTINUE;
  if (frameAddress == 0) return MakeStatus(ES_NO_FRAME, CS_CONTINUE);
  gBoot.frameAddress = frameAddress;

  Next next = StartUp();
  // Each stage runs in turn from the one named; a stage may skip ahead.
  if (next == Next::kCoprocessor) next = CoprocessorSteps();
  if (next == Next::kRequests) next = RequestSteps();
  if (next == Next::kAnnounce) next = Announce();
  if (next == Next::kSelection) next = SelectionSteps();
  if (next == Next::kPostStage) next = PostStageSteps();
  if (next == Next::kClose) {
    CloseStep();
    next = Next::kSync;
  }
  if (next == Next::kSync) {
    if (gBoot.frame.syncDataAddress != 0 && !SyncStep())
      PendMessage("#C0fXC-BIOS Sync  Error - Aborting\n");
    next = Next::kShowMessage;
  }
  if (next == Next::kShowMessage) ShowMessageStep();
  FinalStep();
  return MakeStatus(gBoot.errorState, gBoot.continueState);
}
