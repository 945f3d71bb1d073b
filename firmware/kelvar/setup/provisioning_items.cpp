#include "kelvar/setup/provisioning_items.h"

#include "kelvar/hostif/certificate_hashes.h"
#include "kelvar/hostif/feature_settings.h"
#include "kelvar/hostif/link_services.h"
#include "kelvar/hostif/settings_common.h"
#include "kelvar/platform/format.h"
#include "kelvar/platform/keys.h"
#include "kelvar/platform/text.h"
#include "kelvar/setup/chooser.h"
#include "kelvar/setup/ipv4_text.h"
#include "kelvar/setup/ipv6_text.h"
#include "kelvar/setup/number_entry.h"
#include "kelvar/ui/failure_report.h"
#include "kelvar/ui/input_buffers.h"
#include "kelvar/ui/menu.h"
#include "kelvar/ui/message_box.h"
#include "kelvar/ui/popup.h"
#include "kelvar/ui/prompt_input.h"

namespace kelvar {

namespace {

// Columns of the address field: the longest IPv6 text without an embedded
// IPv4 part.
constexpr uint32_t kAddressFieldChars = 39;
// Characters of a stored FQDN or suffix that the 70-column field is given.
constexpr uint32_t kLongTextFieldChars = 70;
constexpr uint32_t kPortTextSize = 16;

// The port as last shown in the port field.
char gPortText[kPortTextSize];

// Copies at most `limit` characters of a text that need not be terminated
// into `out` (limit + 1 bytes).
void CopyBounded(char* out, const char* text, uint32_t limit) {
  uint32_t n = 0;
  for (; n < limit && text[n] != '\0'; ++n)
    out[n] = text[n];
  out[n] = '\0';
}

bool SameText(const char* a, const char* b) {
  for (; *a != '\0' || *b != '\0'; ++a, ++b)
    if (*a != *b) return false;
  return true;
}

// Whether `text` is an address the server entry takes. An IPv4 address is
// rewritten in its canonical form: the setup read "010.000.000.001" as
// 10.0.0.1, but a peer that reads a leading zero as octal would take 8.0.0.1.
bool TakeAddress(char* text) {
  uint32_t ipv4 = 0;
  if (ParseIpv4Silent(text, ipv4) == 1) {
    FormatIpv4(text, kIpv6TextSize + 1, ipv4);
    return true;
  }
  return IsIpv6Text(text) == 1;
}

// The FQDN and suffix entries: the stored text is offered in the field;
// keeping it (even when it is longer than the field and only its start could
// be shown) changes nothing. Returns true when the setting was replaced; the
// caller sets its change mark.
bool EditLongTextSetting(LongText* setting, uint32_t type, const char* prompt) {
  char offered[kLongTextFieldChars + 1];
  const uint32_t length =
      setting->length < kLongTextFieldChars ? setting->length : kLongTextFieldChars;
  CopyBounded(offered, setting->text, length);
  FillBytes(&gSharedText, 0, sizeof gSharedText);
  CopyText(offered, gSharedText.text);
  if (PromptInput(type, prompt, 0) == KEY_ESC) return false;
  if (SameText(gSharedText.text, offered)) return false;
  FillBytes(setting, 0, sizeof *setting);
  const uint32_t entered = TextLength(gSharedText.text);
  setting->length = static_cast<uint16_t>(entered);
  CopyBytes(setting->text, gSharedText.text, static_cast<uint16_t>(entered));
  return true;
}

}  // namespace

int EditProvisioningServer() {
  FeatureSettings& s = gFeatureSettings;
  char kept[kIpv6TextSize + 1];
  CopyBounded(kept, s.serverAddress, kIpv6TextSize);
  FormatString(gPortText, "%d", static_cast<uint32_t>(s.serverPort));

  char entered[kIpv6TextSize + 1];
  for (;;) {
    FillBytes(gIpv6AddressBuffer, 0, kIpv6AddressBufferSize);
    CopyBounded(gIpv6AddressBuffer, kept, kAddressFieldChars);
    if (PromptInput(INPUT_IPV6_ADDRESS, "#C0fProvisioning server address\n", 0) == KEY_ESC)
      return 0;
    // A stored address longer than the field (an IPv6 text with a dotted
    // tail) is kept whole when the user leaves its start as it was.
    if (TextLength(kept) > kAddressFieldChars &&
        CompareText(gIpv6AddressBuffer, kept, kAddressFieldChars) == 0 &&
        TextLength(gIpv6AddressBuffer) == kAddressFieldChars) {
      CopyText(kept, entered);
    } else {
      CopyBounded(entered, gIpv6AddressBuffer, kIpv6TextSize - 1);
    }
    if (TakeAddress(entered)) break;
    MessageBox("Invalid IP Address Entered - Try Again", kErrorNoticeStyle);
  }

  uint32_t port = 0;
  for (;;) {
    FillBytes(gNumberBuffer, 0, kNumberBufferSize);
    CopyText(gPortText, gNumberBuffer);
    if (PromptInput(INPUT_NUMBER, "#C0fPort number (0-65535)\n", 0) == KEY_ESC) return 0;
    if (ParseNumberInRange(gNumberBuffer, 0, 65535, port) == 1) break;
    MessageBox("Invalid Port Number - Try Again", kErrorNoticeStyle);
  }

  s.serverPort = static_cast<uint16_t>(port);
  // A shorter address must not leave the end of a longer one behind it.
  FillBytes(s.serverAddress, 0, kIpv6TextSize);
  CopyBytes(s.serverAddress, entered, static_cast<uint16_t>(TextLength(entered)));
  s.serverMark |= kMarkChanged;
  s.serverMark2 |= kMarkChanged;
  return 0;
}

int EditProvisioningServerFqdn() {
  if (EditLongTextSetting(&gFeatureSettings.serverFqdn, INPUT_FQDN,
                          "#C0fEnter FQDN of provisioning server\n"))
    gFeatureSettings.serverFqdnMark |= kMarkChanged;
  return 0;
}

int EditPkiDnsSuffix() {
  if (EditLongTextSetting(&gFeatureSettings.pkiDnsSuffix, INPUT_PKI_DNS_SUFFIX,
                          "#C0fEnter PKI DNS Suffix\n"))
    gFeatureSettings.pkiDnsSuffixMark |= kMarkChanged;
  return 0;
}

int ChoosePasswordPolicy() {
  static const char* const kPolicyTexts[3] = {
      " [ ] Default Password Only", " [ ] During Setup And Configuration", " [ ] Anytime"};
  const uint32_t policy = gFeatureSettings.passwordPolicy;
  const int32_t current = policy <= 2 ? static_cast<int32_t>(policy) : kNoChoice;
  Choices choices;
  const int32_t chosen = RunChooser(choices, kPolicyTexts, 3, current);
  if (chosen == kNoChoice || chosen == current) return 0;
  gFeatureSettings.passwordPolicyMark |= kMarkChanged;
  gFeatureSettings.passwordPolicy = static_cast<uint32_t>(chosen);
  return 0;
}

int UnconfigureNetworkAccess() {
  static const char* const kKinds[2] = {"Full Unprovision", "Partial Unprovision"};
  // Plain texts without a mark field: nothing is the current value here.
  Choices choices;
  FillChoiceList(&choices, kKinds, 2, kNoChoice);
  // Only a coprocessor that has begun provisioning can be un-provisioned in part.
  if (gFeatureSettings.provisionState == kProvisionPre) ShowMenuItem(&ChoiceList, 1, false);
  uint32_t key;
  do {
    key = RunMenu(&ChoiceList);  // Insert, Delete and '+' mean nothing here
  } while (key != KEY_ENTER && key != KEY_ESC);
  if (key != KEY_ENTER) return 0;
  const bool full = ChoiceList.selected == 0;

  MessageBox("#C1bUn-Configuration in progress..", kProgressStyle);
  if (Unprovision(full ? 1 : 0) != 0) {
    ClosePopup();
    MessageBox("Un-Configuration failed", kErrorNoticeStyle);
    return 0;
  }
  FailureCode loaded = LoadFeatureSettings(&gFeatureSettings);
  if (loaded == 0) loaded = LoadCertificateHashes(&gCertificateHashes);
  ClosePopup();
  if (loaded != 0) ReportMessageFailure(loaded);
  return 0;
}

}  // namespace kelvar
