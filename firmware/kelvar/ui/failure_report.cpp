#include "kelvar/ui/failure_report.h"

#include "kelvar/platform/format.h"
#include "kelvar/platform/text.h"
#include "kelvar/ui/feature_set.h"
#include "kelvar/ui/message_box.h"

namespace kelvar {

namespace {

const char* const kGeneralItems[] = {
    "",
    "Change Rejected",
    "Firmware connection failure",
    "Firmware disconnect failure",
};

const char* const kXcItems[] = {
    "", "Password", "KTR Password", "XC Platform State", "Local FW", "RSVD", "Power Policy",
};

const char* const kFeatureItems[] = {
    "",
    "Idle Timeout",
    "Provision Mode",
    "TCP/IP Settings",
    "Network State",
    "Server address",
    "Server port",
    "SOL/IDER",
    "SOL/IDER Authentication",
    "PRTC",
    "RSVD",
    "Host Name",
    "PID/PPS",
    "Remote Configuration",
    "FQDN",
    "PKI DNS Suffix",
    "Hash active state",
    "Delete Cert. Hash",
    "Add Certificate Hash",
    "TCP/IP Settings",
    "Provision State",
    "Domian Name",
    "TLS Provisioning Mode",
    "Audit Record",
    "Enumerate Hash",
    "Hash entry",
    "Password policy",
    "TCP/IP: KTR mode",
    "TCP/IP: DHCP mode",
    "TCP/IP: invalid IP",
    "TCP/IP: domain name",
    "Remote Wake State",
    "TCP/IP: Subnet Mask",
    "Redirection State",
    "KVM Opt-IN",
    "RFB password",
    "Get IPV6 Capability",
    "Network Name Settings",
    "Wireless LAN",
    "Wired LAN",
    "VLAN",
    "VLAN State",
    "Wired LAN Not Supported",
    "Wireless LAN Not Supported",
    "Feature Unavailable",
    "TCP/IP Settings",
    "Get Redirection Mode",
    "IPV6 Interface ID",
    "IPV6 Static Address",
    "IPV6 Router Address",
    "IPV6 DNS Address",
};
static_assert(sizeof kFeatureItems / sizeof kFeatureItems[0] == 51);

// The feature-set codes from 0x2002E on stand one place above the item they
// name: 0x2002E an untranslated TCP/IP write ("TCP/IP Settings"), 0x2002F the
// legacy redirection mode, 0x20030-0x20033 the IPv6 write statuses 2502-2505
// (interface ID, static, router and DNS address). The codes are the
// coprocessor interface's and stay; the text is taken one item lower.
constexpr uint32_t kFirstShiftedFeatureItem = 0x2E;
// 0x20034, a KVM state that cannot be read, has no item of its own.
constexpr uint32_t kKvmStateItem = 0x34;
const char kKvmStateText[] = "KVM State";

const char kMailboxItem[] = "Tarel(R) XCI failure";
const char kChangeQuestion[] = "Do you want to change this setting? (Y/N)";

template <uint32_t N>
const char* Item(const char* const (&table)[N], uint32_t index) {
  return index < N ? table[index] : "";
}

// Names the feature set in messages about its settings.
const char* FeatureWord() {
  if (gActiveFeatureSet == FeatureSet::Lumora) return "Lumora";
  if (gActiveFeatureSet == FeatureSet::Dravik) return "Dravik Upgrade";
  return "KTR";
}

bool SplitFeatureMessage() {
  return gActiveFeatureSet == FeatureSet::Lumora || gActiveFeatureSet == FeatureSet::Dravik;
}

// The item text copied into a cleared 30-byte buffer (item texts are at most 29 characters).
struct ItemBuffer {
  char text[30];
};

ItemBuffer CopyItem(FailureCode code) {
  ItemBuffer item;
  FillBytes(item.text, 0, sizeof item.text);
  CopyTextPadded(item.text, FailureItemText(code), sizeof item.text - 1);
  return item;
}

}  // namespace

const char* FailureItemText(FailureCode code) {
  const uint32_t index = FailureItemOf(code);
  switch (FailureClassOf(code)) {
    case FAILURE_GENERAL:
      return Item(kGeneralItems, index);
    case FAILURE_XC:
      return Item(kXcItems, index);
    case FAILURE_FEATURE:
      if (index == kKvmStateItem) return kKvmStateText;
      return Item(kFeatureItems, index >= kFirstShiftedFeatureItem ? index - 1 : index);
    case FAILURE_MAILBOX:
      return kMailboxItem;
    default:
      return "";
  }
}

uint32_t ReportUpdateFailure(FailureCode code) {
  const ItemBuffer item = CopyItem(code);
  char message[kFormatLimit];
  switch (FailureClassOf(code)) {
    case FAILURE_XC:
      FormatString(message, "%s %s %s - %s %s\n%s", "Tarel(R)", "XC", "Error", item.text,
                   "update failed", kChangeQuestion);
      break;
    case FAILURE_FEATURE:
      FormatString(message,
                   SplitFeatureMessage() ? "%s %s %s - \n%s %s\n%s" : "%s %s %s - %s %s\n%s",
                   "Tarel(R)", FeatureWord(), "Error", item.text, "update failed", kChangeQuestion);
      break;
    default:
      FormatString(message, "%s", item.text);
      MessageBox(message, kErrorNoticeStyle);
      return 0;
  }
  return MessageBox(message, kErrorQuestionStyle) == 1 ? 1 : 0;
}

uint32_t ReportMessageFailure(FailureCode code) {
  const ItemBuffer item = CopyItem(code);
  char message[kFormatLimit];
  switch (FailureClassOf(code)) {
    case FAILURE_XC:
      FormatString(message, "%s %s %s - %s %s", "Tarel(R)", "XC", "Error", item.text,
                   "message failed:");
      break;
    case FAILURE_FEATURE:
      FormatString(message, SplitFeatureMessage() ? "%s %s %s \n%s %s" : "%s %s %s - %s %s",
                   "Tarel(R)", FeatureWord(), "Error", item.text, "message failed:");
      break;
    default:
      FormatString(message, "%s", item.text);
      break;
  }
  MessageBox(message, kErrorNoticeStyle);
  return 0;
}

}  // namespace kelvar
