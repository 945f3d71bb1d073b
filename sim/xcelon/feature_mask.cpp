// The feature-state mask (firmware rule 0x21): writing it switches the
// coprocessor's features. A disabled feature stops at once (its state and
// ready bits in rules 0x20 and 0x27 drop); an enabled one shows in rule 0x20
// at once and reads ready in rule 0x27 once its application has loaded,
// after the scenario's load time, or never.
#include <cstdio>

#include "sim/xcelon/xcelon.h"

namespace sim::xcelon {
namespace {

uint32_t Word(const Bytes& b) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4 && i < b.size(); ++i)
    v |= static_cast<uint32_t>(b[i]) << (8 * i);
  return v;
}

void SetWord(Bytes& b, uint32_t v) {
  for (size_t i = 0; i < 4 && i < b.size(); ++i)
    b[i] = static_cast<uint8_t>(v >> (8 * i));
}

std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", v);
  return text;
}

}  // namespace

void Xcelon::FeatureMaskWritten() {
  auto mask = rules_.find(0x21), state = rules_.find(0x20), ready = rules_.find(0x27);
  if (mask == rules_.end() || state == rules_.end() || ready == rules_.end()) return;
  const uint32_t enabled = Word(mask->second.data);
  SetWord(state->second.data, enabled);
  const uint32_t stillReady = Word(ready->second.data) & enabled;
  SetWord(ready->second.data, stillReady);
  const uint32_t loading = enabled & ~stillReady;
  const FeatureLoading& load = s_.application.featureLoading;
  Event("feature-state mask " + Hex(enabled) + " written" +
        (loading == 0 ? std::string()
         : load.neverLoads
             ? ": features " + Hex(loading) + " never load"
             : ": features " + Hex(loading) + " load in " + std::to_string(load.loadMs) + " ms"));
  if (loading == 0 || load.neverLoads) return;
  Later(board_.clock.Now() + Ms(load.loadMs), [this, loading] {
    auto state = rules_.find(0x20), ready = rules_.find(0x27);
    // Only what is still enabled by then finishes loading.
    const uint32_t loaded = loading & Word(state->second.data);
    SetWord(ready->second.data, Word(ready->second.data) | loaded);
    if (loaded != 0) Event("features " + Hex(loaded) + " loaded");
  });
}

}  // namespace sim::xcelon
