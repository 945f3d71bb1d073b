/*
 * Holds the feature set in force, KTR until the setup records it.
 */
#include "kelvar/ui/feature_set.h"

namespace kelvar {

FeatureSet gActiveFeatureSet = FeatureSet::KTR;

}  // namespace kelvar
