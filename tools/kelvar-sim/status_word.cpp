/*
 * Names the firmware's BootOptions bits and error states for the command line and for reports.
 * ParseBootOptions turns a comma-separated list of names and hexadecimal words into one 16-bit
 * word, matching names through Normalised. DescribeStatus splits a 32-bit status into its error
 * state and continue state and names each from the tables.
 */
#include "tools/kelvar-sim/status_word.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>

#include "kelvar/state/frame.h"

namespace tool {
namespace {

using namespace kelvar;

// Each entry gives the bit, the command-line name that Normalised input is compared with, and the
// constant's name. The order here is the order of the known-names list in ParseBootOptions' error.
constexpr BootOptionName kBootOptions[] = {
    {BO_FIRMWARE_REQUEST, "firmware-request", "BO_FIRMWARE_REQUEST"},
    {BO_ENTER_SETUP, "enter-setup", "BO_ENTER_SETUP"},
    {BO_OFFER_CHOICE, "offer-choice", "BO_OFFER_CHOICE"},
    {BO_QUIET, "quiet", "BO_QUIET"},
    {BO_PASS_THROUGH, "pass-through", "BO_PASS_THROUGH"},
    {BO_UNCONFIGURE_NO_PROMPT, "unconfigure-no-prompt", "BO_UNCONFIGURE_NO_PROMPT"},
    {BO_OEM_DEBUG, "oem-debug", "BO_OEM_DEBUG"},
    {BO_UNCONFIGURE, "unconfigure", "BO_UNCONFIGURE"},
};

// Each entry gives the value, the constant's name and a cause; DescribeStatus reports any value
// missing from this table as one the firmware does not return.
constexpr ErrorStateName kErrorStates[] = {
    {ES_NONE, "ES_NONE", "no error"},
    {ES_PROVISIONING, "ES_PROVISIONING", "the USB provisioning failed"},
    {ES_NO_FRAME, "ES_NO_FRAME", "the frame address is 0"},
    {ES_BAD_SIGNATURE, "ES_BAD_SIGNATURE", "the frame signature is not 0x7000"},
    {ES_KERNEL_VERSION_READ, "ES_KERNEL_VERSION_READ",
     "reading the kernel host-interface version failed"},
    {ES_KERNEL_VERSION_LOW, "ES_KERNEL_VERSION_LOW",
     "the kernel host-interface version is below 1.1"},
    {ES_NOT_READY, "ES_NOT_READY", "the coprocessor did not become ready in time"},
    {ES_RULE_READ, "ES_RULE_READ", "reading a capability or feature rule failed"},
    {ES_BRAND_REFUSED, "ES_BRAND_REFUSED", "the processor-brand message was refused"},
    {ES_LINK_OPEN, "ES_LINK_OPEN", "opening the host-interface link failed"},
    {ES_PROVISION_STATE, "ES_PROVISION_STATE", "reading the provisioning state failed"},
    {ES_FRU_TABLE, "ES_FRU_TABLE", "the field-replaceable-unit table update failed"},
    {ES_MEDIA_TABLE, "ES_MEDIA_TABLE", "the media table update failed"},
    {ES_SMBIOS_TABLE, "ES_SMBIOS_TABLE", "the SMBIOS table update failed"},
    {ES_ASF_TABLE, "ES_ASF_TABLE", "the ASF table update failed"},
    {ES_LINK_CLOSE, "ES_LINK_CLOSE", "closing the host-interface link failed"},
    {ES_REMOTE_CONNECTION, "ES_REMOTE_CONNECTION", "the remote connection at boot failed"},
    {ES_REMOTE_ASSISTANCE, "ES_REMOTE_ASSISTANCE", "the remote assistance at boot failed"},
    {ES_BOOT_PROMPT, "ES_BOOT_PROMPT", "the boot-prompt notification failed"},
    {ES_MAILBOX_INIT, "ES_MAILBOX_INIT", "initialising the mailbox device failed"},
    {ES_MAILBOX_DISABLED, "ES_MAILBOX_DISABLED",
     "the mailbox device is disabled, or the coprocessor stayed in its initialising state"},
    {ES_RECOVERY, "ES_RECOVERY", "the coprocessor is in its recovery state"},
    {ES_XC_ERROR, "ES_XC_ERROR",
     "the coprocessor reports an error, or an operating mode in which the flow does not run"},
    {ES_POINTER_MISMATCH, "ES_POINTER_MISMATCH",
     "the mailbox circular buffers were not empty at start"},
};

// "OEM_Debug", "bo_oem_debug", "oem-debug" all name the same option.
std::string Normalised(std::string s) {
  // Lowercasing and replacing '_' happen first, so "BO_" is caught by the "bo-" prefix test below.
  for (char& c : s)
    c = c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (s.starts_with("bo-")) s.erase(0, 3);
  return s;
}

// Hexadecimal is tried before names in ParseBootOptions, so a name made only of up to four hex
// digits would be read as a number; none of the table's names is.
bool ParseHex16(std::string s, uint16_t& value) {
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.erase(0, 2);
  if (s.empty() || s.size() > 4) return false;
  uint32_t v = 0;
  for (char c : s) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    // Each digit shifts in four bits, for example "00B0" gives 0, 0, 0xB, then 0xB0. At most four
    // digits keeps v within 16 bits.
    v = v << 4 |
        static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(c))
                                  ? c - '0'
                                  : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
  }
  value = static_cast<uint16_t>(v);
  return true;
}

