// The "application" section of a scenario: the settings store of the
// simulated manageability application (see docs/scenarios.md).
#include <cctype>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "sim/xcelon/app_management.h"
#include "sim/xcelon/assist_service.h"
#include "sim/xcelon/json_fields.h"

namespace sim::xcelon {
namespace {

using nlohmann::json;

// The single reader that every helper below forwards to, so the whole section reports errors one
// way.
const FieldReader kFields("application.");

// Marked noreturn, so callers such as Array can go on as if the check had passed.
[[noreturn]] void Fail(const std::string& where, const std::string& why) {
  kFields.Fail(where, why);
}
void Keys(const json& j, const std::string& where, const std::set<std::string>& allowed) {
  kFields.Keys(j, where, allowed);
}
// The default maximum keeps values within uint32_t fields; narrower fields pass a smaller maximum.
uint64_t Number(const json& j, const std::string& where, uint64_t max = 0xFFFFFFFFu) {
  return kFields.Number(j, where, max);
}

template <typename T>
void Get(const json& obj, const char* key, const std::string& where, T& out,
         uint64_t max = 0xFFFFFFFFu) {
  // Leaves out untouched when the key is absent, so values from the base state survive; otherwise
  // the range-checked number is cast to T.
  if (obj.contains(key)) out = static_cast<T>(Number(obj[key], where + "." + key, max));
}
void GetBool(const json& obj, const char* key, const std::string& where, bool& out) {
  kFields.GetBool(obj, key, where, out);
}
// A flag that travels as a number: true/false or 0/1.
void GetFlag(const json& obj, const char* key, const std::string& where, uint32_t& out) {
  // Booleans become 1 or 0; numbers pass through unchanged, so 2 stays 2.
  if (!obj.contains(key)) return;
  if (obj[key].is_boolean())
    out = obj[key].get<bool>() ? 1 : 0;
  else
    out = static_cast<uint32_t>(Number(obj[key], where + "." + key));
}
void GetText(const json& obj, const char* key, const std::string& where, std::string& out,
             size_t maxLength = 256) {
  kFields.GetText(obj, key, where, out, maxLength);
}
AppBytes Hex(const json& j, const std::string& where, size_t maxBytes) {
  return kFields.HexBytes(j, where, maxBytes);
}
std::array<uint8_t, 16> Id(const json& j, const std::string& where) {
  // Bytes past the end of Hex's result stay zero in the 16-byte id.
  const AppBytes b = Hex(j, where, 16);
  std::array<uint8_t, 16> id{};
  std::copy(b.begin(), b.end(), id.begin());
  return id;
}
// An IPv4 address as "a.b.c.d" (or a number): a is the most significant byte.
uint32_t Ipv4(const json& j, const std::string& where) {
  // Non-strings, and strings with no dot, are read by Number instead.
  if (!j.is_string() || j.get<std::string>().find('.') == std::string::npos)
    return static_cast<uint32_t>(Number(j, where));
  const std::string s = j.get<std::string>();
  uint32_t v = 0;
  int parts = 0;
  size_t at = 0;
  while (at <= s.size()) {
    size_t dot = s.find('.', at);
    if (dot == std::string::npos) dot = s.size();
    const std::string part = s.substr(at, dot - at);
    // The checks short-circuit, so stoul only sees one to three digits and cannot throw.
    if (part.empty() || part.size() > 3 ||
        part.find_first_not_of("0123456789") != std::string::npos || std::stoul(part) > 255)
      Fail(where, "\"" + s + "\" is not a dotted IPv4 address");
    v = v << 8 | static_cast<uint32_t>(std::stoul(part));
    ++parts;
    at = dot + 1;
  }
  // Fewer or more than four parts fail, for example "1.2.3".
  if (parts != 4) Fail(where, "\"" + s + "\" is not a dotted IPv4 address");
  return v;
}
void GetIpv4(const json& obj, const char* key, const std::string& where, uint32_t& out) {
  if (obj.contains(key)) out = Ipv4(obj[key], where + "." + key);
}
const json& Array(const json& j, const std::string& where) {
  if (!j.is_array()) Fail(where, "must be a list");
  return j;
}

// A bare number sets only the status and keeps the default of every other field.
StatusOverride Override(const json& j, const std::string& where) {
  StatusOverride o;
  if (!j.is_object()) {
    o.status = static_cast<uint32_t>(Number(j, where));
    return o;
  }
  Keys(j, where, {"status", "skip", "times", "withData", "replyLength", "replyCommand"});
  Get(j, "status", where, o.status);
  Get(j, "skip", where, o.skip);
  Get(j, "times", where, o.times);
  GetBool(j, "withData", where, o.withData);
  Get(j, "replyLength", where, o.replyLength, 8180);
  Get(j, "replyCommand", where, o.replyCommand);
  return o;
}

// Every key is optional; an absent key leaves the base state's value.
void Network(const json& j, AppState& s) {
  const std::string w = "network";
  Keys(j, w,
       {"dhcp", "address", "subnetMask", "gateway", "preferredDns", "alternateDns", "domainName",
        "vlan", "vlanHidden", "ipv6", "names", "proxy"});
  if (j.contains("dhcp")) {
    bool dhcp = true;
    GetBool(j, "dhcp", w, dhcp);
    // true stores 2 and false stores 1; dhcpMode changes only when the key is given.
    s.dhcpMode = dhcp ? 2 : 1;
  }
  GetIpv4(j, "address", w, s.address);
  GetIpv4(j, "subnetMask", w, s.subnetMask);
  GetIpv4(j, "gateway", w, s.gateway);
  GetIpv4(j, "preferredDns", w, s.preferredDns);
  GetIpv4(j, "alternateDns", w, s.alternateDns);
  GetText(j, "domainName", w, s.domainName, 80);
  GetText(j, "proxy", w, s.proxy, 80);
  // The vlanHidden flag is stored in vlanState.
  GetFlag(j, "vlanHidden", w, s.vlanState);
  if (j.contains("vlan")) {
    const json& v = j["vlan"];
    Keys(v, w + ".vlan", {"enabled", "tag"});
    // Goes through a uint32_t because GetFlag writes one, and starts from the current value so an
    // absent flag keeps it.
    uint32_t enabled = s.vlanEnabled;
    GetFlag(v, "enabled", w + ".vlan", enabled);
    s.vlanEnabled = static_cast<uint16_t>(enabled);
    Get(v, "tag", w + ".vlan", s.vlanTag, 4095);
  }
  if (j.contains("ipv6")) {
    const json& v6 = j["ipv6"];
    Keys(v6, w + ".ipv6", {"wired", "wireless"});
    // Index 0 fills s.ipv6[0] from wired, index 1 fills s.ipv6[1] from wireless.
    const char* names[] = {"wired", "wireless"};
    for (int i = 0; i < 2; ++i) {
      if (!v6.contains(names[i])) continue;
      const json& v = v6[names[i]];
      const std::string wi = w + ".ipv6." + names[i];
      Keys(v, wi,
           {"enabled", "interfaceIdType", "interfaceId", "address", "defaultRouter", "preferredDns",
            "alternateDns", "current", "entryCount", "readStatus"});
      Ipv6Interface& x = s.ipv6[i];
      GetFlag(v, "enabled", wi, x.enabled);
      Get(v, "interfaceIdType", wi, x.interfaceIdType);
      GetText(v, "interfaceId", wi, x.interfaceId, 16);
      GetText(v, "address", wi, x.address, 45);
      GetText(v, "defaultRouter", wi, x.defaultRouter, 45);
      GetText(v, "preferredDns", wi, x.preferredDns, 45);
      GetText(v, "alternateDns", wi, x.alternateDns, 45);
      Get(v, "entryCount", wi, x.entryCount);
      Get(v, "readStatus", wi, x.readStatus);
      if (v.contains("current")) {
        const json& c = Array(v["current"], wi + ".current");
        // Allows at most three addresses, each cut to 45 characters; slots past the list keep
        // their old text.
        if (c.size() > 3) Fail(wi + ".current", "holds at most 3 addresses");
        for (size_t k = 0; k < c.size(); ++k) {
          if (!c[k].is_string()) Fail(wi + ".current", "must be texts");
          x.current[k] = c[k].get<std::string>().substr(0, 45);
        }
      }
    }
  }
  if (j.contains("names")) {
    const json& n = j["names"];
    const std::string wn = w + ".names";
    Keys(n, wn, {"shared", "dynamicDns", "updateInterval", "ttl", "hostName", "domainName"});
    GetFlag(n, "shared", wn, s.sharedFqdn);
    GetFlag(n, "dynamicDns", wn, s.dynamicDns);
    Get(n, "updateInterval", wn, s.updateInterval);
    Get(n, "ttl", wn, s.dnsTtl);
    GetText(n, "hostName", wn, s.hostName, 63);
    GetText(n, "domainName", wn, s.fqdnDomain, 190);
  }
}

// An absent key keeps the base value, except that a given record or hash list replaces the old one
// whole.
void Provisioning(const json& j, AppState& s) {
  const std::string w = "provisioning";
  Keys(j, w,
       {"state", "activityMs", "unprovisionMs", "tlsMode", "server", "configServerFqdn",
        "pkiDnsSuffix", "remoteConfiguration", "pid", "pps", "record", "hardwareButton",
        "functionalityLevel", "uuid", "hashes"});
  // state and tlsMode are limited to 0 to 2.
  Get(j, "state", w, s.provisionState, 2);
  Get(j, "activityMs", w, s.activityMs);
  Get(j, "unprovisionMs", w, s.unprovisionMs);
  Get(j, "tlsMode", w, s.tlsMode, 2);
  GetText(j, "configServerFqdn", w, s.configServerFqdn);
  GetText(j, "pkiDnsSuffix", w, s.pkiDnsSuffix);
  GetFlag(j, "remoteConfiguration", w, s.remoteConfiguration);
  if (j.contains("pid")) s.pid = Hex(j["pid"], w + ".pid", 8);
  if (j.contains("pps")) s.pps = Hex(j["pps"], w + ".pps", 32);
  Get(j, "hardwareButton", w, s.hardwareButton);
  Get(j, "functionalityLevel", w, s.functionalityLevel);
  if (j.contains("uuid")) s.uuid = Id(j["uuid"], w + ".uuid");
  if (j.contains("server")) {
    const json& v = j["server"];
    Keys(v, w + ".server", {"port", "address", "fqdn"});
    Get(v, "port", w + ".server", s.serverPort, 0xFFFF);
    GetText(v, "address", w + ".server", s.serverAddress, 45);
    GetText(v, "fqdn", w + ".server", s.serverFqdn);
  }
  if (j.contains("record")) {
    const json& v = j["record"];
    const std::string wr = w + ".record";
    // null removes the record; any object builds a fresh one, so keys left out become zero and
    // nothing is merged with the old record.
    if (v.is_null()) {
      s.provisioningRecord.reset();
    } else {
      Keys(v, wr,
           {"tlsMode", "secureDns", "hostInitiated", "hashAlgorithm", "hash", "serial",
            "additionalSerial", "isDefault", "timeValid", "address", "date", "fqdn"});
      // Fixed 199-byte layout: byte 0 tlsMode; little-endian words at 1, 5, 9, 125, 129 and 133;
      // hash at 13 to 76; serial at 77 to 124; address at 137 to 181; seven 16-bit date words at
      // 183 to 196; fqdn length at 197 to 198; then the fqdn bytes.
      AppBytes r(199, 0);
      // Little-endian: x = 0x01020304 at offset 1 gives r[1] = 0x04 and r[4] = 0x01.
      auto put32 = [&](size_t at, uint32_t x) {
        for (int b = 0; b < 4; ++b)
          r[at + b] = static_cast<uint8_t>(x >> (8 * b));
      };
      uint32_t x = 0;
      Get(v, "tlsMode", wr, x, 1);
      r[0] = static_cast<uint8_t>(x);
      const std::pair<const char*, size_t> words[] = {
          {"secureDns", 1},          {"hostInitiated", 5}, {"hashAlgorithm", 9},
          {"additionalSerial", 125}, {"isDefault", 129},   {"timeValid", 133}};
      for (auto [key, at] : words) {
        // Reset on each pass so an absent key writes 0, not the previous word.
        x = 0;
        Get(v, key, wr, x);
        put32(at, x);
      }
      if (v.contains("hash")) {
        const AppBytes h = Hex(v["hash"], wr + ".hash", 64);
        std::copy(h.begin(), h.end(), r.begin() + 13);
      }
      if (v.contains("serial")) {
        const AppBytes h = Hex(v["serial"], wr + ".serial", 48);
        std::copy(h.begin(), h.end(), r.begin() + 77);
      }
      std::string text;
      GetText(v, "address", wr, text, 45);
      // Copied with no terminator; unused bytes stay zero.
      std::copy(text.begin(), text.end(), r.begin() + 137);
      if (v.contains("date")) {
        const json& d = Array(v["date"], wr + ".date");
        if (d.size() > 7) Fail(wr + ".date", "holds at most seven numbers");
        for (size_t k = 0; k < d.size(); ++k) {
          // Each date number is limited to 16 bits and stored low byte first.
          const uint32_t word = static_cast<uint32_t>(Number(d[k], wr + ".date", 0xFFFF));
          r[183 + 2 * k] = static_cast<uint8_t>(word);
          r[184 + 2 * k] = static_cast<uint8_t>(word >> 8);
        }
      }
      text.clear();
      GetText(v, "fqdn", wr, text, 255);
      // An 11-character fqdn gives r[197] = 11 and r[198] = 0, and a 210-byte record.
      r[197] = static_cast<uint8_t>(text.size());
      r[198] = static_cast<uint8_t>(text.size() >> 8);
      r.insert(r.end(), text.begin(), text.end());
      s.provisioningRecord = r;
    }
  }
  // Replaces the whole list and restarts handles at 1. A given handle resets the counter, so
  // handles omitted, 7, omitted give 1, 7, 8.
  if (j.contains("hashes")) {
    const json& list = Array(j["hashes"], w + ".hashes");
    s.hashes.clear();
    s.nextHandle = 1;
    for (size_t i = 0; i < list.size(); ++i) {
      const json& v = list[i];
      const std::string wh = w + ".hashes[" + std::to_string(i) + "]";
      Keys(v, wh, {"name", "algorithm", "digest", "default", "active", "handle"});
      CertificateHash h;
      // A handle of the scenario's own; the next add takes the one after it.
      if (v.contains("handle")) Get(v, "handle", wh, s.nextHandle, 0xFFFFFFFEu);
      h.handle = s.nextHandle++;
      // Every hash is marked default unless "default" says otherwise.
      h.isDefault = true;
      GetText(v, "name", wh, h.name, 80);
      Get(v, "algorithm", wh, h.algorithm, 3);
      GetBool(v, "default", wh, h.isDefault);
      GetBool(v, "active", wh, h.active);
      // Digest length follows the algorithm: 0 gives 16, 1 gives 20, 2 gives 32 and 3 gives 48
      // bytes; shorter digests are zero-padded.
      const size_t n = h.algorithm == 0 ? 16 : h.algorithm == 1 ? 20 : h.algorithm == 2 ? 32 : 48;
      h.digest = v.contains("digest") ? Hex(v["digest"], wh + ".digest", n) : AppBytes{};
      h.digest.resize(n, 0);
      s.hashes.push_back(h);
    }
  }
}

void Redirection(const json& j, AppState& s) {
  const std::string w = "redirection";
  Keys(j, w,
       {"sol", "ider", "authentication", "kvm", "optIn", "optInRemote", "optInAllowed",
        "optInRemoteConfigurable", "legacyRedirection", "passwordPolicy", "idleTimeout",
        "bootPromptStatus"});
  GetFlag(j, "sol", w, s.sol);
  GetFlag(j, "ider", w, s.ider);
  GetFlag(j, "authentication", w, s.solIderAuthentication);
  GetFlag(j, "kvm", w, s.kvm);
  if (j.contains("optIn")) {
    const json& v = j["optIn"];
    // The names none, kvm and all map to 0, 1 and 0xFFFFFFFF; other values go through Number.
    if (v.is_string() && (v == "none" || v == "kvm" || v == "all"))
      s.optIn = v == "none" ? 0 : v == "kvm" ? 1 : 0xFFFFFFFF;
    else
      s.optIn = static_cast<uint32_t>(Number(v, w + ".optIn"));
  }
  GetFlag(j, "optInRemote", w, s.optInRemote);
  // optInAllowed is limited to 0 to 7.
  Get(j, "optInAllowed", w, s.optInAllowed, 7);
  GetFlag(j, "optInRemoteConfigurable", w, s.optInRemoteConfigurable);
  Get(j, "legacyRedirection", w, s.legacyRedirection);
  Get(j, "passwordPolicy", w, s.passwordPolicy, 2);
  Get(j, "idleTimeout", w, s.idleTimeout, 0xFFFF);
  Get(j, "bootPromptStatus", w, s.bootPromptStatus);
}

void Consent(const json& j, AppState& s) {
  const std::string w = "consent";
  Keys(j, w, {"rows", "highlight", "phases"});
  if (j.contains("rows")) {
    const json& rows = Array(j["rows"], w + ".rows");
    if (rows.size() > 25) Fail(w + ".rows", "holds at most 25 rows");
    // Given rows replace all old rows; each is cut to 80 characters.
    s.consentRows.clear();
    for (const json& row : rows) {
      if (!row.is_string()) Fail(w + ".rows", "must be texts");
      s.consentRows.push_back(row.get<std::string>().substr(0, 80));
    }
  }
  if (j.contains("highlight")) {
    const json& h = j["highlight"];
    Keys(h, w + ".highlight", {"row", "column", "length"});
    Get(h, "row", w + ".highlight", s.highlightRow);
    Get(h, "column", w + ".highlight", s.highlightColumn);
    Get(h, "length", w + ".highlight", s.highlightLength);
  }
  if (j.contains("phases")) {
    const json& phases = Array(j["phases"], w + ".phases");
    // At most three phases, written by position; phases past the list keep their base values.
    if (phases.size() > 3) Fail(w + ".phases", "holds at most 3 phases");
    for (size_t i = 0; i < phases.size(); ++i) {
      const std::string wp = w + ".phases[" + std::to_string(i) + "]";
      Keys(phases[i], wp, {"action", "afterMs"});
      Get(phases[i], "action", wp, s.consentPhases[i].action);
      Get(phases[i], "afterMs", wp, s.consentPhases[i].afterMs);
    }
  }
}

void RemoteConnection(const json& j, AppState& s) {
  const std::string w = "remoteConnection";
  // Flat settings; each absent key keeps its base value.
  Keys(j, w, {"detectMs", "location", "connectMs", "connects", "hostName", "third"});
  Get(j, "detectMs", w, s.detectMs);
  Get(j, "location", w, s.location);
  Get(j, "connectMs", w, s.connectMs);
  GetBool(j, "connects", w, s.connects);
  GetText(j, "hostName", w, s.mspHostName);
  Get(j, "third", w, s.connectionThird);
}

// Tables and fingerprints are keyed by object key, so each key text must read as a table type from
// 0 to 4.
void InventoryJson(const json& j, AppState& s) {
  const std::string w = "inventory";
  Keys(j, w, {"fingerprints", "tables", "takeAtMost"});
  Get(j, "takeAtMost", w, s.takeAtMost);
  if (j.contains("tables")) {
    // The tables the application holds, as the host last sent them.
    const json& t = j["tables"];
    if (!t.is_object()) Fail(w + ".tables", "must map table types to bytes");
    // A given table map replaces every old table.
    s.tables.clear();
    for (auto it = t.begin(); it != t.end(); ++it) {
      const std::string wt = w + ".tables." + it.key();
      // The key string is wrapped as JSON so Number can check it.
      const uint32_t type = static_cast<uint32_t>(Number(json(it.key()), wt, 4));
      s.tables[type] = Hex(it.value(), wt, 0xFFFF);
    }
  }
  if (j.contains("fingerprints")) {
    const json& f = j["fingerprints"];
    if (!f.is_object()) Fail(w + ".fingerprints", "must map table types to fingerprints");
    // A given fingerprint map replaces the old one whole.
    s.fingerprints.clear();
    for (auto it = f.begin(); it != f.end(); ++it) {
      const std::string wf = w + ".fingerprints." + it.key();
      const uint32_t type = static_cast<uint32_t>(Number(json(it.key()), wf, 4));
      s.fingerprints[type] = static_cast<uint32_t>(Number(it.value(), wf));
    }
  }
}

}  // namespace

// Same as reading over a default-constructed state.
ManagementApp ManagementApp::FromJson(const json& j) {
  return FromJson(j, AppState{});
}

// Copies base and applies only the keys given; null returns base unchanged, and unknown top-level
// keys are rejected.
ManagementApp ManagementApp::FromJson(const json& j, const AppState& base) {
  ManagementApp app(base);
  AppState& s = app.s_;
  if (j.is_null()) return app;
  Keys(j, "",
       {"interfaceVersion", "maxTransferLength", "statuses", "network", "provisioning",
        "redirection", "consent", "remoteConnection", "inventory", "assistance", "featureLoading"});
  if (j.contains("interfaceVersion")) {
    const json& v = j["interfaceVersion"];
    if (!v.is_array() || v.size() != 2) Fail("interfaceVersion", "must be [major, minor]");
    // Major and minor are each limited to one byte.
    s.versionMajor = static_cast<uint8_t>(Number(v[0], "interfaceVersion", 255));
    s.versionMinor = static_cast<uint8_t>(Number(v[1], "interfaceVersion", 255));
  }
  Get(j, "maxTransferLength", "maxTransferLength", s.maxTransferLength);
  if (j.contains("statuses")) {
    const json& st = j["statuses"];
    if (!st.is_object()) Fail("statuses", "must map command codes to statuses");
    // Entries merge into the existing overrides, and a repeated command code replaces its earlier
    // entry.
    for (auto it = st.begin(); it != st.end(); ++it) {
      const std::string w = "statuses." + it.key();
      const uint32_t command = static_cast<uint32_t>(Number(json(it.key()), w));
      s.overrides[command] = Override(it.value(), w);
    }
  }
  if (j.contains("featureLoading")) {
    const json& v = j["featureLoading"];
    Keys(v, "featureLoading", {"loadMs", "neverLoads"});
    Get(v, "loadMs", "featureLoading", s.featureLoading.loadMs);
    GetBool(v, "neverLoads", "featureLoading", s.featureLoading.neverLoads);
  }
  // Each section is read only when present, and all of them write into the same state.
  if (j.contains("network")) Network(j["network"], s);
  if (j.contains("provisioning")) Provisioning(j["provisioning"], s);
  if (j.contains("redirection")) Redirection(j["redirection"], s);
  if (j.contains("consent")) Consent(j["consent"], s);
  if (j.contains("remoteConnection")) RemoteConnection(j["remoteConnection"], s);
  if (j.contains("inventory")) InventoryJson(j["inventory"], s);
  if (j.contains("assistance")) ReadAssistance(j["assistance"], s);
  return app;
}

}  // namespace sim::xcelon
