// The boot-time flow of kelvar_main, entered once per boot from FarEntry.
#include <stdarg.h>

#include "kelvar/entry/boot_state.h"
#include "kelvar/entry/build_settings.h"
#include "kelvar/mailbox/corvex_device.h"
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
};

constexpr uint32_t kMessageShowMs = 4000;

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

bool Has(uint16_t option) { return (gBoot.frame.bootOptions & option) != 0; }

// Steps 3 to 7: frame copy, status codes, signature, quiet, banner, and the
// coprocessor's state as its mailbox device reports it.
Continue StartUp() {
  CopyFromFlat(gBoot.frameAddress, &gBoot.frame, sizeof gBoot.frame);
  if (Has(BO_OEM_DEBUG)) EnableStatusCodes(gBoot.frame.statusCodePort);

  Checkpoint(0x1001);
  Checkpoint(0x1002);
  gBoot.continueState = static_cast<uint16_t>(CS_CONTINUE | (gBoot.frame.bootOptions & CS_PASS_THROUGH));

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

  // The coprocessor's own start-up (mailbox, kernel, duties, hot-key prompt,
  // setup, post stage) continues here; until it is in place a good frame with
  // a present device goes straight to the final step.
  return Continue::kFinal;
}

// Step 26: the sync of the sync data needs the kernel's firmware rules and
// comes with them; until then nothing is read or written back.
bool SyncStep() { return true; }

void ShowMessageStep() {
  if (!gBoot.showMessage) return;
  MakeConsoleVisible();
  Print("%s", gBoot.message);
  DelayMs(kMessageShowMs);
}

void FinalStep() {
  Checkpoint(0x1013);
  if (CorvexResetRequested(gCorvexDevice)) gBoot.xcResetRequested = true;
  if (gBoot.xcResetRequested) {
    Print("#C0fTarel(R) XC system reboot\n");
    gBoot.continueState = static_cast<uint16_t>(CS_XC_RESET | (gBoot.frame.bootOptions & CS_PASS_THROUGH));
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
  gBoot.continueState = CS_CONTINUE;
  if (frameAddress == 0) return MakeStatus(ES_NO_FRAME, CS_CONTINUE);
  gBoot.frameAddress = frameAddress;

  switch (StartUp()) {
    case Continue::kSync:
      if (gBoot.frame.syncDataAddress != 0 && !SyncStep())
        FormatMessage("#C0fXC-BIOS Sync  Error - Aborting\n");
      [[fallthrough]];
    case Continue::kShowMessage:
      ShowMessageStep();
      [[fallthrough]];
    case Continue::kFinal:
      FinalStep();
      break;
  }
  return MakeStatus(gBoot.errorState, gBoot.continueState);
}
