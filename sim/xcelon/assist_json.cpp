// The "assistance" object of a scenario's application section: the starting
// point of the simulated remote-assistance service (docs/scenarios.md).
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "sim/xcelon/assist_service.h"
#include "sim/xcelon/json_fields.h"

namespace sim::xcelon {
namespace {

using nlohmann::json;

// The one reader every helper here goes through, built with the "application." prefix.
const FieldReader kFields("application.");

// Leaves `out` unchanged when the key is absent, so the caller's default stays. Otherwise the
// number is read with `max` as its limit, and the path "where.key" is used for messages.
template <typename T>
void Get(const json& obj, const char* key, const std::string& where, T& out,
         uint64_t max = 0xFFFFFFFFu) {
  if (obj.contains(key)) out = static_cast<T>(kFields.Number(obj[key], where + "." + key, max));
}
// Texts are limited to 1000 characters unless the caller passes a smaller limit.
void GetText(const json& obj, const char* key, const std::string& where, std::string& out,
             size_t maxLength = 1000) {
  kFields.GetText(obj, key, where, out, maxLength);
}
// The array starts zeroed, so any of the 16 bytes not filled from the hex text stay 0.
std::array<uint8_t, 16> Id(const json& j, const std::string& where) {
  const std::vector<uint8_t> b = kFields.HexBytes(j, where, 16);
  std::array<uint8_t, 16> id{};
  std::copy(b.begin(), b.end(), id.begin());
  return id;
}
// Returns the same value after the list check so callers can index it directly.
const json& Array(const json& j, const std::string& where) {
  if (!j.is_array()) kFields.Fail(where, "must be a list");
  return j;
}

// Provider flags: a number, or a list of their names.
uint32_t Flags(const json& j, const std::string& where) {
  if (!j.is_array()) return static_cast<uint32_t>(kFields.Number(j, where, 0xFFFFFFFFu));
  uint32_t flags = 0;
  for (const json& name : j) {
    const std::string n = name.is_string() ? name.get<std::string>() : "";
    if (n == "immediate")
      flags |= kAssistImmediate;
    else if (n == "listedWithNote")
      flags |= kAssistListedWithNote;
    else if (n == "direct")
      flags |= kAssistDirect;
    else if (n == "notOnTechnologyList")
      flags |= kAssistNotOnTechList;
    else
      kFields.Fail(where,
                   "flag names are immediate, listedWithNote, direct and "
                   "notOnTechnologyList");
  }
  return flags;
}

// Reads one entry of "providers"; `index` is its place in the list.
AssistProvider Provider(const json& j, size_t index, const std::string& where) {
  kFields.Keys(j, where,
               {"id", "name", "phone", "third", "passcode", "otherPasscode", "listed", "own",
                "flags", "contact", "serviceTypeMismatch"});
  AssistProvider p;
  // The default id holds index + 1 in its first two bytes, low byte first. Index 299 gives 300 =
  // 0x012C, so id[0]=0x2C and id[1]=0x01. An explicit "id" replaces it even if it equals another
  // provider's.
  p.id[0] = static_cast<uint8_t>(index + 1);  // distinct by default
  p.id[1] = static_cast<uint8_t>((index + 1) >> 8);
  if (j.contains("id")) p.id = Id(j["id"], where + ".id");
  GetText(j, "name", where, p.name);
  GetText(j, "phone", where, p.phone);
  GetText(j, "third", where, p.third);
  // Both passcodes are limited to 80 characters.
  GetText(j, "passcode", where, p.passcode, 80);
  GetText(j, "otherPasscode", where, p.otherPasscode, 80);
  kFields.GetBool(j, "listed", where, p.listed);
  kFields.GetBool(j, "own", where, p.own);
  if (j.contains("flags")) p.flags = Flags(j["flags"], where + ".flags");
  if (j.contains("contact")) {
    const json& c = j["contact"];
    // "valid" becomes 1 and "expired" becomes 2; any other value is read as a number.
    if (c.is_string() && (c == "valid" || c == "expired"))
      p.contact = c == "valid" ? 1 : 2;
    else
      p.contact = static_cast<uint32_t>(kFields.Number(c, where + ".contact", 0xFFFFFFFFu));
  }
  kFields.GetBool(j, "serviceTypeMismatch", where, p.serviceTypeMismatch);
  return p;
}

// Writes straight into the state, so its "provider" replaces a currentProvider read before it.
void Session(const json& j, AssistState& s) {
  const std::string w = "assistance.session";
  kFields.Keys(j, w, {"state", "provider", "connectMs", "connects"});
  if (j.contains("state")) {
    const json& v = j["state"];
    if (v == "none")
      s.sessionState = kSessionNone;
    else if (v == "connecting")
      s.sessionState = kSessionConnecting;
    else if (v == "connected")
      s.sessionState = kSessionConnected;
    else
      kFields.Fail(w + ".state", "must be none, connecting or connected");
  }
  if (j.contains("provider")) {
    const json& v = j["provider"];
    s.currentProvider =
        v.is_null() ? -1 : static_cast<int>(kFields.Number(v, w + ".provider", 1000));
  }
  Get(j, "connectMs", w, s.connectMs);
  kFields.GetBool(j, "connects", w, s.connects);
}

void ConnectionDataJson(const json& v, AssistConnectionData& d) {
  const std::string wc = "assistance.connectionData";
  kFields.Keys(
      v, wc,
      {"firstId", "textA", "valueA", "textB", "shortEntries", "secondId", "textC", "longEntries"});
  if (v.contains("firstId")) d.firstId = Id(v["firstId"], wc + ".firstId");
  if (v.contains("secondId")) d.secondId = Id(v["secondId"], wc + ".secondId");
  GetText(v, "textA", wc, d.textA);
  GetText(v, "textB", wc, d.textB);
  GetText(v, "textC", wc, d.textC);
  Get(v, "valueA", wc, d.valueA);
  // A given list replaces the default entries entirely; an absent key keeps them.
  if (v.contains("shortEntries")) {
    const json& list = Array(v["shortEntries"], wc + ".shortEntries");
    d.shortEntries.clear();
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string we = wc + ".shortEntries[" + std::to_string(i) + "]";
      kFields.Keys(list[i], we, {"value", "text"});
      AssistShortEntry e;
      Get(list[i], "value", we, e.value);
      GetText(list[i], "text", we, e.text);
      d.shortEntries.push_back(e);
    }
  }
  if (v.contains("longEntries")) {
    const json& list = Array(v["longEntries"], wc + ".longEntries");
    d.longEntries.clear();
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string we = wc + ".longEntries[" + std::to_string(i) + "]";
      const json& x = list[i];
      kFields.Keys(x, we,
                   {"text1", "flags", "id", "text2", "text3", "text4", "value", "text5", "extra"});
      AssistLongEntry e;
      GetText(x, "text1", we, e.text1);
      Get(x, "flags", we, e.flags);
      if (x.contains("id")) e.id = Id(x["id"], we + ".id");
      GetText(x, "text2", we, e.text2);
      GetText(x, "text3", we, e.text3);
      GetText(x, "text4", we, e.text4);
      Get(x, "value", we, e.value);
      GetText(x, "text5", we, e.text5);
      if (x.contains("extra")) {
        const json& ex = Array(x["extra"], we + ".extra");
        // Values fill extra from index 0; slots not given keep their defaults.
        if (ex.size() > 3) kFields.Fail(we + ".extra", "holds at most 3 values");
        for (size_t k = 0; k < ex.size(); ++k)
          e.extra[k] = static_cast<uint32_t>(kFields.Number(ex[k], we + ".extra", 0xFFFFFFFFu));
      }
      d.longEntries.push_back(e);
    }
  }
}

}  // namespace

