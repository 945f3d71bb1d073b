// Placeholder until the feature toggles are built: nothing can be switched,
// so every toggle reports a failed service. Replaced (this file deleted) by
// the real ToggleFeatureState.
#include "kelvar/setup/feature_state.h"

namespace kelvar {

int ToggleFeatureState(uint32_t, uint32_t&, uint32_t) {
  return 1;
}

const char* FeatureStateName(uint32_t) {
  return "";
}

}  // namespace kelvar
