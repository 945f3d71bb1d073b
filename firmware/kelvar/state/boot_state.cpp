// The boot's shared state: the one record the flow fills and the services,
// the setup and the wizard read, and the console helpers that go with it
// (the banner, the pending message, informative lines).
#include "kelvar/state/boot_state.h"

#include <stdarg.h>

#include "kelvar/platform/console.h"
#include "kelvar/platform/format.h"
#include "kelvar/state/build_settings.h"

namespace kelvar {

BootFlowState gBoot;

void PendMessage(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatText(gBoot.message, kBootMessageSize, format, args);
  va_end(args);
  gBoot.showMessage = true;
}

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

void EnsureConsoleOpen() {
  if (!ConsoleOpen()) OpenConsole();
}

void Inform(const char* format, ...) {
  if (gBoot.quiet || !ConsoleOpen()) return;
  char text[kFormatLimit];
  va_list args;
  va_start(args, format);
  FormatText(text, sizeof text, format, args);
  va_end(args);
  PutColourString(static_cast<uint8_t>(gConsole.shownPage), text);
}

const char* BootFeatureSetName() {
  if (gBoot.lumora) return "Tarel(R) Lumora";
  if (gBoot.dravik) return "Dravik Upgrade";
  if (gBoot.sorvani) return "Tarel(R) Sorvani Technology";
  return "Tarel(R) KTR";
}

}  // namespace kelvar
