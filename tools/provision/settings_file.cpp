/*
 * Converts the settings file's JSON into the list of provisioning variables and back. A table ties
 * each named setting (section and name) to its module, identifier, encoding kind and limits, and
 * Encode and Decode turn one setting's JSON into bytes and back by kind. EncodeSettings walks xc,
 * then manageability, then raw, checks each variable with the firmware's own checks and with the
 * checks across settings, and requires xc.currentPassword. DecodeSettings goes the other way and
 * names a variable only when make would write it so again, putting everything else in raw, so a
 * decoded block gives settings that make can lay out again.
 */
#include "settings_file.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "kelvar/provision/provisioning_block.h"

namespace provision {

namespace {

using kelvar::PM_MANAGEABILITY;
using kelvar::PM_XC;

// Each kind fixes the variable's byte layout and the JSON value it takes.
enum class Kind {
  kText,           // the characters, no terminator
  kByte,           // a number 0-255 in one byte
  kFlag,           // true/false as one byte 1/0
  kWord,           // a number 0-65535 in two bytes
  kLong,           // a number in four bytes
  kHex,            // bytes written as hexadecimal digits
  kPid,            // 7 characters (check character added) or 8
  kPps,            // 24 characters (check characters added) or 32
  kServerAddress,  // dotted IPv4 or textual IPv6, stored from the last byte
  kIpv4,           // five dotted addresses
  kIpv6,           // interface, feature, interface ID, addresses
  kSolIder,        // three switches in one byte
  kCustomHashes,   // an array: one record per entry
};

// One named setting; lookups scan kFields in order and return the first match, by name or by
// module and identifier.
struct Field {
  const char* section;
  const char* name;
  uint16_t module;
  uint16_t id;
  Kind kind;
  // Kinds with a fixed layout carry 0; for hex, 0 means no limit.
  size_t maxBytes;  // text and hex: the most bytes the firmware accepts
  // Numbers: the values the setting has (0 and 0: any the width holds).
  uint32_t minValue = 0;
  uint32_t maxValue = 0;
};

// With minValue 1 and maxValue 1, manageabilityFeatureSelection takes only 1; dhcpMode takes 1 or
// 2, so 0 is refused by its range before the firmware's check runs.
constexpr Field kFields[] = {
    {"xc", "currentPassword", PM_XC, kelvar::XV_CURRENT_PASSWORD, Kind::kText, 32},
    {"xc", "newPassword", PM_XC, kelvar::XV_NEW_PASSWORD, Kind::kText, 32},
    {"xc", "manageabilityFeatureSelection", PM_XC, kelvar::XV_FEATURE_SELECTION, Kind::kByte, 0, 1,
     1},
    {"xc", "localFirmwareUpdate", PM_XC, kelvar::XV_LOCAL_FW_UPDATE, Kind::kLong, 0, 0, 2},
    {"xc", "powerPackage", PM_XC, kelvar::XV_POWER_PACKAGE, Kind::kHex, 16},
    {"manageability", "pid", PM_MANAGEABILITY, kelvar::MV_PID, Kind::kPid, 0},
    {"manageability", "pps", PM_MANAGEABILITY, kelvar::MV_PPS, Kind::kPps, 0},
    {"manageability", "pkiDnsSuffix", PM_MANAGEABILITY, kelvar::MV_PKI_DNS_SUFFIX, Kind::kText,
     256},
    {"manageability", "configurationServerFqdn", PM_MANAGEABILITY, kelvar::MV_CONFIG_SERVER_FQDN,
     Kind::kText, 256},
    {"manageability", "remoteConfiguration", PM_MANAGEABILITY, kelvar::MV_REMOTE_CONFIGURATION,
     Kind::kFlag, 0},
    {"manageability", "defaultHashEnable", PM_MANAGEABILITY, kelvar::MV_DEFAULT_HASH_ENABLE,
     Kind::kFlag, 0},
    {"manageability", "customHashConfiguration", PM_MANAGEABILITY, kelvar::MV_CUSTOM_HASH_CONFIG,
     Kind::kByte, 0, 0, 2},
    {"manageability", "customHashes", PM_MANAGEABILITY, kelvar::MV_CUSTOM_HASH_ENTRY,
     Kind::kCustomHashes, 0},
    {"manageability", "solIder", PM_MANAGEABILITY, kelvar::MV_SOL_IDER, Kind::kSolIder, 0},
    {"manageability", "hostName", PM_MANAGEABILITY, kelvar::MV_HOST_NAME, Kind::kText, 64},
    {"manageability", "domainName", PM_MANAGEABILITY, kelvar::MV_DOMAIN_NAME, Kind::kText, 256},
    {"manageability", "dhcpMode", PM_MANAGEABILITY, kelvar::MV_DHCP_MODE, Kind::kByte, 0, 1, 2},
    {"manageability", "idleTimeout", PM_MANAGEABILITY, kelvar::MV_IDLE_TIMEOUT, Kind::kWord, 0},
    {"manageability", "provisionMode", PM_MANAGEABILITY, kelvar::MV_PROVISION_MODE, Kind::kWord, 0,
     0, 2},
    {"manageability", "provisioningServerAddress", PM_MANAGEABILITY, kelvar::MV_SERVER_ADDRESS,
     Kind::kServerAddress, 0},
    {"manageability", "provisioningServerPort", PM_MANAGEABILITY, kelvar::MV_SERVER_PORT,
     Kind::kWord, 0},
    {"manageability", "ipv4", PM_MANAGEABILITY, kelvar::MV_IPV4_PARAMETERS, Kind::kIpv4, 0},
    {"manageability", "vlan", PM_MANAGEABILITY, kelvar::MV_VLAN, Kind::kHex, 20},
    {"manageability", "passwordPolicy", PM_MANAGEABILITY, kelvar::MV_PASSWORD_POLICY, Kind::kLong,
     0, 0, 2},
    {"manageability", "ipv6", PM_MANAGEABILITY, kelvar::MV_IPV6_SETTINGS, Kind::kIpv6, 0},
    {"manageability", "sharedFqdn", PM_MANAGEABILITY, kelvar::MV_SHARED_FQDN, Kind::kFlag, 0},
    {"manageability", "dynamicDns", PM_MANAGEABILITY, kelvar::MV_DYNAMIC_DNS, Kind::kFlag, 0},
    {"manageability", "kvm", PM_MANAGEABILITY, kelvar::MV_KVM_STATE, Kind::kFlag, 0},
    {"manageability", "optInUser", PM_MANAGEABILITY, kelvar::MV_OPT_IN_USER, Kind::kByte, 0, 0, 1},
    {"manageability", "optInRemote", PM_MANAGEABILITY, kelvar::MV_OPT_IN_REMOTE, Kind::kFlag, 0},
    {"manageability", "provisioningActivate", PM_MANAGEABILITY, kelvar::MV_PROVISIONING_HALT,
     Kind::kFlag, 0},
    {"manageability", "manualSetup", PM_MANAGEABILITY, kelvar::MV_MANUAL_SETUP, Kind::kFlag, 0},
    {"manageability", "supportChannel", PM_MANAGEABILITY, kelvar::MV_SUPPORT_CHANNEL, Kind::kText,
     61},
    {"manageability", "serviceAccountNumber", PM_MANAGEABILITY, kelvar::MV_ACCOUNT_NUMBER,
     Kind::kText, 33},
    {"manageability", "enrollmentPasscode", PM_MANAGEABILITY, kelvar::MV_ENROLLMENT_PASSCODE,
     Kind::kText, 33},
    {"manageability", "serviceType", PM_MANAGEABILITY, kelvar::MV_SERVICE_TYPE, Kind::kLong, 0},
    {"manageability", "serviceProvider", PM_MANAGEABILITY, kelvar::MV_SERVICE_PROVIDER, Kind::kHex,
     16},
};

// The wired IPv6 layout is 3 header bytes, a 17-byte interface ID and four 46-byte address texts:
// 3 + 17 + 4 × 46 = 204. The wireless layout stops after the interface ID, at 3 + 17 = 20.
constexpr size_t kIpv6Wired = 204;
constexpr size_t kIpv6Wireless = 20;
constexpr size_t kIpv6TextBytes = 46;
constexpr size_t kInterfaceIdBytes = 17;
// The order sets where each text goes: address at byte 20, defaultRouter at 66, preferredDns at
// 112 and alternateDns at 158.
const char* const kIpv6Addresses[] = {"address", "defaultRouter", "preferredDns", "alternateDns"};
// Five addresses of four bytes each, in this order, make the 20 bytes of the IPv4 variable.
const char* const kIpv4Fields[] = {"address", "subnetMask", "gateway", "preferredDns",
                                   "alternateDns"};

// Every refusal is a std::invalid_argument whose message starts with the setting's path, such as
// "manageability.dhcpMode: ...".
[[noreturn]] void Refuse(const std::string& path, const std::string& why) {
  throw std::invalid_argument(path + ": " + why);
}

const Field* FindField(const std::string& section, const std::string& name) {
  for (const Field& f : kFields) {
    if (section == f.section && name == f.name) return &f;
  }
  return nullptr;
}

const Field* FindField(uint16_t module, uint16_t id) {
  for (const Field& f : kFields) {
    if (f.module == module && f.id == id) return &f;
  }
  return nullptr;
}

// Takes only whole numbers that are not negative: an unsigned JSON number, or a signed one checked
// to be at least 0 before it is read as unsigned. Fractions, text and negative numbers all get the
// range message.
uint64_t Number(const Json& value, const std::string& path, uint64_t maximum,
                uint64_t minimum = 0) {
  const std::string range =
      "expected a number from " + std::to_string(minimum) + " to " + std::to_string(maximum);
  if (!value.is_number_unsigned() && !(value.is_number_integer() && value.get<int64_t>() >= 0)) {
    Refuse(path, range);
  }
  uint64_t n = value.get<uint64_t>();
  if (n < minimum || n > maximum) Refuse(path, range);
  return n;
}

// A number setting's values: its own range, or what its width holds.
uint64_t FieldMaximum(const Field& f, uint64_t widthMaximum) {
  // A maxValue of 0 means the setting has no range of its own, so the width's maximum applies;
  // idleTimeout, for example, takes 0 to 65535.
  return f.maxValue != 0 ? f.maxValue : widthMaximum;
}

uint64_t FieldNumber(const Field& f, const Json& value, const std::string& path,
                     uint64_t widthMaximum) {
  return Number(value, path, FieldMaximum(f, widthMaximum), f.minValue);
}

// Applies the same range test as FieldNumber, but for decoding, where a number out of range sends
// the variable to raw instead of refusing it.
bool InRange(const Field& f, uint64_t value, uint64_t widthMaximum) {
  return value >= f.minValue && value <= FieldMaximum(f, widthMaximum);
}

// What the firmware says of a variable's data on its own: "" when it takes
// it, else its message (the "Error applying" form for the apply errors).
std::string FirmwareRefusal(uint16_t module, uint16_t id, const std::vector<uint8_t>& data) {
  const kelvar::VariableView view{module, id, static_cast<uint16_t>(data.size()), data.data()};
  // Variables of any other module, and manageability identifiers the firmware does not apply,
  // count as taken.
  kelvar::VariableVerdict verdict{true, nullptr, 0};
  if (module == PM_XC) {
    verdict = kelvar::CheckXcVariable(view);
  } else if (module == PM_MANAGEABILITY && kelvar::ManageabilityVariableApplied(id)) {
    verdict = kelvar::CheckManageabilityVariable(view);
  }
  if (verdict.valid) return "";
  const std::string text = PlainText(verdict.text);
  return verdict.kind == 0xFF ? "Error applying " + text : text;
}

std::string Text(const Json& value, const std::string& path) {
  if (!value.is_string()) Refuse(path, "expected a text");
  return value.get<std::string>();
}

bool Flag(const Json& value, const std::string& path) {
  if (!value.is_boolean()) Refuse(path, "expected true or false");
  return value.get<bool>();
}

// Writes the lowest byte first, so 0x1234 in two bytes is 34 12; bits above the width are dropped,
// and the range checks made before this call keep them at zero.
std::vector<uint8_t> LittleEndian(uint64_t value, size_t bytes) {
  std::vector<uint8_t> out(bytes);
  for (size_t i = 0; i < bytes; ++i)
    out[i] = static_cast<uint8_t>(value >> (8 * i));
  return out;
}

// Reads at most eight bytes, lowest byte first; an empty vector gives 0.
uint64_t FromLittleEndian(const std::vector<uint8_t>& data) {
  uint64_t value = 0;
  for (size_t i = 0; i < data.size() && i < 8; ++i)
    value |= uint64_t{data[i]} << (8 * i);
  return value;
}

// Spaces, colons and dashes are separators and are dropped, so "0a:ff" and "0A FF" both give the
// bytes 0x0A 0xFF. Any other non-hex character, or an odd number of digits, is refused, and a
// maximum of 0 means no limit.
std::vector<uint8_t> Hex(const Json& value, const std::string& path, size_t maximum) {
  std::string text = Text(value, path);
  std::string digits;
  for (char c : text) {
    if (c == ' ' || c == ':' || c == '-') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) Refuse(path, "expected hexadecimal bytes");
    digits += c;
  }
  if (digits.size() % 2 != 0) Refuse(path, "an odd number of hexadecimal digits");
  std::vector<uint8_t> out;
  for (size_t i = 0; i < digits.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  }
  if (maximum != 0 && out.size() > maximum) {
    Refuse(path, "at most " + std::to_string(maximum) + " bytes");
  }
  return out;
}

// Writes uppercase digit pairs with no separators, the form Hex reads back: bytes 0x0A 0xFF give
// "0AFF".
std::string HexText(const std::vector<uint8_t>& data) {
  std::string out;
  char two[3];
  for (uint8_t b : data) {
    std::snprintf(two, sizeof two, "%02X", b);
    out += two;
  }
  return out;
}

uint32_t DottedIpv4(const std::string& text, const std::string& path) {
  in_addr address{};
  if (inet_pton(AF_INET, text.c_str(), &address) != 1)
    Refuse(path, "expected a dotted IPv4 address");
  return ntohl(address.s_addr);
}

std::string DottedText(uint32_t value) {
  return std::to_string(value >> 24) + "." + std::to_string((value >> 16) & 0xFF) + "." +
         std::to_string((value >> 8) & 0xFF) + "." + std::to_string(value & 0xFF);
}

// Drops dashes and upper-cases the rest, so "ab-cd" becomes "ABCD"; any other character that is
// not a letter or a digit is refused.
std::string Identifier(const std::string& text, const std::string& path) {
  std::string out;
  for (char c : text) {
    if (c == '-') continue;
    if (!std::isalnum(static_cast<unsigned char>(c))) {
      Refuse(path, "only letters, digits and dashes");
    }
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

std::vector<uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

// Writes a text into a fixed area of `out` and refuses any text that would leave no byte free. A
// 17-byte area holds 16 characters, and the untouched zero after them ends the text.
void PutText(std::vector<uint8_t>& out, size_t at, const std::string& text, size_t area,
             const std::string& path) {
  if (text.size() >= area) {
    Refuse(path, "at most " + std::to_string(area - 1) + " characters");
  }
  std::copy(text.begin(), text.end(), out.begin() + static_cast<ptrdiff_t>(at));
}

// Stops at the first zero byte, the end of the area or the end of data, whichever comes first, so
// a full area with no zero is still read.
std::string TextAt(const std::vector<uint8_t>& data, size_t at, size_t area) {
  std::string out;
  for (size_t i = at; i < at + area && i < data.size() && data[i] != 0; ++i) {
    out += static_cast<char>(data[i]);
  }
  return out;
}

// Refuses a value that is not an object, and any key not in `allowed`. Keys may be left out, and
// the callers give each one a default.
void CheckKeys(const Json& object, const std::string& path,
               std::initializer_list<const char*> allowed) {
  if (!object.is_object()) Refuse(path, "expected an object");
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (std::find_if(allowed.begin(), allowed.end(),
                     [&](const char* a) { return it.key() == a; }) == allowed.end()) {
      Refuse(path + "." + it.key(), "unknown field");
    }
  }
}

// Byte 0 is the interface (0 wired, 1 wireless), byte 1 is the enabled flag and byte 2 the
// interface ID type; the interface ID follows, then, on wired only, the four address texts.
// Anything not given stays zero, and the interface defaults to wired.
std::vector<uint8_t> EncodeIpv6(const Json& value, const std::string& path) {
  CheckKeys(value, path,
            {"interface", "enabled", "interfaceIdType", "interfaceId", "address", "defaultRouter",
             "preferredDns", "alternateDns"});
  std::string interface =
      value.contains("interface") ? Text(value["interface"], path + ".interface") : "wired";
  if (interface != "wired" && interface != "wireless") {
    Refuse(path + ".interface", "expected \"wired\" or \"wireless\"");
  }
  bool wired = interface == "wired";
  std::vector<uint8_t> out(wired ? kIpv6Wired : kIpv6Wireless, 0);
  out[0] = wired ? 0 : 1;
  out[1] = value.contains("enabled") && Flag(value["enabled"], path + ".enabled") ? 1 : 0;
  if (value.contains("interfaceIdType")) {
    out[2] = static_cast<uint8_t>(Number(value["interfaceIdType"], path + ".interfaceIdType", 255));
  }
  if (value.contains("interfaceId")) {
    PutText(out, 3, Text(value["interfaceId"], path + ".interfaceId"), kInterfaceIdBytes,
            path + ".interfaceId");
  }
  for (size_t i = 0; i < 4; ++i) {
    if (!value.contains(kIpv6Addresses[i])) continue;
    std::string field = path + "." + kIpv6Addresses[i];
    // A wireless variable is 20 bytes and has no room for addresses, so any address given with it
    // is refused rather than dropped.
    if (!wired) Refuse(field, "the wireless interface carries no addresses");
    PutText(out, 3 + kInterfaceIdBytes + i * kIpv6TextBytes, Text(value[kIpv6Addresses[i]], field),
            kIpv6TextBytes, field);
  }
  return out;
}

std::optional<Json> DecodeIpv6(const std::vector<uint8_t>& data) {
  // Both flag bytes must be 0 or 1, and the length must match the interface byte, so a 20-byte
  // record marked wired is not decoded.
  if ((data.size() != kIpv6Wired && data.size() != kIpv6Wireless) || data[0] > 1 || data[1] > 1) {
    return std::nullopt;
  }
  bool wired = data[0] == 0;
  if (wired != (data.size() == kIpv6Wired)) return std::nullopt;
  Json out = Json::object();
  out["interface"] = wired ? "wired" : "wireless";
  out["enabled"] = data[1] == 1;
  out["interfaceIdType"] = data[2];
  out["interfaceId"] = TextAt(data, 3, kInterfaceIdBytes);
  if (wired) {
    for (size_t i = 0; i < 4; ++i) {
      out[kIpv6Addresses[i]] =
          TextAt(data, 3 + kInterfaceIdBytes + i * kIpv6TextBytes, kIpv6TextBytes);
    }
  }
  return out;
}

// IPv4 is tried first and gives four bytes, lowest first, as DottedIpv4 does. IPv6 gives sixteen
// bytes, so the decoder tells the two apart by length alone.
std::vector<uint8_t> EncodeServerAddress(const std::string& text, const std::string& path) {
  in_addr v4{};
  in6_addr v6{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
    return LittleEndian(ntohl(v4.s_addr), 4);
  }
  if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
    // Stored from the last byte: the firmware writes the text from byte 15 down.
    return std::vector<uint8_t>(std::rbegin(v6.s6_addr), std::rend(v6.s6_addr));
  }
  Refuse(path, "expected an IPv4 or IPv6 address");
}

std::optional<std::string> DecodeServerAddress(const std::vector<uint8_t>& data) {
  // The length decides the family: 4 bytes are IPv4, 16 bytes are IPv6 put back into order, and
  // any other length is not decoded.
  if (data.size() == 4) return DottedText(static_cast<uint32_t>(FromLittleEndian(data)));
  if (data.size() != 16) return std::nullopt;
  in6_addr v6{};
  std::copy(data.rbegin(), data.rend(), v6.s6_addr);
  char text[INET6_ADDRSTRLEN];
  inet_ntop(AF_INET6, &v6, text, sizeof text);
  return std::string(text);
}

// Digest length by algorithm code: 1 is 20 bytes, 2 is 32 and 3 is 48; any other code gives 0.
uint8_t DigestBytes(uint8_t algorithm) {
  return algorithm == 1 ? 20 : algorithm == 2 ? 32 : algorithm == 3 ? 48 : 0;
}

// Returns null for an unknown code, which DecodeCustomHash uses to turn the entry away.
const char* AlgorithmName(uint8_t algorithm) {
  return algorithm == 1 ? "sha1" : algorithm == 2 ? "sha256" : algorithm == 3 ? "sha384" : nullptr;
}

// An entry is the algorithm code, the digest, one byte of name length, then the name. With sha256
// that is 1 + 32 + 1 + name length, so the 80-byte limit leaves 80 - 2 - 32 = 46 name characters.
std::vector<uint8_t> EncodeCustomHash(const Json& value, const std::string& path) {
  CheckKeys(value, path, {"algorithm", "digest", "name"});
  std::string name =
      value.contains("algorithm") ? Text(value["algorithm"], path + ".algorithm") : "";
  uint8_t algorithm = name == "sha1" ? 1 : name == "sha256" ? 2 : name == "sha384" ? 3 : 0;
  if (algorithm == 0) Refuse(path + ".algorithm", "expected \"sha1\", \"sha256\" or \"sha384\"");
  if (!value.contains("digest")) Refuse(path + ".digest", "missing");
  // The 0 sets no length limit here; the digest length is checked against the algorithm just
  // below.
  std::vector<uint8_t> digest = Hex(value["digest"], path + ".digest", 0);
  if (digest.size() != DigestBytes(algorithm)) {
    Refuse(path + ".digest",
           "a " + name + " digest has " + std::to_string(DigestBytes(algorithm)) + " bytes");
  }
  std::string label = value.contains("name") ? Text(value["name"], path + ".name") : "";
  std::vector<uint8_t> out{algorithm};
  out.insert(out.end(), digest.begin(), digest.end());
  out.push_back(static_cast<uint8_t>(label.size()));
  out.insert(out.end(), label.begin(), label.end());
  // A name too long for its one-byte length, or an entry over 80 bytes, is refused, and the
  // message gives the room left for the name.
  if (label.size() > 255 || out.size() > 80) {
    Refuse(path + ".name", "the entry must fit in 80 bytes (at most " +
                               std::to_string(80 - 2 - digest.size()) + " name characters)");
  }
  return out;
}

// The firmware's parser must take the entry, and its parts must add up to the whole length with no
// bytes left over, before the entry is decoded.
std::optional<Json> DecodeCustomHash(const std::vector<uint8_t>& data) {
  kelvar::CustomHashEntry entry;
  if (data.empty() || !AlgorithmName(data[0]) ||
      !kelvar::ParseCustomHashEntry(data.data(), static_cast<uint16_t>(data.size()), entry) ||
      2u + DigestBytes(data[0]) + entry.nameLength != data.size()) {
    return std::nullopt;
  }
  Json out = Json::object();
  out["algorithm"] = AlgorithmName(entry.algorithm);
  out["digest"] = HexText({entry.digest, entry.digest + DigestBytes(entry.algorithm)});
  out["name"] = std::string(entry.name, entry.nameLength);
  return out;
}

// Turns one setting's JSON into the variable's bytes according to its kind, refusing with the
// setting's path; custom hashes are not handled here and give no bytes.
std::vector<uint8_t> Encode(const Field& f, const Json& value, const std::string& path) {
  switch (f.kind) {
    case Kind::kText: {
      std::string text = Text(value, path);
      // The length is counted in bytes of the string, so a text with multibyte characters reaches
      // the limit before its character count does.
      if (text.size() > f.maxBytes) {
        Refuse(path, "at most " + std::to_string(f.maxBytes) + " characters");
      }
      // The firmware ends a text at its first zero byte: the rest would be lost.
      if (text.find('\0') != std::string::npos) Refuse(path, "a text cannot hold a zero byte");
      return Bytes(text);
    }
    case Kind::kByte:
      // Each number kind reads its value within the field's range and stores it little-endian at
      // its width, so a dhcpMode of 2 becomes the single byte 02.
      return LittleEndian(FieldNumber(f, value, path, 0xFF), 1);
    case Kind::kFlag:
      return {static_cast<uint8_t>(Flag(value, path) ? 1 : 0)};
    case Kind::kWord:
      return LittleEndian(FieldNumber(f, value, path, 0xFFFF), 2);
    case Kind::kLong:
      return LittleEndian(FieldNumber(f, value, path, 0xFFFFFFFF), 4);
    case Kind::kHex:
      return Hex(value, path, f.maxBytes);
    case Kind::kPid:
      // The completion errors carry no path, so they are refused again under the setting's path.
      try {
        return Bytes(CompletePid(Text(value, path)));
      } catch (const std::invalid_argument& e) {
        Refuse(path, e.what());
      }
    case Kind::kPps:
      try {
        return Bytes(CompletePps(Text(value, path)));
      } catch (const std::invalid_argument& e) {
        Refuse(path, e.what());
      }
    case Kind::kServerAddress:
      return EncodeServerAddress(Text(value, path), path);
    case Kind::kIpv4: {
      // Addresses left out are stored as 0.0.0.0.
      CheckKeys(value, path, {"address", "subnetMask", "gateway", "preferredDns", "alternateDns"});
      std::vector<uint8_t> out;
      for (const char* name : kIpv4Fields) {
        uint32_t address = 0;
        if (value.contains(name)) {
          address = DottedIpv4(Text(value[name], path + "." + name), path + "." + name);
        }
        std::vector<uint8_t> bytes = LittleEndian(address, 4);
        out.insert(out.end(), bytes.begin(), bytes.end());
      }
      return out;
    }
    case Kind::kIpv6:
      return EncodeIpv6(value, path);
    // Bits 0, 1 and 2 hold sol, ider and authentication, so sol and authentication set to true
    // give 5.
    case Kind::kSolIder: {
      CheckKeys(value, path, {"sol", "ider", "authentication"});
      uint8_t bits = 0;
      if (value.contains("sol") && Flag(value["sol"], path + ".sol")) bits |= 1;
      if (value.contains("ider") && Flag(value["ider"], path + ".ider")) bits |= 2;
      if (value.contains("authentication") &&
          Flag(value["authentication"], path + ".authentication")) {
        bits |= 4;
      }
      return {bits};
    }
    case Kind::kCustomHashes:
      break;  // several records: handled by the caller
  }
  return {};
}

// Reverses Encode, but instead of refusing, it returns nothing when the bytes do not fit the kind,
// so the caller can keep them in raw.
std::optional<Json> Decode(const Field& f, const std::vector<uint8_t>& data) {
  switch (f.kind) {
    case Kind::kText:
      // A text with a zero byte could not be written back by Encode, so it stays raw.
      if (data.size() > f.maxBytes || std::find(data.begin(), data.end(), 0) != data.end())
        return std::nullopt;
      return Json(std::string(data.begin(), data.end()));
    case Kind::kByte:
      if (data.size() != 1 || !InRange(f, data[0], 0xFF)) return std::nullopt;
      return Json(data[0]);
    case Kind::kFlag:
      // Only 0 and 1 count as flags; any other byte leaves the variable raw.
      if (data.size() != 1 || data[0] > 1) return std::nullopt;
      return Json(data[0] == 1);
    case Kind::kWord:
      if (data.size() != 2 || !InRange(f, FromLittleEndian(data), 0xFFFF)) return std::nullopt;
      return Json(FromLittleEndian(data));
    case Kind::kLong:
      if (data.size() != 4 || !InRange(f, FromLittleEndian(data), 0xFFFFFFFF)) return std::nullopt;
      return Json(FromLittleEndian(data));
    case Kind::kHex:
      if (data.size() > f.maxBytes) return std::nullopt;
      return Json(HexText(data));
    case Kind::kPid:
    // Only data already in full form with the right check characters is named: completing it must
    // give it back unchanged, so lowercase or dashed data stays raw.
    case Kind::kPps: {
      std::string text(data.begin(), data.end());
      try {
        std::string complete = f.kind == Kind::kPid ? CompletePid(text) : CompletePps(text);
        if (complete != text) return std::nullopt;
      } catch (const std::invalid_argument&) {
        return std::nullopt;
      }
      // Written back without the check characters, as the settings give them.
      std::string bare;
      // Every group-th character is a check character. For an 8-character PID the one at index 7
      // goes, leaving 7; for a 32-character PPS those at 3, 7, ..., 31 go, leaving 24.
      size_t group = f.kind == Kind::kPid ? 8 : 4;
      for (size_t i = 0; i < text.size(); ++i) {
        if (i % group != group - 1) bare += text[i];
      }
      return Json(bare);
    }
    case Kind::kServerAddress: {
      std::optional<std::string> text = DecodeServerAddress(data);
      if (!text) return std::nullopt;
      return Json(*text);
    }
    case Kind::kIpv4: {
      if (data.size() != 20) return std::nullopt;
      Json out = Json::object();
      for (size_t i = 0; i < 5; ++i) {
        std::vector<uint8_t> four(data.begin() + i * 4, data.begin() + i * 4 + 4);
        out[kIpv4Fields[i]] = DottedText(static_cast<uint32_t>(FromLittleEndian(four)));
      }
      return out;
    }
    case Kind::kIpv6:
      return DecodeIpv6(data);
    case Kind::kSolIder:
      // Only the three switch bits may be set; values above 7 stay raw.
      if (data.size() != 1 || data[0] > 7) return std::nullopt;
      return Json{{"sol", (data[0] & 1) != 0},
                  {"ider", (data[0] & 2) != 0},
                  {"authentication", (data[0] & 4) != 0}};
    case Kind::kCustomHashes:
      return DecodeCustomHash(data);
  }
  return std::nullopt;
}

// Splits the identifier into spans of group - 1 characters, each followed by a check character.
// Given `bare` characters it adds the check characters; given the full count it verifies each one;
// any other count is refused. For the PPS, 24 characters in spans of 3 become 32.
std::string CompleteIdentifier(const std::string& text, size_t bare, size_t group) {
  std::string id = Identifier(text, "");
  // For a PID this is 7 / 7 × 8 = 8; for a PPS it is 24 / 3 × 4 = 32.
  size_t full = bare / (group - 1) * group;
  if (id.size() == bare) {
    std::string out;
    for (size_t i = 0; i < id.size(); i += group - 1) {
      std::string span = id.substr(i, group - 1);
      out += span;
      out += kelvar::ProvisioningCheckCharacter(span.data(), static_cast<uint32_t>(span.size()));
    }
    return out;
  }
  if (id.size() == full) {
    for (size_t i = 0; i < full; i += group) {
      if (kelvar::ProvisioningCheckCharacter(id.data() + i, static_cast<uint32_t>(group - 1)) !=
          id[i + group - 1]) {
        // The message counts check characters from 1.
        throw std::invalid_argument("check character " + std::to_string(i / group + 1) +
                                    " is wrong (give " + std::to_string(bare) +
                                    " characters to have them added)");
      }
    }
    return id;
  }
  throw std::invalid_argument("expected " + std::to_string(bare) + " characters (or " +
                              std::to_string(full) + " with check characters), got " +
                              std::to_string(id.size()));
}

}  // namespace

