/*
 * Builds the system summary as one text in a static buffer and shows it in a single box.
 * ShowSystemSummary reads each item in a fixed order: versions, UUID, IPv4 address, power policy
 * and states. It appends each item through Add, which cuts at the buffer size and drops carriage
 * returns. A failed read stops the build at once and shows an error naming that item, so a partial
 * summary never reaches the screen.
 */
#include "kelvar/setup/system_summary.h"

#include <stdarg.h>

#include "kelvar/hostif/feature_settings.h"
#include "kelvar/hostif/kernel_services.h"
#include "kelvar/hostif/link_services.h"
#include "kelvar/mailbox/kernel_messages.h"
#include "kelvar/platform/format.h"
#include "kelvar/platform/text.h"
#include "kelvar/setup/ipv4_text.h"
#include "kelvar/setup/power_packages.h"
#include "kelvar/setup/setup_state.h"
#include "kelvar/state/build_settings.h"
#include "kelvar/ui/feature_set.h"
#include "kelvar/ui/message_box.h"

namespace kelvar {

namespace {

constexpr uint32_t kSummarySize = 720;

struct Summary {
  // The extra byte beyond kSummarySize holds the closing NUL even when all 720 characters are
  // used.
  char text[kSummarySize + 1];
  uint32_t length;
};

// Formats and appends one piece, cut at the summary's size. Carriage returns
// are dropped: the formatter writes CR LF for each line feed, and the box
// places its lines itself.
void Add(Summary& summary, const char* format, ...) {
  char piece[kFormatLimit];
  va_list args;
  va_start(args, format);
  FormatText(piece, sizeof piece, format, args);
  va_end(args);
  for (const char* p = piece; *p != '\0' && summary.length < kSummarySize; ++p)
    if (*p != '\r') summary.text[summary.length++] = *p;
  summary.text[summary.length] = '\0';
}

int Fail(const char* item) {
  char message[kFormatLimit];
  FormatString(message, "%s - %s", "Summary screen error", item);
  MessageBox(message, kErrorNoticeStyle);
  return 1;
}

// The build's version text without its leading 'v' ("7.0.0.0033").
const char* VersionNumber() {
  const char* version = KELVAR_VERSION_TEXT;
  return version[0] == 'v' ? version + 1 : version;
}

const char* FeatureStateLabel() {
  switch (gActiveFeatureSet) {
    case FeatureSet::Dravik:
      return "Dravik Upgrade State:";
    case FeatureSet::Sorvani:
      return "Tarel(R) Sorvani Technology State:";
    default:
      return "Tarel(R) KTR State:";  // KTR and Lumora alike
  }
}

}  // namespace

int ShowSystemSummary() {
  // Static, so the 721-byte text stays out of the stack frame; the length and first byte are reset
  // on every call so an earlier summary never carries over.
  static Summary summary;
  summary.length = 0;
  summary.text[0] = '\0';

  // The leading empty line keeps the text off the box's top border.
  Add(summary, "\n%s %s \n", "Kelvar version:", VersionNumber());

  FirmwareVersion firmware{};
  GetFirmwareVersion(&firmware);
  Add(summary, "%s %d.%d.%d.%d\n", "FW version:", firmware.major, firmware.minor, firmware.hotfix,
      firmware.build);

  uint8_t uuid[16];
  if (ReadSystemUuid(uuid) != 0) return Fail("System UUID.");
  Add(summary, "System UUID: ");
  for (uint32_t i = 0; i < 16; ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 hex-digit grouping of a UUID: 16
    // bytes make 32 digits and four dashes, printed in stored byte order.
    if (i == 4 || i == 6 || i == 8 || i == 10) Add(summary, "-");
    Add(summary, "%02X", uuid[i]);
  }
  Add(summary, "        \n");

  // The load refreshes the shared gFeatureSettings record, which the menus read as well, not a
  // private copy.
  if (LoadFeatureSettings(&gFeatureSettings) != 0) return Fail("IPV4 address.");
  char address[16];
  FormatIpv4(address, sizeof address, gFeatureSettings.tcpIp.address);
  Add(summary, "%s %s\n", "IPV4 address:", address);

  static PowerPackageList packages;
  if (ReadPowerPackageList(packages) != 0) return Fail("Power Policy.");
  // A negative index means no package is marked active; the power policy lines are then left out
  // rather than treated as a failure.
  const int32_t active = ActivePackageIndex(packages);
  if (active >= 0)
    Add(summary, "%s \n     %s \n", "Tarel(R) XC Power Policy:", packages.names[active]);

  Add(summary, "%s %s\n", "Tarel(R) XC State Control:", gSetup.restricted ? "Disabled" : "Enabled");

  Add(summary, "%s ", FeatureStateLabel());
  uint32_t mask = 0;
  if (ReadFeatureStateMask(&mask) != 0) return Fail("Feature State.");
  // Only the manageability bit of the mask decides the state shown under whichever label the
  // active feature set chose.
  Add(summary, (mask & kManageabilityFeature) != 0 ? "Enabled\n" : "Disabled\n");

  Add(summary, "%s %s\n", "Host Based Provisioning:", "Disabled");

  ShowTextBox(summary.text, kNoticeStyle, 10, 8, 60, 11, 0, nullptr);
  return 0;
}

}  // namespace kelvar
