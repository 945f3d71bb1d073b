/*
 * Picks the feature configuration texts by the active feature set. Each function switches on
 * gActiveFeatureSet and returns the KTR text for any set without its own case.
 */
#include "kelvar/setup/feature_texts.h"

#include "kelvar/ui/feature_set.h"

namespace kelvar {

const char* FeatureMenuTitle() {
  switch (gActiveFeatureSet) {
    case FeatureSet::Lumora:
      return "#C0f[#C09TAREL(R) LUMORA CONFIGURATION#C0f]";
    case FeatureSet::Dravik:
      return "#C0f[#C09DRAVIK UPGRADE#C0f]";
    case FeatureSet::Sorvani:
      return "#C0f[#C09TAREL(R) SORVANI TECH CONFIGURATION#C0f]";
    default:
      return "#C0f[#C09TAREL(R) KTR CONFIGURATION#C0f]";
  }
}

// Here and in PartialUnprovisionStatus there is no Sorvani case, so Sorvani gets the KTR text,
// unlike the title.
const char* PartialUnprovisionNote() {
  switch (gActiveFeatureSet) {
    case FeatureSet::Lumora:
      return "** - may cause Tarel(R) Lumora partial unprovision";
    case FeatureSet::Dravik:
      return "** - may cause Tarel(R) Dravik Upgrade partial unprovision";
    default:
      return "** - may cause Tarel(R) KTR partial unprovision";
  }
}

const char* PartialUnprovisionStatus() {
  switch (gActiveFeatureSet) {
    case FeatureSet::Lumora:
      return "#C1bUn-Provision Tarel(R) Lumora in progress...";
    case FeatureSet::Dravik:
      return "#C1bUn-Provision Dravik Upgrade in progress...";
    default:
      return "#C1bUn-Provision Tarel(R) KTR in progress...";
  }
}

}  // namespace kelvar
