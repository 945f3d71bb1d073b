// The boot-time flow of kelvar_main, entered once per boot from FarEntry.
#include <stdarg.h>

#include "kelvar/entry/boot_state.h"
#include "kelvar/entry/build_settings.h"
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

namespace kelvar {

BootFlowState gBoot;

namespace {

// Where the start-up steps hand over to the common end of the flow.
enum class Continue {
  kSync,         // the sync of the sync data, then the message, then the final step
  kShowMessage,  // the pending message, then the final step
  kFinal,        // the final step only
  kMailbox,      // step 8 onwards: the coprocessor's start-up
};

constexpr uint32_t kMessageShowMs = 4000;

// The initialising wait: 20 waits of 500 ms (10 s), a dot after every fourth.
constexpr uint32_t kInitialisingWaits = 20;
constexpr uint32_t kInitialisingWaitMs = 500;
constexpr uint32_t kInitialisingDotEvery = 4;

// Operating modes that end the boot at once, and status bits 6-8 all set.
constexpr uint32_t kStatusBits6To8 = 0x1C0;
// The lowest kernel host-interface version the image works with: 1.1.
constexpr uint32_t kMinKernelVersion = 0x00010001;

void FormatMessage(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatText(gBoot.message, kBootMessageSize, format, args);
  va_end(args);
  gBoot.showMessage = true;
}

// "Fail to M with E": the message is shown for 4 s before the final step.
Continue FailTo(const char* text, uint16_t errorState) {
  FormatMessage("#C0f%s", text);
  gBoot.errorState = errorState;
  return Continue::kShowMessage;
}

bool Has(uint16_t option) {
  return (gBoot.frame.bootOptions & option) != 0;
}

// Steps 3 to 7: frame copy, status codes, signature, quiet, banner, and the
// coprocessor's state as its mailbox device reports it.
Continue StartUp() {
  CopyFromFlat(gBoot.frameAddress, &gBoot.frame, sizeof gBoot.frame);
  if (Has(BO_OEM_DEBUG)) EnableStatusCodes(gBoot.frame.statusCodePort);

  Checkpoint(0x1001);
  Checkpoint(0x1002);
  gBoot.continueState =
      static_cast<uint16_t>(CS_CONTINUE | (gBoot.frame.bootOptions & CS_PASS_THROUGH));

  if (gBoot.frame.signature != kFrameSignature) {
    Checkpoint(0x1E01);
    gBoot.errorState = ES_BAD_SIGNATURE;
    return Continue::kSync;  // the sync is still attempted
  }

  CopyFromFlat(gBoot.frame.ktrDataAddress, &gBoot.ktr, sizeof gBoot.ktr);
  gBoot.quiet = Has(BO_QUIET) && !Has(BO_OFFER_CHOICE) && !Has(BO_OEM_DEBUG) &&
                !Has(BO_UNCONFIGURE) && gBoot.ktr.remoteRequested != 1 &&
                gBoot.frame.provisioningDataAddress == 0;
  if (!gBoot.quiet) OpenWithBanner();

  // Before the frame's device address is stored (with the mailbox set-up)
  // the image's default address is the one read here.
  gBoot.firmwareStatus = ReadFirmwareStatus(gCorvexDevice);
  if (gBoot.firmwareStatus == kFwAbsent) {
    Checkpoint(0x1E02);
    return FailTo("Corvex is disabled...\n", ES_MAILBOX_DISABLED);
  }
  return Continue::kMailbox;
}

// Step 11, state 1: up to 10 s for the coprocessor to leave its initialising
// state. True when it reached state 5.
bool WaitWhileInitialising() {
  if (!gBoot.quiet) Print("#C0fXC is initializing.");
  for (uint32_t wait = 1; wait <= kInitialisingWaits; ++wait) {
    DelayMs(kInitialisingWaitMs);
    if (wait % kInitialisingDotEvery == 0 && !gBoot.quiet) Print("#C0f.");
    gBoot.firmwareStatus = ReadFirmwareStatus(gCorvexDevice);
    if (FwState(gBoot.firmwareStatus) == kFwStateNormal) {
      if (!gBoot.quiet) Print("\n\n");
      return true;
    }
  }
  return false;
}

// Steps 8 to 15.1: the operating mode, the mailbox, the coprocessor's state,
// its empty buffers and its kernel's interface version.
Continue MailboxSteps() {
  const uint32_t mode = FwOperatingMode(gBoot.firmwareStatus);
  if (mode == 2 || mode == 4 || (gBoot.firmwareStatus & kStatusBits6To8) == kStatusBits6To8) {
    gBoot.errorState = ES_XC_ERROR;
    return Continue::kFinal;
  }

  gCorvexDevice = gBoot.frame.mailboxDevice;
  if (!MailboxInit()) return FailTo("Issue Initializing Corvex\n", ES_MAILBOX_INIT);

  if (mode == 3) {
    if (Has(BO_ENTER_SETUP) && Has(BO_OFFER_CHOICE)) gBoot.choiceRequested = true;
    // Step 19 (the announcement and the hot-key prompt) comes with the rest of
    // the boot flow; until then a restricted coprocessor ends here.
    return Continue::kFinal;
  }

  const uint32_t state = FwState(gBoot.firmwareStatus);
  if (state == kFwStateInitialising) {
    if (!WaitWhileInitialising())
      return FailTo("\nXC is in the Initializing State...\n", ES_MAILBOX_DISABLED);
  } else if (state == kFwStateRecovery) {
    return FailTo("XC is in Recovery State...\n", ES_RECOVERY);
  }

  if (FwErrorCode(gBoot.firmwareStatus) != 0) return FailTo("XC Error...\n", ES_XC_ERROR);

  if (!CheckPointers()) {
    Checkpoint(0x1E03);
    return FailTo("Corvex Pointer Mismatch\n", ES_POINTER_MISMATCH);
  }

  const uint32_t now = FwState(gBoot.firmwareStatus);
  if (now == kFwStateRestricted) return Continue::kFinal;
  // Other states go on at step 16, which comes with the rest of the boot
  // flow: until then they end here.
  if (now != kFwStateNormal) return Continue::kFinal;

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

  // Steps 15.2 to 25 (processor brand, capabilities, unconfiguration, feature
  // rules, duties, hot-key prompt, setup and post stage) come with the rest of
  // the boot flow. Until then a boot that passed the kernel version check goes
  // on at the final step: no sync, no message.
  return Continue::kFinal;
}

// Step 26: the firmware's sync data brought in line with the coprocessor's
// rules. Only a rule 6 read that succeeds with 1 refreshes the copy; the
// reference copy, marked changed or not, is always written back.
bool SyncStep() {
  Checkpoint(0x1012);
  const uint32_t address = gBoot.frame.syncDataAddress;
  SyncData reference;
  CopyFromFlat(address, &gBoot.sync, sizeof gBoot.sync);
  CopyFromFlat(address, &reference, sizeof reference);
  if (gBoot.sync.signature != kFrameSignature) return false;

  uint8_t xcState = 0;
  if (GetRule(kRuleXcState, &xcState, 1) && xcState == 1) {
    gBoot.sync.remoteAvailable =
        (gBoot.remoteConnectionAvailable || gBoot.remoteAssistanceAvailable) ? 1 : 0;
    gBoot.sync.manageabilityEnabled = gBoot.manageabilityEnabled ? 1 : 0;
    if (gBoot.manageabilityEnabled || gBoot.sorvani) {
      uint8_t bits[4] = {0, 0, 0, 0};
      if (!GetRule(kRuleSyncBits, bits, 4)) return false;
      gBoot.sync.featureBits = static_cast<uint8_t>(((bits[0] >> 2) & 1) | (bits[0] & 1) << 1);
      gBoot.sync.rule30000Bit4 = (bits[0] >> 4) & 1;
    } else {
      gBoot.sync.featureBits = 0;
      gBoot.sync.rule30000Bit4 = 0;
    }
  }

  bool changed = false;
  auto take = [&changed](uint8_t& kept, uint8_t now) {
    if (kept == now) return false;
    kept = now;
    changed = true;
    return true;
  };
  take(reference.manageabilityEnabled, gBoot.sync.manageabilityEnabled);
  take(reference.remoteAvailable, gBoot.sync.remoteAvailable);
  if (take(reference.featureBits, gBoot.sync.featureBits)) gBoot.xcResetRequested = true;
  take(reference.rule30000Bit4, gBoot.sync.rule30000Bit4);
  reference.changed = changed ? 1 : 0;
  CopyToFlat(&reference, address, sizeof reference);
  return true;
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
    // to write on (the shown page is -1), and opening it here would only
    // flash the banner before the close below.
    if (ConsoleOpen()) Print("#C0fTarel(R) XC system reboot\n");
    gBoot.continueState =
        static_cast<uint16_t>(CS_XC_RESET | (gBoot.frame.bootOptions & CS_PASS_THROUGH));
  }
  // The diagnostic screen for an error under OEM debug comes with the
  // diagnostic screens.
  if (!gBoot.quiet) CloseConsole(true);
  if (gBoot.frame.statusCodePort == 0) Checkpoint(0);
}

}  // namespace

void OpenWithBanner() {
  OpenConsole();
  Print("Tarel(R) Xcelon BIOS Extension " KELVAR_VERSION_TEXT "\n");
  Print(KELVAR_LEGAL_NOTICE);
  Print("\n\n");
  gBoot.quiet = false;
  gBoot.bannerShown = true;
}

void MakeConsoleVisible() {
  if (gBoot.quiet || !ConsoleOpen()) OpenWithBanner();
}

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

  Continue next = StartUp();
  if (next == Continue::kMailbox) next = MailboxSteps();
  switch (next) {
    case Continue::kSync:
      if (gBoot.frame.syncDataAddress != 0 && !SyncStep())
        FormatMessage("#C0fXC-BIOS Sync  Error - Aborting\n");
      [[fallthrough]];
    case Continue::kShowMessage:
      ShowMessageStep();
      [[fallthrough]];
    case Continue::kFinal:
    case Continue::kMailbox:
      FinalStep();
      break;
  }
  return MakeStatus(gBoot.errorState, gBoot.continueState);
}
