/*
 * Builds the simulator's Scenario from JSON documents. DefaultScenario supplies a complete board.
 * ParseScenario copies a base scenario and lays one document over it section by section, so a key
 * changes only what it names and a missing section leaves the base as it was. Bus clients and
 * power packages given as lists replace the base's lists, kernel rules merge by id with null
 * removing one, and faults are appended. Reader checks each value's type and range and reports
 * errors with the source and a path such as kernel.rules.6.value. LoadScenario reads a
 * size-limited file and uses its path as the source.
 */
#include "sim/xcelon/scenario.h"

#include "sim/board/input_file.h"
#include "sim/xcelon/app_management.h"
#include "sim/xcelon/json_fields.h"

#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <stdexcept>

namespace sim::xcelon {

// The identifiers that a scenario names "hostif" and "second" in bus.clients; the default client
// list puts them at addresses 0x20 and 0x21.
const Identifier kHostIfClientId = {0x28, 0x00, 0xF8, 0x12, 0xB7, 0xB4, 0x2D, 0x4B,
                                    0xAC, 0xA8, 0x46, 0xE0, 0xFF, 0x65, 0x81, 0x4C};
const Identifier kSecondClientId = {0x6F, 0x9A, 0xB7, 0x05, 0x28, 0x46, 0x7F, 0x4D,
                                    0x89, 0x9D, 0xA9, 0x15, 0x14, 0xCB, 0x32, 0xAB};

namespace {

using nlohmann::json;

// `value` little-endian in `size` bytes; bytes beyond the eighth are zero.
Bytes Le(uint64_t value, size_t size) {
  // For example, Le(0x1234, 3) gives bytes 34 12 00.
  Bytes b(size, 0);
  for (size_t i = 0; i < size && i < sizeof value; ++i)
    b[i] = static_cast<uint8_t>(value >> (8 * i));
  return b;
}

// The largest value that `size` bytes hold.
uint64_t MaxFor(size_t size) {
  // Size 1 gives 255, and size 8 or more gives all 64 bits set. Size 0 gives 0, so only a zero
  // fits.
  return size >= sizeof(uint64_t) ? ~0ull : (1ull << (8 * size)) - 1;
}

// A rule holding `value` in `size` little-endian bytes, read-only with attribute 0 unless the
// caller says otherwise.
RuleSpec Rule(uint64_t value, size_t size, bool writable = false, uint8_t attribute = 0) {
  return RuleSpec{Le(value, size), attribute, writable};
}

class Reader : public FieldReader {
 public:
  // Every error message is prefixed with the source, such as the scenario file's path.
  explicit Reader(const std::string& source) : FieldReader(source + ": ") {}

  template <typename T>
  void Get(const json& obj, const char* key, const std::string& where, T& out,
           uint64_t max = static_cast<uint64_t>(static_cast<T>(-1))) const {
    if (obj.contains(key)) out = static_cast<T>(Number(obj[key], where + "." + key, max));
  }

  // A number of milliseconds, or null for "never".
  void GetMaybeMs(const json& obj, const char* key, const std::string& where,
                  std::optional<uint32_t>& out) const {
    if (!obj.contains(key)) return;
    if (obj[key].is_null())
      out.reset();
    else
      out = static_cast<uint32_t>(Number(obj[key], where + "." + key, 0xFFFFFFFFu));
  }

  template <size_t N>
  std::array<uint8_t, N> Fixed(const json& j, const std::string& where, bool textAllowed) const {
    // Input shorter than N is zero-padded at the end: three hex bytes for a 16-byte identifier
    // leave 13 zero bytes. Longer input is rejected.
    std::array<uint8_t, N> out{};
    Bytes b;
    if (textAllowed && j.is_object() && j.contains("text")) {
      Keys(j, where, {"text"});
      std::string t = j["text"].get<std::string>();
      b.assign(t.begin(), t.end());
    } else {
      b = HexBytes(j, where);
    }
    if (b.size() > N) Fail(where, "holds more than " + std::to_string(N) + " bytes");
    std::copy(b.begin(), b.end(), out.begin());
    return out;
  }