// The order of the steps matters. Providers are read before the provider index is checked, and
// connectionData is read last.
void ReadAssistance(const json& j, AssistState& s) {
  const std::string w = "assistance";
  kFields.Keys(j, w,
               {"enrolled", "registered", "directory", "networkStatus", "networkBusyMs",
                "networkBusyStatus", "providers", "currentProvider", "currentProviderValue",
                "session", "environments", "currentEnvironment", "connectionData"});
  kFields.GetBool(j, "enrolled", w, s.enrolled);
  kFields.GetBool(j, "registered", w, s.enrolled);
  if (j.contains("directory")) {
    bool directory = false;
    kFields.GetBool(j, "directory", w, directory);
    // Sets connectionData.valueA, so a "valueA" inside "connectionData" is read later and
    // prevails.
    s.connectionData.valueA = directory ? 1 : 0;
  }
  Get(j, "networkStatus", w, s.networkStatus);
  Get(j, "networkBusyMs", w, s.networkBusyMs);
  Get(j, "networkBusyStatus", w, s.networkBusyStatus);
  Get(j, "currentProviderValue", w, s.currentProviderValue);
  Get(j, "currentEnvironment", w, s.currentEnvironment);
  if (j.contains("providers")) {
    const json& list = Array(j["providers"], w + ".providers");
    s.providers.clear();
    for (size_t i = 0; i < list.size(); ++i)
      s.providers.push_back(Provider(list[i], i, w + ".providers[" + std::to_string(i) + "]"));
  }
  if (j.contains("currentProvider")) {
    const json& v = j["currentProvider"];
    s.currentProvider =
        v.is_null() ? -1 : static_cast<int>(kFields.Number(v, w + ".currentProvider", 1000));
  }
  if (j.contains("session")) Session(j["session"], s);
  // Runs after both currentProvider and session have been read, so it checks the final index
  // against the final list. The value -1 (none) passes.
  if (s.currentProvider >= static_cast<int>(s.providers.size()))
    kFields.Fail(w + ".session.provider", "names no provider of the list");
  if (j.contains("environments")) {
    const json& list = Array(j["environments"], w + ".environments");
    s.environments.clear();
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string we = w + ".environments[" + std::to_string(i) + "]";
      kFields.Keys(list[i], we, {"id", "name"});
      AssistEnvironment e;
      // The default ids count from 1 in list order; an explicit "id" replaces it.
      e.id = static_cast<uint32_t>(i + 1);
      Get(list[i], "id", we, e.id);
      GetText(list[i], "name", we, e.name);
      s.environments.push_back(e);
    }
  }
  if (j.contains("connectionData")) ConnectionDataJson(j["connectionData"], s.connectionData);
}

}  // namespace sim::xcelon
