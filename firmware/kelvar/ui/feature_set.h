// The manageability feature set in force for this boot. The setup records it
// at entry from the feature rule word; titles, item texts and the feature
// word of messages follow it.
#pragma once

#include <stdint.h>

namespace kelvar {

// The values are those of bits 12-15 of the feature rule word (KTR stands for
// every other value).
enum class FeatureSet : uint32_t {
  KTR = 0,
  Lumora = 2,
  Dravik = 3,
  Sorvani = 4,
};

// KTR until the setup records the feature set of this boot.
extern FeatureSet gActiveFeatureSet;

// The feature set that bits 12-15 of a feature rule word select.
constexpr FeatureSet FeatureSetFromRuleWord(uint32_t ruleWord) {
  switch ((ruleWord >> 12) & 0xF) {
    case 2:
      return FeatureSet::Lumora;
    case 3:
      return FeatureSet::Dravik;
    case 4:
      return FeatureSet::Sorvani;
    default:
      return FeatureSet::KTR;
  }
}

}  // namespace kelvar
