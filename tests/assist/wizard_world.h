// The service a wizard test starts from, in a few words: which providers
// the user has, whether the directory can be browsed, whether a session is
// open. Every provider has its own identifier, name, phone number and
// passcode, so a request that names the wrong one shows in its bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/xcelon/app_state.h"

namespace assist_test {

using sim::xcelon::AssistProvider;
using sim::xcelon::Bytes;

// The user's own providers.
enum class Own {
  kNone,
  kImmediate,  // Northwind and Fabrikam, both giving immediate assistance
  kPlain,      // Northwind and Fabrikam with no flags: listed nowhere, but there
  kDirect,     // Northwind (immediate) and Contoso, which takes direct sessions
};

struct World {
  Own own = Own::kNone;
  bool directory = true;     // the service's directory can be browsed
  bool registered = false;   // the machine is registered (Options item 2)
  int session = 0;           // 0 none; 9 open with a provider; 12 open without one
  bool connects = true;      // a session started comes up
  bool networkDown = false;  // the first network check answers 0x81D
};

// Identifiers: directory entries D1..D9 are {0xD0, n}, the user's own
// providers {0xA1} Northwind, {0xA2} Fabrikam, {0xA3} Contoso.
inline std::array<uint8_t, 16> ProviderId(uint8_t a, uint8_t b = 0) {
  std::array<uint8_t, 16> id{};
  id[0] = a;
  id[1] = b;
  for (uint8_t i = 2; i < 16; ++i)
    id[i] = static_cast<uint8_t>(a ^ (i * 7));
  return id;
}
inline Bytes IdBytes(uint8_t a, uint8_t b = 0) {
  const auto id = ProviderId(a, b);
  return Bytes(id.begin(), id.end());
}

inline void Build(const World& w, sim::xcelon::AppState& app) {
  // The service's own fields (the application has a `connects` of its own,
  // for the remote connection's tunnel).
  sim::xcelon::AssistState& s = app;
  s.providers.clear();
  for (uint8_t n = 1; n <= 9; ++n) {
    AssistProvider p;
    p.id = ProviderId(0xD0, n);
    p.name = "Directory " + std::to_string(n);
    p.phone = "555-010" + std::to_string(n);
    p.passcode = "D" + std::to_string(n) + "CODE";
    p.flags = 0;
    s.providers.push_back(p);
  }
  auto own = [&](uint8_t tag, const char* name, const char* phone, const char* passcode,
                 uint32_t flags) {
    AssistProvider p;
    p.id = ProviderId(tag);
    p.name = name;
    p.phone = phone;
    p.passcode = passcode;
    p.listed = false;
    p.own = true;
    p.flags = flags;
    s.providers.push_back(p);
  };
  switch (w.own) {
    case Own::kNone:
      break;
    case Own::kImmediate:
      own(0xA1, "Northwind Support", "1-800-555-0142", "NW42", sim::xcelon::kAssistImmediate);
      own(0xA2, "Fabrikam Help", "1-800-555-0177", "FB77", sim::xcelon::kAssistImmediate);
      break;
    case Own::kPlain:
      own(0xA1, "Northwind Support", "1-800-555-0142", "NW42", 0);
      own(0xA2, "Fabrikam Help", "1-800-555-0177", "FB77", 0);
      break;
    case Own::kDirect:
      own(0xA1, "Northwind Support", "1-800-555-0142", "NW42", sim::xcelon::kAssistImmediate);
      own(0xA3, "Contoso Direct", "1-800-555-0199", "",
          sim::xcelon::kAssistImmediate | sim::xcelon::kAssistDirect);
      break;
  }
  s.connectionData.valueA = w.directory ? 1 : 0;
  s.enrolled = w.registered;
  s.connects = w.connects;
  if (w.session != 0) {
    s.sessionState = sim::xcelon::kSessionConnected;
    s.currentProvider = w.session == 9 ? 0 : -1;  // Directory 1
  }
  if (w.networkDown) {
    sim::xcelon::StatusOverride& o = app.overrides[0x09000000];
    o.status = 0x81D;
    o.times = 1;
  }
}

// Payload pieces.
inline Bytes U32(uint32_t v) {
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
// A FixedText: the 16-bit length and the 80-byte area.
inline Bytes Fixed(const std::string& text, uint16_t length) {
  Bytes b{uint8_t(length), uint8_t(length >> 8)};
  for (size_t i = 0; i < 80; ++i)
    b.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
  return b;
}
inline Bytes Fixed(const std::string& text) {
  return Fixed(text, static_cast<uint16_t>(text.size()));
}
inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace assist_test
