/*
 * Builds the JSON state kept between runs of the simulated platform from the coprocessor and the
 * application state, and writes it to disk. KeptState assembles a "kernel" section (firmware
 * rules, password hash, unconfiguration state, power package), an "application" section from one
 * helper per area (network, provisioning, redirection, inventory, assistance) and, when given, a
 * "bios" section. Bytes are written as spaced uppercase hex, IPv4 addresses as dotted text and
 * rule ids as "0x" text. ReturnToFactorySettings resets the application fields it lists to a fresh
 * AppState's values. WriteStateFile replaces the file through a temporary, so a reader sees either
 * the old or the new content whole.
 */
#include "sim/xcelon/kept_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace sim::xcelon {
namespace {

using nlohmann::ordered_json;

// Uppercase and space separated, so {0x0A, 0xFF} gives "0A FF" and no bytes give "". The
// four-character buffer holds " FF" and its NUL.
std::string Hex(const uint8_t* bytes, size_t size) {
  std::string text;
  char two[4];
  for (size_t i = 0; i < size; ++i) {
    std::snprintf(two, sizeof two, i == 0 ? "%02X" : " %02X", bytes[i]);
    text += two;
  }
  return text;
}
template <typename C>
std::string Hex(const C& bytes) {
  return Hex(bytes.data(), bytes.size());
}

std::string Ipv4(uint32_t v) {
  char text[20];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", v >> 24, (v >> 16) & 0xFF, (v >> 8) & 0xFF,
                v & 0xFF);
  return text;
}

// Unpadded uppercase hex with a "0x" prefix, so 0x30001 gives "0x30001". The rule keys of the
// kernel section use this form.
std::string Number(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", v);
  return text;
}

// Little-endian; bytes past the end of the record read as zero, so a short record never reads out
// of bounds here.
uint32_t Le32(const AppBytes& b, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4 && at + i < b.size(); ++i)
    v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
  return v;
}

// A text field of the record: up to its first NUL.
std::string Text(const AppBytes& b, size_t at, size_t size) {
  // Stops at whichever comes first: `size` bytes, the end of the buffer, or a NUL.
  std::string t;
  for (size_t i = at; i < at + size && i < b.size() && b[i] != 0; ++i)
    t += static_cast<char>(b[i]);
  return t;
}

// Each live rule is saved under its "0x" id with its size, hex bytes, attribute and writable flag.
// A rule that the scenario defines but the coprocessor no longer holds is written as null.
ordered_json Kernel(const Xcelon& xc) {
  ordered_json rules = ordered_json::object();
  for (const auto& [id, rule] : xc.Rules()) {
    ordered_json r;
    r["size"] = rule.data.size();
    r["bytes"] = Hex(rule.data);
    r["attribute"] = rule.attribute;
    r["writable"] = rule.writable;
    rules[Number(id)] = r;
  }
  // Removed rules stay removed.
  for (const auto& [id, rule] : xc.GetScenario().rules)
    if (!rules.contains(Number(id))) rules[Number(id)] = nullptr;
  ordered_json k;
  k["rules"] = rules;
  k["password"] = {{"hash", xc.StoredPassword().Text()}};
  // A finished unconfiguration is seen by the next boot; the reset that boot
  // asks for clears it.
  // One still running when the platform went down finishes meanwhile.
  uint8_t state = xc.UnconfigureState();
  // For example, a boot that started at 3 and still reads 3 is saved as 0. One that started at 0
  // and finished at 3 is saved as 3, for the next boot to see.
  if (xc.StartUnconfigureState() == state && (state == 2 || state == 3)) state = 0;
  if (state == 1) state = xc.GetScenario().unconfigureFinalState;
  k["unconfigure"] = {{"state", state}};
  k["activePowerPackage"] = xc.ActivePowerPackage();
  return k;
}

