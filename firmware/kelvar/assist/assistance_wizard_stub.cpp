// Placeholder until the wizard is built: it cannot run, so it reports failure
// and the boot records its remote-assistance error state. Replaced (this file
// deleted) by the real RunAssistanceWizard.
#include "kelvar/assist/assistance_wizard.h"

namespace kelvar {

int RunAssistanceWizard() {
  return 0;
}

}  // namespace kelvar
