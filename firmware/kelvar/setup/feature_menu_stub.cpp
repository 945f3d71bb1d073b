// Placeholder until the feature configuration menu is built: it shows nothing
// and returns as if the user had left it. Replaced (this file deleted) by the
// real RunFeatureMenu.
#include "kelvar/setup/feature_menu.h"

namespace kelvar {

int RunFeatureMenu(uint32_t) {
  return 1;
}

}  // namespace kelvar