ordered_json Network(const AppState& s) {
  ordered_json n;
  // Only dhcpMode 2 is saved as true; every other mode is saved as false.
  n["dhcp"] = s.dhcpMode == 2;
  n["address"] = Ipv4(s.address);
  n["subnetMask"] = Ipv4(s.subnetMask);
  n["gateway"] = Ipv4(s.gateway);
  n["preferredDns"] = Ipv4(s.preferredDns);
  n["alternateDns"] = Ipv4(s.alternateDns);
  n["domainName"] = s.domainName;
  n["vlan"] = {{"enabled", s.vlanEnabled}, {"tag", s.vlanTag}};
  ordered_json v6;
  const char* names[] = {"wired", "wireless"};
  for (int i = 0; i < 2; ++i) {
    const Ipv6Interface& x = s.ipv6[i];
    v6[names[i]] = {{"enabled", x.enabled},
                    {"interfaceIdType", x.interfaceIdType},
                    {"interfaceId", x.interfaceId},
                    {"address", x.address},
                    {"defaultRouter", x.defaultRouter},
                    {"preferredDns", x.preferredDns},
                    {"alternateDns", x.alternateDns}};
  }
  n["ipv6"] = v6;
  n["names"] = {
      {"shared", s.sharedFqdn}, {"dynamicDns", s.dynamicDns}, {"updateInterval", s.updateInterval},
      {"ttl", s.dnsTtl},        {"hostName", s.hostName},     {"domainName", s.fqdnDomain}};
  n["proxy"] = s.proxy;
  return n;
}

// Fixed offsets of the provisioning record: byte 0, six little-endian words, a 64-byte hash at 13,
// a 48-byte serial at 77, a 45-byte address text at 137, seven 16-bit date fields from 183, and a
// 16-bit length at 197 for the fqdn that starts at 199. Direct indexing reaches byte 198, which is
// why the caller requires 199 bytes. Le32 and Text stop at the end on their own, so an fqdn
// shorter than its length field claims is simply cut.
ordered_json Record(const AppBytes& r) {
  ordered_json j;
  j["tlsMode"] = r[0];
  const std::pair<const char*, size_t> words[] = {{"secureDns", 1},     {"hostInitiated", 5},
                                                  {"hashAlgorithm", 9}, {"additionalSerial", 125},
                                                  {"isDefault", 129},   {"timeValid", 133}};
  for (auto [key, at] : words)
    j[key] = Le32(r, at);
  j["hash"] = Hex(r.data() + 13, 64);
  j["serial"] = Hex(r.data() + 77, 48);
  j["address"] = Text(r, 137, 45);
  ordered_json date = ordered_json::array();
  for (size_t k = 0; k < 7; ++k)
    date.push_back(r[183 + 2 * k] | r[184 + 2 * k] << 8);
  j["date"] = date;
  const size_t fqdnLength = r[197] | r[198] << 8;
  j["fqdn"] = Text(r, 199, fqdnLength);
  return j;
}

ordered_json Provisioning(const AppState& s) {
  ordered_json p;
  p["state"] = s.provisionState;
  p["tlsMode"] = s.tlsMode;
  p["server"] = {{"port", s.serverPort}, {"address", s.serverAddress}, {"fqdn", s.serverFqdn}};
  p["configServerFqdn"] = s.configServerFqdn;
  p["pkiDnsSuffix"] = s.pkiDnsSuffix;
  p["remoteConfiguration"] = s.remoteConfiguration;
  p["pid"] = Hex(s.pid);
  p["pps"] = Hex(s.pps);
  // A missing record, or one too short for the fixed offsets, is saved as null instead.
  if (s.provisioningRecord && s.provisioningRecord->size() >= 199)
    p["record"] = Record(*s.provisioningRecord);
  else
    p["record"] = nullptr;
  p["hardwareButton"] = s.hardwareButton;
  p["functionalityLevel"] = s.functionalityLevel;
  p["uuid"] = Hex(s.uuid);
  ordered_json hashes = ordered_json::array();
  for (const CertificateHash& h : s.hashes)
    hashes.push_back({{"name", h.name},
                      {"algorithm", h.algorithm},
                      {"digest", Hex(h.digest)},
                      {"default", h.isDefault},
                      {"active", h.active}});
  p["hashes"] = hashes;
  return p;
}