  // "major.minor[.hotfix.build]"
  std::vector<uint16_t> Version(const json& j, const std::string& where, size_t parts) const {
    if (!j.is_string()) Fail(where, "must be a text like \"1.1\"");
    // With parts 2, "1.1" gives {1, 1} while "1.1.0" and "1" fail. Each part must be at most
    // 65535.
    std::vector<uint16_t> out;
    std::stringstream ss(j.get<std::string>());
    std::string part;
    while (std::getline(ss, part, '.'))
      out.push_back(static_cast<uint16_t>(Number(json(part), where, 0xFFFF)));
    if (out.size() != parts)
      Fail(where, "needs " + std::to_string(parts) + " numbers separated by dots");
    return out;
  }

 private:
  std::string source_;
};

void ReadRule(const Reader& r, const json& j, const std::string& where, RuleSpec& rule) {
  if (!j.is_object()) {
    // A bare number keeps the rule's size (four bytes for a new rule).
    const size_t size = rule.data.empty() ? 4 : rule.data.size();
    rule.data = Le(r.Number(j, where, MaxFor(size)), size);
    return;
  }
  r.Keys(j, where, {"value", "size", "bytes", "attribute", "writable", "changes"});
  // Without size, an existing rule keeps its length and a new, empty one gets 4 bytes. An explicit
  // size may be 0 to 255.
  size_t size = rule.data.empty() ? 4 : rule.data.size();
  if (j.contains("size")) size = r.Number(j["size"], where + ".size", 255);
  if (j.contains("bytes")) {
    // bytes takes precedence over value and sets the rule's length from the hex given, whatever
    // size says.
    rule.data = r.HexBytes(j["bytes"], where + ".bytes");
    if (rule.data.size() > 255) r.Fail(where + ".bytes", "a rule holds at most 255 bytes");
  } else if (j.contains("value")) {
    // A value must fit the rule's size; a rule longer than eight bytes takes
    // it zero-extended.
    rule.data = Le(r.Number(j["value"], where + ".value", MaxFor(size)), size);
  } else {
    // With neither bytes nor value, the existing bytes are kept and cut or zero-extended to size;
    // {"size": 8} on a 4-byte rule adds four zero bytes.
    rule.data.resize(size);
  }
  r.Get(j, "attribute", where, rule.attribute);
  r.GetBool(j, "writable", where, rule.writable);
  if (j.contains("changes")) {
    // Each change reads its bytes from atMs on: a value of the rule's size,
    // or bytes of their own.
    const json& list = j["changes"];
    if (!list.is_array()) r.Fail(where + ".changes", "must be a list");
    // A changes list replaces the base's list rather than adding to it.
    rule.changes.clear();
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string at = where + ".changes[" + std::to_string(i) + "]";
      const json& c = list[i];
      r.Keys(c, at, {"atMs", "value", "bytes"});
      RuleChange change;
      if (!c.contains("atMs")) r.Fail(at, "needs atMs");
      change.atMs = static_cast<uint32_t>(r.Number(c["atMs"], at + ".atMs", 0xFFFFFFFFu));
      // atMs must strictly increase, so two changes at the same time are refused.
      if (!rule.changes.empty() && change.atMs <= rule.changes.back().atMs)
        r.Fail(at + ".atMs", "changes must come in time order");
      // Refused when both value and bytes are given, or neither.
      if (c.contains("bytes") == c.contains("value")) r.Fail(at, "needs either value or bytes");
      if (c.contains("bytes")) {
        change.data = r.HexBytes(c["bytes"], at + ".bytes");
        if (change.data.size() > 255) r.Fail(at + ".bytes", "a rule holds at most 255 bytes");
      } else {
        // A value change takes the rule's size as set above and must fit it, for example at most
        // 255 for a one-byte rule.
        const size_t size = rule.data.size();
        change.data =
            Le(r.Number(c["value"], at + ".value", size >= 8 ? ~0ull : (1ull << (8 * size)) - 1),
               size);
      }
      rule.changes.push_back(std::move(change));
    }
  }
}

FaultSpec ReadFault(const Reader& r, const json& j, const std::string& where) {
  FaultSpec f;
  // The comment key is accepted and otherwise ignored.
  r.Keys(j, where,
         {"on", "group", "command", "skip", "times", "delayMs", "replyCommand", "result", "status",
          "shortBy", "drop", "garbage", "stall", "reset", "comment"});
  r.GetText(j, "on", where, f.on);
  if (f.on != "kernel" && f.on != "bus" && f.on != "client" && f.on != "any")
    r.Fail(where + ".on", "must be kernel, bus, client or any");
  // group, command, replyCommand and result are set only when given, each limited to one byte;
  // status takes up to 32 bits.
  if (j.contains("group")) f.group = static_cast<int>(r.Number(j["group"], where + ".group", 255));
  if (j.contains("command"))
    f.command = static_cast<int>(r.Number(j["command"], where + ".command", 255));
  r.Get(j, "skip", where, f.skip);
  r.Get(j, "times", where, f.times);
  r.Get(j, "delayMs", where, f.delayMs);
  if (j.contains("replyCommand"))
    f.replyCommand = static_cast<int>(r.Number(j["replyCommand"], where + ".replyCommand", 255));
  if (j.contains("result"))
    f.result = static_cast<int>(r.Number(j["result"], where + ".result", 255));
  if (j.contains("status"))
    f.status = static_cast<int64_t>(r.Number(j["status"], where + ".status", 0xFFFFFFFFu));
  r.Get(j, "shortBy", where, f.shortBy);
  r.GetBool(j, "drop", where, f.drop);
  r.GetBool(j, "garbage", where, f.garbage);
  r.GetBool(j, "stall", where, f.stall);
  r.GetBool(j, "reset", where, f.reset);
  return f;
}

}  // namespace