// A PID of 7 characters gets one check character; a PID of 8 must end with the right one.
std::string CompletePid(const std::string& text) {
  return CompleteIdentifier(text, 7, 8);
}

// A PPS of 24 characters gets a check character after each 3; a PPS of 32 must have all 8 right.
std::string CompletePps(const std::string& text) {
  return CompleteIdentifier(text, 24, 4);
}

// Returns "section.name", such as "manageability.dhcpMode", or an empty string for a variable no
// setting names.
std::string VariableName(uint16_t module, uint16_t id) {
  const Field* f = FindField(module, id);
  return f ? std::string(f->section) + "." + f->name : "";
}

namespace {

// Appends a named variable once the firmware's own check takes its data.
void AddChecked(std::vector<Variable>& out, Variable v, const std::string& path) {
  // XC variables and applied manageability variables go through the firmware's check; raw entries
  // never reach this function.
  std::string refusal = FirmwareRefusal(v.module, v.id, v.data);
  if (!refusal.empty()) Refuse(path, "the firmware refuses it: " + refusal);
  out.push_back(std::move(v));
}

// What the firmware checks across named settings: the FQDN joined from the
// host and domain names fits its field, and the VLAN, sent at once with the
// DHCP mode given before it, has one (DHCP mode 0 is refused).
struct AcrossSettings {
  // Set by the first DHCP mode seen and never cleared.
  bool dhcpModeGiven = false;
  // Data lengths of the host and domain names seen so far; each stays unset until given.
  std::optional<size_t> hostName, domainName;