ordered_json Redirection(const AppState& s) {
  ordered_json r;
  r["sol"] = s.sol;
  r["ider"] = s.ider;
  r["authentication"] = s.solIderAuthentication;
  r["kvm"] = s.kvm;
  r["optIn"] = s.optIn;
  r["optInRemote"] = s.optInRemote;
  r["legacyRedirection"] = s.legacyRedirection;
  r["passwordPolicy"] = s.passwordPolicy;
  r["idleTimeout"] = s.idleTimeout;
  return r;
}

ordered_json Inventory(const AppState& s) {
  ordered_json fingerprints = ordered_json::object(), tables = ordered_json::object();
  // Keys are decimal type numbers; fingerprint values are "0x" text and tables are hex bytes.
  for (const auto& [type, value] : s.fingerprints)
    fingerprints[std::to_string(type)] = Number(value);
  for (const auto& [type, bytes] : s.tables)
    tables[std::to_string(type)] = Hex(bytes);
  return {{"fingerprints", fingerprints}, {"tables", tables}};
}

ordered_json Assistance(const AppState& s) {
  ordered_json a;
  a["registered"] = s.enrolled;
  // Of the connection data, only valueA is kept, and only as a flag (non-zero: the directory can
  // be browsed).
  a["directory"] = s.connectionData.valueA != 0;
  ordered_json providers = ordered_json::array();
  for (const AssistProvider& p : s.providers)
    providers.push_back({{"id", Hex(p.id)},
                         {"name", p.name},
                         {"phone", p.phone},
                         {"third", p.third},
                         {"passcode", p.passcode},
                         {"otherPasscode", p.otherPasscode},
                         {"listed", p.listed},
                         {"own", p.own},
                         {"flags", p.flags},
                         {"contact", p.contact},
                         {"serviceTypeMismatch", p.serviceTypeMismatch}});
  a["providers"] = providers;
  a["currentEnvironment"] = s.currentEnvironment;
  return a;
}

}  // namespace

// Each fingerprint value is copied little-endian into bytes 4-7 of rule 0x30000 plus its type. For
// example, type 2 with value 0x11223344 makes rule "0x30002" read 44 33 22 11 at bytes 4-7. Rules
// shorter than 8 bytes are left as they are.
ordered_json KeptState(const Xcelon& xc, const AppState& app,
                       const std::optional<std::vector<uint8_t>>& syncData) {
  // The kernel holds its own copy of each inventory fingerprint the
  // application keeps (firmware rules 0x30001-0x30004, bytes 4-7), so the
  // next boot's check-only pass sees what the last update stored.
  ordered_json kernel = Kernel(xc);
  for (const auto& [type, value] : app.fingerprints) {
    const std::string id = Number(0x30000 + type);
    // A null entry marks a rule that is missing from xc.Rules(). Skipping absent and null entries
    // is what keeps the find below from returning end before it is dereferenced.
    if (!kernel["rules"].contains(id) || kernel["rules"][id].is_null()) continue;
    auto it = xc.Rules().find(0x30000 + type);
    std::vector<uint8_t> bytes = it->second.data;
    if (bytes.size() < 8) continue;
    for (int b = 0; b < 4; ++b)
      bytes[4 + b] = static_cast<uint8_t>(value >> (8 * b));
    kernel["rules"][id]["bytes"] = Hex(bytes);
  }
  ordered_json state;
  state["kernel"] = kernel;
  state["application"] = {{"network", Network(app)},
                          {"provisioning", Provisioning(app)},
                          {"redirection", Redirection(app)},
                          {"inventory", Inventory(app)},
                          {"assistance", Assistance(app)}};
  // The "bios" section is written only when sync data is given.
  if (syncData) state["bios"] = {{"syncData", Hex(*syncData)}};
  return state;
}

