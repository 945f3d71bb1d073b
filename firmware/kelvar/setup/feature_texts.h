// Texts of the feature configuration branch that follow the feature set in
// force (KTR, Lumora, Dravik, Sorvani).
#pragma once

namespace kelvar {

// Title of the feature configuration menu.
const char* FeatureMenuTitle();
// Note line of the TLS PSK and TLS PKI menus: what "**" items may cause.
const char* PartialUnprovisionNote();
// Progress text shown while a change un-provisions the coprocessor in part.
const char* PartialUnprovisionStatus();

}  // namespace kelvar