  // Called only for manageability settings, in the order they are met, since it compares
  // identifiers without their module.
  void Check(const Field& f, const Variable& v, const std::string& path) {
    if (f.id == kelvar::MV_DHCP_MODE) dhcpModeGiven = true;
    if (f.id == kelvar::MV_VLAN && !dhcpModeGiven) {
      Refuse(path,
             "needs manageability.dhcpMode before it: the firmware sends the VLAN at once, with "
             "the DHCP mode given so far");
    }
    if (f.id != kelvar::MV_HOST_NAME && f.id != kelvar::MV_DOMAIN_NAME) return;
    (f.id == kelvar::MV_HOST_NAME ? hostName : domainName) = v.data.size();
    // The joined length, used only in the message: a 10-character host name and a 20-character
    // domain give 10 + 1 + 20 = 31, and with no domain it is the host name alone.
    const size_t joined = hostName.value_or(0) + (domainName ? 1 + *domainName : 0);
    if (!kelvar::FqdnJoinFits(static_cast<uint16_t>(hostName.value_or(0)), domainName.has_value(),
                              static_cast<uint16_t>(domainName.value_or(0)))) {
      Refuse(path, "host name, dot and domain name make " + std::to_string(joined) +
                       " characters; the FQDN field holds " +
                       std::to_string(kelvar::kProvisioningLongText));
    }
  }
};

// Whether `make` would take the variable after the named ones so far (the
// checks across settings); the tracker moves on only when it would.
bool Acceptable(AcrossSettings& across, const Field& f, const Variable& v) {
  // XC variables take no part in the checks across settings.
  if (f.module != PM_MANAGEABILITY) return true;
  // The check runs on a copy, so a variable it turns away leaves the tracker as it was for the
  // variables after it.
  AcrossSettings trial = across;
  try {
    trial.Check(f, v, "");
  } catch (const std::invalid_argument&) {
    return false;
  }
  across = trial;
  return true;
}

}  // namespace