Scenario DefaultScenario() {
  // Sets up three bus clients, the firmware rules below and two power packages; every other field
  // keeps the Scenario defaults.
  Scenario s;
  s.clients = {
      {0x03,
       {0x8E, 0x6A, 0x63, 0x01, 0x07, 0x3F, 0x4A, 0x5D, 0x9A, 0x1B, 0x44, 0x12, 0x6C, 0xE0, 0x33,
        0x7A}},
      {0x20, kHostIfClientId},
      {0x21, kSecondClientId},
  };
  s.rules = {
      {0x0, Rule(0x0016008D, 4)},         // capabilities: feature set, IPv6, KVM, VLAN
      {0x1, Rule(0, 1, false, 0)},        // XC state record byte
      {0x6, Rule(1, 1, true)},            // XC state: enabled
      {0x7, Rule(1, 1, true)},            // local firmware update: enabled
      {0x10, Rule(0x82, 4)},              // a wireless LAN
      {0x1D, Rule(0x1010, 4)},            // KTR; remote-assistance prompt and feature menu
      {0x20, Rule(0x40005, 4)},           // KTR, manageability and KVM enabled
      {0x21, Rule(0x40005, 4, true)},     // feature-state mask
      {0x26, Rule(0, 1, true)},           // Force South CLINK Enabled
      {0x27, Rule(0x40005, 4)},           // ... all three loaded
      {0x29, Rule(0, 1, true)},           // idle-time M3 to Moff override
      {0xD0000, Rule(0, 1)},              // state-control lock
      {0x30000, Rule(0x5, 4)},            // sync bits
      {0x30001, Rule(0, 8, true)},        // stored inventory fingerprints
      {0x30002, Rule(0, 8, true, 0x10)},  // ... the coprocessor keeps them
      {0x30003, Rule(0, 8, true)},
      {0x30004, Rule(0, 8, true)},
      {0x30005, Rule(0x7, 4)},  // remote assistance, connection, provisioning state shown
      {0x30007, Rule(0, 4)},    // no remote assistance requested at boot
      {0x3000A, Rule(0, 4)},    // no user-consent code
  };
  PowerPackage p1, p2;
  p1.id = {0xA1, 0x04, 0x7B, 0x3C, 0x55, 0x12, 0x4E, 0x21,
           0x9F, 0x03, 0x11, 0x22, 0x33, 0x44, 0x55, 0x01};
  p2.id = p1.id;
  // The two packages differ only in the last byte of their id.
  p2.id[15] = 0x02;
  const std::string t1 = "Desktop: ON in S0", t2 = "Desktop: ON in S0, S3/S4-S5";
  // Each info text is copied into the package's fixed info array from its first byte.
  std::copy(t1.begin(), t1.end(), p1.info.begin());
  std::copy(t2.begin(), t2.end(), p2.info.begin());
  s.powerPackages = {p1, p2};
  return s;
}