// Pads to four digits, so 5 gives "0x0005"; a wider value simply gets more digits, and the buffer
// fits eight.
std::string Hex4(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%04X", v);
  return buf;
}

}  // namespace

// The spans view the static tables, so they stay valid for the whole program.
std::span<const BootOptionName> BootOptionNames() {
  return kBootOptions;
}
std::span<const ErrorStateName> ErrorStateNames() {
  return kErrorStates;
}

// Items are ORed together, so repeats are harmless and "0x0001,0x0010" gives 0x0011. An empty
// text, a doubled comma or a trailing comma all produce an empty item and throw.
uint16_t ParseBootOptions(const std::string& text) {
  uint16_t options = 0;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    // When there is no comma, a length of npos takes the rest of the text as the last item.
    const std::string item = text.substr(start, comma == std::string::npos ? comma : comma - start);
    uint16_t value = 0;
    if (item.empty()) {
      throw std::invalid_argument("'" + text + "' has an empty item");
    } else if (ParseHex16(item, value)) {
      options |= value;
    } else {
      const std::string wanted = Normalised(item);
      const auto it = std::find_if(std::begin(kBootOptions), std::end(kBootOptions),
                                   [&](const BootOptionName& o) { return wanted == o.name; });
      if (it == std::end(kBootOptions)) {
        std::string known;
        for (const BootOptionName& o : kBootOptions)
          known += std::string(known.empty() ? "" : ", ") + o.name;
        throw std::invalid_argument("'" + item +
                                    "' is neither a boot option nor a hexadecimal word of 16 bits "
                                    "(options: " +
                                    known + ")");
      }
      options |= it->bit;
    }
    if (comma == std::string::npos) return options;
    start = comma + 1;
  }
}

// The high half is the error state and the low half the continue state; for example, 0x00060001
// gives error state 0x0006 and continue state 0x0001.
std::string DescribeStatus(uint32_t status) {
  const uint16_t error = static_cast<uint16_t>(status >> 16);
  const uint16_t cont = static_cast<uint16_t>(status);
  std::string out = "error state " + Hex4(error);
  const auto it = std::find_if(std::begin(kErrorStates), std::end(kErrorStates),
                               [&](const ErrorStateName& e) { return e.value == error; });
  if (it != std::end(kErrorStates))
    out += std::string(" ") + it->constant + " (" + it->cause + ")";
  else
    out += " (not one the firmware returns)";
  out += ", continue state " + Hex4(cont);
  // The low bits say what the firmware must do; bit 5 hands back BO_PASS_THROUGH.
  const uint16_t what = cont & static_cast<uint16_t>(~CS_PASS_THROUGH);
  if (what == CS_CONTINUE)
    out += " CS_CONTINUE (continue the boot)";
  else if (what == CS_XC_RESET)
    out += " CS_XC_RESET (reset the platform before the boot goes on)";
  else
    out += " (not one the firmware returns)";
  if (cont & CS_PASS_THROUGH) out += " with the pass-through bit";
  return out;
}

}  // namespace tool
