/*
 * Wraps the three consent commands: each writes one 32-bit argument into the request payload,
 * sends it, and reads its results from behind the reply's 4-byte status word.
 */
#include "kelvar/hostif/config_consent.h"

#include "kelvar/hostif/wire_bytes.h"
#include "kelvar/hostif/wrapper_support.h"
#include "kelvar/platform/text.h"

namespace kelvar {

bool GetConsentDisplay(uint32_t kind, ConsentDisplay* display) {
  PutLe32(RequestPayload(), kind);
  if (!HostIfCommand(0x04000070, 4, 4 + sizeof(ConsentDisplay))) return false;
  FillBytes(display, 0, sizeof(ConsentDisplay));
  CopyBytes(display, ReplyPayload() + 4, sizeof(ConsentDisplay));
  // The display record is already filled when this check fails, so a false return can still leave
  // out-of-range values in it.
  return display->highlightRow <= kConsentRows && display->highlightColumn <= kConsentColumns &&
         display->highlightLength <= kConsentColumns;
}

bool GetConsentAction(uint32_t phase, uint32_t* action) {
  PutLe32(RequestPayload(), phase);
  if (!HostIfCommand(0x04000071, 4, 8)) return false;
  *action = GetLe32(ReplyPayload() + 4);
  return true;
}

bool EndConsent() {
  PutLe32(RequestPayload(), 0);
  return HostIfCommand(0x04000072, 4, 4);
}

}  // namespace kelvar
