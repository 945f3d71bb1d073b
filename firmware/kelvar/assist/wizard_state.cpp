#include "kelvar/assist/wizard_state.h"

namespace kelvar {

WizardState gWizard;

}  // namespace kelvar