std::vector<Variable> EncodeSettings(const Json& settings) {
  // Only these three top-level keys are taken; any other is refused.
  CheckKeys(settings, "settings", {"xc", "manageability", "raw"});
  std::vector<Variable> out;
  AcrossSettings across;
  // XC settings come first, then manageability, whatever their order in the file; within a
  // section, variables follow the object's iteration order.
  for (const char* section : {"xc", "manageability"}) {
    if (!settings.contains(section)) continue;
    const Json& object = settings[section];
    if (!object.is_object()) Refuse(section, "expected an object");
    for (auto it = object.begin(); it != object.end(); ++it) {
      std::string path = std::string(section) + "." + it.key();
      const Field* f = FindField(section, it.key());
      if (!f) Refuse(path, "unknown setting");
      if (f->kind == Kind::kCustomHashes) {
        if (!it.value().is_array()) Refuse(path, "expected an array of hash entries");
        if (it.value().size() > kelvar::kCustomHashesMax) {
          Refuse(path, "at most 3 custom hashes");
        }
        // Each entry becomes its own variable with the same module and identifier; the firmware
        // checks them one by one, but they take no part in the checks across settings.
        for (size_t i = 0; i < it.value().size(); ++i) {
          std::string entry = path + "[" + std::to_string(i) + "]";
          AddChecked(out, {f->module, f->id, EncodeCustomHash(it.value()[i], entry)}, entry);
        }
        continue;
      }
      Variable v{f->module, f->id, Encode(*f, it.value(), path)};
      // The checks across settings run before the firmware's own check, so a VLAN given before the
      // DHCP mode is refused with that message first.
      if (f->module == PM_MANAGEABILITY) across.Check(*f, v, path);
      AddChecked(out, std::move(v), path);
    }
  }
  if (settings.contains("raw")) {
    const Json& raw = settings["raw"];
    if (!raw.is_array()) Refuse("raw", "expected an array");
    for (size_t i = 0; i < raw.size(); ++i) {
      std::string path = "raw[" + std::to_string(i) + "]";
      // When left out, module and id default to 0 and data to no bytes.
      CheckKeys(raw[i], path, {"module", "id", "data"});
      uint16_t module =
          static_cast<uint16_t>(Number(raw[i].value("module", Json(0)), path + ".module", 0xFFFF));
      uint16_t id =
          static_cast<uint16_t>(Number(raw[i].value("id", Json(0)), path + ".id", 0xFFFF));
      // An all-zero record header would end the variable list, so this pair is refused.
      if (module == 0 && id == 0) Refuse(path, "module 0, identifier 0 is the end record");
      std::vector<uint8_t> data =
          raw[i].contains("data") ? Hex(raw[i]["data"], path + ".data", 0) : std::vector<uint8_t>{};
      // raw entries are written as given, without the firmware's check or the checks across
      // settings.
      out.push_back({module, id, data});
    }
  }
  // The search covers everything written, raw entries included, so a current password given in raw
  // also counts.
  const bool passwordGiven = std::any_of(out.begin(), out.end(), [](const Variable& v) {
    return v.module == PM_XC && v.id == kelvar::XV_CURRENT_PASSWORD;
  });
  if (!passwordGiven) {
    Refuse("xc.currentPassword",
           "missing: the firmware logs in with it and refuses a block without it");
  }
  return out;
}

