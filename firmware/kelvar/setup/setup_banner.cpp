#include "kelvar/setup/setup_banner.h"

#include "kelvar/platform/format.h"
#include "kelvar/platform/text.h"
#include "kelvar/state/build_settings.h"
#include "kelvar/ui/screen_panels.h"

namespace kelvar {

namespace {

void Append(const char* text) {
  const uint32_t used = TextLength(gBannerText);
  uint32_t i = 0;
  for (; text[i] != '\0' && used + i + 1 < kBannerTextSize; ++i)
    gBannerText[used + i] = text[i];
  gBannerText[used + i] = '\0';
}

}  // namespace

void BuildSetupBanner(const FirmwareVersion* firmware) {
  gBannerText[0] = '\0';
  Append("Tarel(R) Xcelon BIOS Extension " KELVAR_VERSION_TEXT);
  if (firmware != nullptr) {
    char line[kFormatLimit];
    // Formatted without its line feed: the formatter writes CR LF, and a CR
    // would count as a visible character of the centred line.
    FormatString(line, "%s%d.%d.%d.%d", "/Tarel(R) XC v", firmware->major, firmware->minor,
                 firmware->hotfix, firmware->build);
    Append(line);
    Append("\n");
  } else {
    Append("\n");
  }
  // The notice is one line ending in a line feed; one more empty line closes
  // the block as the banner bar expects it.
  Append(KELVAR_LEGAL_NOTICE);
  Append("\n");
}

}  // namespace kelvar