Scenario ParseScenario(const std::string& text, const std::string& source) {
  // Parses over DefaultScenario, so a document needs to list only what differs from the default
  // board.
  return ParseScenario(text, source, DefaultScenario());
}

Scenario ParseScenario(const std::string& text, const std::string& source, const Scenario& base) {
  Reader r(source);
  const json j = ParseJsonDocument(text, source);
  // Works on a copy so that `base` stays unchanged; the check below refuses any unknown top-level
  // key.
  Scenario s = base;
  r.Keys(j, "scenario",
         {"name", "description", "pci", "status", "mailbox", "bus", "kernel", "faults",
          "application", "bios"});
  r.GetText(j, "name", "scenario", s.name);
  r.GetText(j, "description", "scenario", s.description);

  if (j.contains("pci")) {
    const json& p = j["pci"];
    r.Keys(p, "pci", {"vendorId", "deviceId", "memoryBase"});
    r.Get(p, "vendorId", "pci", s.vendorId);
    r.Get(p, "deviceId", "pci", s.deviceId);
    r.Get(p, "memoryBase", "pci", s.memoryBase);
    // For example, 0xFED10000 passes while 0xFED10004 fails.
    if (s.memoryBase & 0xF) r.Fail("pci.memoryBase", "the low four bits are flags and must be 0");
  }
  if (j.contains("status")) {
    const json& p = j["status"];
    r.Keys(p, "status",
           {"state", "initialisingMs", "kernelReadyMs", "errorCode", "operatingMode", "extraBits",
            "platformResetRequested"});
    // state, errorCode and operatingMode are 4-bit values, hence the limit of 15.
    r.Get(p, "state", "status", s.state, 15);
    r.Get(p, "initialisingMs", "status", s.initialisingMs);
    r.GetMaybeMs(p, "kernelReadyMs", "status", s.kernelReadyMs);
    r.Get(p, "errorCode", "status", s.errorCode, 15);
    r.Get(p, "operatingMode", "status", s.operatingMode, 15);
    r.Get(p, "extraBits", "status", s.extraStatusBits);
    r.GetBool(p, "platformResetRequested", "status", s.platformResetRequested);
  }
  if (j.contains("mailbox")) {
    const json& p = j["mailbox"];
    r.Keys(p, "mailbox",
           {"hostDepth", "coprocessorDepth", "readyMs", "linkResetMs", "resetMs", "hostStaleSlots",
            "coprocessorStaleSlots", "replyDelayMs"});
    r.Get(p, "hostDepth", "mailbox", s.hostDepth, 255);
    r.Get(p, "coprocessorDepth", "mailbox", s.coprocessorDepth, 255);
    r.GetMaybeMs(p, "readyMs", "mailbox", s.readyMs);
    r.Get(p, "linkResetMs", "mailbox", s.linkResetMs);
    r.Get(p, "resetMs", "mailbox", s.resetMs);
    r.Get(p, "hostStaleSlots", "mailbox", s.hostStaleSlots, 255);
    r.Get(p, "coprocessorStaleSlots", "mailbox", s.coprocessorStaleSlots, 255);
    r.Get(p, "replyDelayMs", "mailbox", s.replyDelayMs);
    // Runs only when a mailbox section is present, and then also covers depths the base kept when
    // the document sets other mailbox keys.
    if (s.hostDepth < 2 || s.coprocessorDepth < 2)
      r.Fail("mailbox", "a depth below 2 slots carries nothing");
  }
  if (j.contains("bus")) {
    const json& p = j["bus"];
    r.Keys(p, "bus", {"version", "clients", "creditBeforeRequest", "creditDelayMs", "dropCredits"});
    if (p.contains("version")) {
      auto v = r.Version(p["version"], "bus.version", 2);
      s.busMajor = static_cast<uint8_t>(v[0]);
      s.busMinor = static_cast<uint8_t>(v[1]);
    }
    if (p.contains("clients")) {
      if (!p["clients"].is_array()) r.Fail("bus.clients", "must be a list");
      // A clients list replaces the whole base list, so a scenario that gives one must name every
      // client it wants.
      s.clients.clear();
      for (size_t i = 0; i < p["clients"].size(); ++i) {
        const std::string where = "bus.clients[" + std::to_string(i) + "]";
        const json& c = p["clients"][i];
        r.Keys(c, where, {"address", "identifier"});
        ClientSpec client;
        r.Get(c, "address", where, client.address);
        if (!c.contains("identifier")) r.Fail(where, "needs an identifier");
        const json& id = c["identifier"];
        // "hostif" and "second" name the two built-in identifiers. Anything else must be at most
        // 16 hex bytes and is zero-padded.
        if (id.is_string() && id.get<std::string>() == "hostif")
          client.identifier = kHostIfClientId;
        else if (id.is_string() && id.get<std::string>() == "second")
          client.identifier = kSecondClientId;
        else
          client.identifier = r.Fixed<16>(id, where + ".identifier", false);
        s.clients.push_back(client);
      }
    }
    r.GetBool(p, "creditBeforeRequest", "bus", s.creditBeforeRequest);
    r.Get(p, "creditDelayMs", "bus", s.creditDelayMs);
    r.Get(p, "dropCredits", "bus", s.dropCredits);
  }
  if (j.contains("kernel")) {
    const json& p = j["kernel"];
    r.Keys(p, "kernel",
           {"version", "firmwareVersion", "firmwareExtra", "rules", "processorBrand", "unconfigure",
            "password", "manageabilityEnableMs", "powerPackages", "activePowerPackage"});
    if (p.contains("version")) {
      auto v = r.Version(p["version"], "kernel.version", 2);
      s.kernelMajor = v[0];
      s.kernelMinor = v[1];
    }
    if (p.contains("firmwareVersion")) {
      // The text order is major.minor.hotfix.build, which differs from the field order of the
      // kernel's firmware-version reply.
      auto v = r.Version(p["firmwareVersion"], "kernel.firmwareVersion", 4);
      s.firmwareMajor = v[0];
      s.firmwareMinor = v[1];
      s.firmwareHotfix = v[2];
      s.firmwareBuild = v[3];
    }
    if (p.contains("firmwareExtra"))
      s.firmwareExtra = r.Fixed<8>(p["firmwareExtra"], "kernel.firmwareExtra", false);
    if (p.contains("rules")) {
      const json& rules = p["rules"];
      if (!rules.is_object()) r.Fail("kernel.rules", "must be an object keyed by rule id");
      for (auto& [key, value] : rules.items()) {
        const std::string where = "kernel.rules." + key;
        // Each key is read with Number as a rule id of up to 32 bits.
        const uint32_t id = static_cast<uint32_t>(r.Number(json(key), where, 0xFFFFFFFFu));
        // A null value removes the rule, including one the base defined.
        if (value.is_null()) {
          s.rules.erase(id);
          continue;
        }
        // operator[] creates an empty rule for a new id, which is what makes ReadRule give it four
        // bytes by default.
        ReadRule(r, value, where, s.rules[id]);
      }
    }
    if (p.contains("processorBrand")) {
      const json& b = p["processorBrand"];
      r.Keys(b, "kernel.processorBrand", {"capabilitiesAfter", "refuse"});
      if (b.contains("capabilitiesAfter"))
        s.capabilitiesAfterBrand = static_cast<uint32_t>(r.Number(
            b["capabilitiesAfter"], "kernel.processorBrand.capabilitiesAfter", 0xFFFFFFFFu));
      r.GetBool(b, "refuse", "kernel.processorBrand", s.refuseBrand);
    }
    if (p.contains("unconfigure")) {
      const json& u = p["unconfigure"];
      r.Keys(u, "kernel.unconfigure", {"state", "runningMs", "finalState"});
      r.Get(u, "state", "kernel.unconfigure", s.unconfigureState);
      r.Get(u, "runningMs", "kernel.unconfigure", s.unconfigureMs);
      r.Get(u, "finalState", "kernel.unconfigure", s.unconfigureFinalState);
    }
    if (p.contains("password")) {
      const json& pw = p["password"];
      r.Keys(pw, "kernel.password", {"current", "hash", "attempts"});
      if (pw.contains("current") && pw.contains("hash"))
        r.Fail("kernel.password", "holds either current or hash, not both");
      if (pw.contains("current")) {
        r.GetText(pw, "current", "kernel.password", s.password);
        if (s.password.size() > 32) r.Fail("kernel.password.current", "at most 32 characters");
        // A text password drops any hash from the base, and a given hash below likewise wipes any
        // text from the base, so only one form remains.
        s.passwordHash.reset();
      }
      if (pw.contains("hash")) {
        std::string text;
        r.GetText(pw, "hash", "kernel.password", text);
        try {
          s.passwordHash = PasswordHash::Parse(text);
        } catch (const std::invalid_argument& e) {
          r.Fail("kernel.password.hash", e.what());
        }
        Wipe(s.password);
      }
      // Sets the number of wrong entries allowed before the kernel refuses every password check.
      r.Get(pw, "attempts", "kernel.password", s.passwordAttempts);
    }
    r.Get(p, "manageabilityEnableMs", "kernel", s.manageabilityEnableMs);
    if (p.contains("powerPackages")) {
      if (!p["powerPackages"].is_array()) r.Fail("kernel.powerPackages", "must be a list");
      s.powerPackages.clear();
      // A powerPackages list replaces the base's list. Each id is up to 16 hex bytes, zero-padded,
      // and each info text has at most 64 characters.
      for (size_t i = 0; i < p["powerPackages"].size(); ++i) {
        const std::string where = "kernel.powerPackages[" + std::to_string(i) + "]";
        const json& pp = p["powerPackages"][i];
        r.Keys(pp, where, {"id", "info"});
        PowerPackage pkg;
        if (!pp.contains("id")) r.Fail(where, "needs an id");
        pkg.id = r.Fixed<16>(pp["id"], where + ".id", false);
        if (pp.contains("info")) {
          if (pp["info"].is_string()) {
            const std::string t = pp["info"].get<std::string>();
            if (t.size() > 64) r.Fail(where + ".info", "at most 64 characters");
            std::copy(t.begin(), t.end(), pkg.info.begin());
          } else {
            r.Fail(where + ".info", "must be a text");
          }
        }
        s.powerPackages.push_back(pkg);
      }
      // The kernel reports the package count in one byte, hence the limit of 255.
      if (s.powerPackages.size() > 255) r.Fail("kernel.powerPackages", "at most 255");
    }
    // This index is not checked against the list here; the kernel fails command 0x010C when it is
    // out of range.
    r.Get(p, "activePowerPackage", "kernel", s.activePowerPackage);
  }
  if (j.contains("application")) {
    try {
      // ManagementApp parses the application section over the current application state, and its
      // errors get the source prefix like the rest.
      s.application = ManagementApp::FromJson(j["application"], s.application).State();
    } catch (const std::runtime_error& e) {
      throw std::runtime_error(source + ": " + e.what());
    }
  }
  if (j.contains("bios")) {
    const json& b = j["bios"];
    r.Keys(b, "bios", {"syncData"});
    if (b.contains("syncData")) {
      // null removes the block, as when the frame had none; otherwise the block must have exactly
      // 26 bytes.
      if (b["syncData"].is_null()) {
        s.biosSyncData.reset();
      } else {
        s.biosSyncData = r.HexBytes(b["syncData"], "bios.syncData");
        if (s.biosSyncData->size() != 26) r.Fail("bios.syncData", "a sync data block has 26 bytes");
      }
    }
  }
  if (j.contains("faults")) {
    if (!j["faults"].is_array()) r.Fail("faults", "must be a list");
    // Faults are appended to any the base holds and never replace them.
    for (size_t i = 0; i < j["faults"].size(); ++i)
      s.faults.push_back(ReadFault(r, j["faults"][i], "faults[" + std::to_string(i) + "]"));
  }
  return s;
}

Scenario LoadScenario(const std::string& path) {
  return LoadScenario(path, DefaultScenario());
}

Scenario LoadScenario(const std::string& path, const Scenario& base) {
  // Reads at most kMaxJsonFileBytes from `path` and parses it over `base`, using the path in error
  // messages.
  return ParseScenario(ReadInputFile(path, kMaxJsonFileBytes, "the scenario"), path, base);
}

}  // namespace sim::xcelon