Json DecodeSettings(const std::vector<Variable>& variables) {
  Json out = Json::object();
  Json raw = Json::array();
  AcrossSettings across;
  // Variables are taken in block order, so when a setting appears twice only the first is named
  // and later ones go to raw.
  for (const Variable& v : variables) {
    const Field* f = FindField(v.module, v.id);
    // Named only when `make` would write it so again; the rest goes to "raw".
    std::optional<Json> value =
        f && FirmwareRefusal(v.module, v.id, v.data).empty() ? Decode(*f, v.data) : std::nullopt;
    bool placed = false;
    if (value) {
      Json& section = out[f->section];
      // Custom hash entries are gathered, in order, into one array; the duplicate test and the
      // checks across settings skip them.
      if (f->kind == Kind::kCustomHashes) {
        Json& list = section[f->name];
        if (list.is_null()) list = Json::array();
        list.push_back(*value);
        placed = true;
      } else if (!section.contains(f->name) && Acceptable(across, *f, v)) {
        section[f->name] = *value;
        placed = true;
      }
    }
    if (!placed) raw.push_back({{"module", v.module}, {"id", v.id}, {"data", HexText(v.data)}});
  }
  // raw appears only when something was left for it, so a block holding only named settings
  // decodes with no raw key.
  if (!raw.empty()) out["raw"] = raw;
  return out;
}

// The firmware's console text without its colour mark-up and line feeds.
std::string PlainText(const char* text) {
  std::string out;
  for (size_t i = 0; text[i] != '\0'; ++i) {
    // A "#C" and the two characters after it are dropped: i moves past three of them and the
    // loop's increment past the fourth. Each character is tested before the next is read, so the
    // terminator is never passed.
    if (text[i] == '#' && text[i + 1] == 'C' && text[i + 2] != '\0' && text[i + 3] != '\0') {
      i += 3;
      continue;
    }
    if (text[i] == '\n') {
      // A line feed becomes one space, never doubled and never at the start.
      if (!out.empty() && out.back() != ' ') out += ' ';
      continue;
    }
    out += text[i];
  }
  // Trailing spaces, such as one left by a final line feed, are removed.
  while (!out.empty() && out.back() == ' ')
    out.pop_back();
  return out;
}

}  // namespace provision
