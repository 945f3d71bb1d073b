// Entering the setup from the boot: the coprocessor's application is told
// before (and may refuse the setup) and after.
#include "kelvar/entry/boot_flow.h"
#include "kelvar/hostif/config_provisioning.h"
#include "kelvar/hostif/host_if_link.h"
#include "kelvar/setup/run_setup.h"
#include "kelvar/state/boot_state.h"

namespace kelvar {
namespace {

// The notification in its own link bracket, only when manageability is
// enabled. False when the application refused the setup (status 51 before
// it), which clears the error state.
bool NotifyBracket(uint32_t phase) {
  if (!gBoot.manageabilityEnabled) return true;
  if (!OpenHostIfLink()) {
    gBoot.errorState = ES_LINK_OPEN;
    return true;
  }
  uint32_t status = 0;
  const bool sent = NotifyBootPrompt(phase, &status);
  const bool refused = phase == 0 && status == kBootPromptRefused;
  if (!sent && !refused) gBoot.errorState = ES_BOOT_PROMPT;
  if (!CloseHostIfLink()) gBoot.errorState = ES_LINK_CLOSE;
  if (refused) {
    gBoot.errorState = ES_NONE;
    return false;
  }
  return true;
}

}  // namespace

void EnterSetup() {
  if (!NotifyBracket(0)) return;
  EnsureConsoleOpen();
  RunSetup(gBoot.frame);
  NotifyBracket(1);
}

}  // namespace kelvar