// Copies each listed field from a default-constructed AppState and empties the tables and
// fingerprints. Fields that are not listed, such as the assistance ones, keep their values, so a
// new AppState field is reset only once a line is added here.
void ReturnToFactorySettings(AppState& s) {
  const AppState factory;
  s.dhcpMode = factory.dhcpMode;
  s.address = factory.address;
  s.subnetMask = factory.subnetMask;
  s.gateway = factory.gateway;
  s.preferredDns = factory.preferredDns;
  s.alternateDns = factory.alternateDns;
  s.domainName = factory.domainName;
  s.vlanEnabled = factory.vlanEnabled;
  s.vlanTag = factory.vlanTag;
  s.ipv6 = factory.ipv6;
  s.sharedFqdn = factory.sharedFqdn;
  s.dynamicDns = factory.dynamicDns;
  s.updateInterval = factory.updateInterval;
  s.dnsTtl = factory.dnsTtl;
  s.hostName = factory.hostName;
  s.fqdnDomain = factory.fqdnDomain;
  s.proxy = factory.proxy;
  s.provisionState = factory.provisionState;
  s.tlsMode = factory.tlsMode;
  s.serverPort = factory.serverPort;
  s.serverAddress = factory.serverAddress;
  s.serverFqdn = factory.serverFqdn;
  s.configServerFqdn = factory.configServerFqdn;
  s.pkiDnsSuffix = factory.pkiDnsSuffix;
  s.remoteConfiguration = factory.remoteConfiguration;
  s.pid = factory.pid;
  s.pps = factory.pps;
  s.provisioningRecord = factory.provisioningRecord;
  s.hashes = factory.hashes;
  s.nextHandle = factory.nextHandle;
  s.sol = factory.sol;
  s.ider = factory.ider;
  s.solIderAuthentication = factory.solIderAuthentication;
  s.kvm = factory.kvm;
  s.optIn = factory.optIn;
  s.optInRemote = factory.optInRemote;
  s.legacyRedirection = factory.legacyRedirection;
  s.passwordPolicy = factory.passwordPolicy;
  s.idleTimeout = factory.idleTimeout;
  s.tables.clear();
  s.fingerprints.clear();
}

// Writes a unique temporary beside `path` (mkstemp creates it with mode 0600), widens it to 0644,
// fsyncs it, then renames it over `path`. On any failure the temporary is unlinked, and the
// exception names the first error met.
void WriteStateFile(const std::string& path, const ordered_json& state) {
  const std::string text = state.dump(2) + "\n";
  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0)
    throw std::runtime_error(path + ": cannot write the state file: " + std::strerror(errno));
  const char* at = text.data();
  size_t left = text.size();
  bool ok = true;
  while (ok && left > 0) {
    const ssize_t n = write(fd, at, left);
    // An interrupted write is retried. A write of zero bytes ends the loop as a failure.
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) {
      at += n;
      left -= static_cast<size_t>(n);
    }
  }
  // The write's errno is captured before fchmod or fsync can overwrite it; error2 keeps it, or
  // else takes the errno of whichever of those two calls failed.
  const int error = ok ? 0 : errno;
  ok = ok && fchmod(fd, 0644) == 0 && fsync(fd) == 0;
  const int error2 = ok ? 0 : (error ? error : errno);
  close(fd);
  if (!ok || rename(temporary.c_str(), path.c_str()) != 0) {
    // The reported error comes from write, fchmod or fsync when one of them failed, and otherwise
    // from rename.
    const int why = !ok ? error2 : errno;
    unlink(temporary.c_str());
    throw std::runtime_error(path + ": cannot write the state file: " + std::strerror(why));
  }
}

}  // namespace sim::xcelon
