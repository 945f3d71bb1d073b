// The new XC password of a provisioning block, and what a failure after it
// tells the user. The block is written back only at the very end, so a run
// that fails after the password step leaves the block pending with its old
// current password: if the new one is now in force, the next boot's login
// with the key fails. Every failure from the password step on therefore says
// which password is in force, and finds that out from the coprocessor when
// the password change itself gave no clear answer (a lost or refused reply).
#include "kelvar/mailbox/kernel_messages.h"
#include "kelvar/platform/console.h"
#include "kelvar/provision/provisioning_state.h"

namespace kelvar {

const char kPasswordAlreadyChangedText[] =
    "#C0fThe new Tarel(R) XC password from the USB file is already set.\n"
    "#C0fMake it the file's current password before using the key again.\n";

const char kPasswordUnknownText[] =
    "#C0fNeither Tarel(R) XC password from the USB file is accepted now.\n"
    "#C0fFind out the password in force before using the key again.\n";

bool SetNewXcPassword() {
  ProvisioningState& s = gProvisioning;
  const bool set = SetPasswordMessage(&s.currentPassword, &s.newPassword);
  s.passwordStep = set ? PS_CHANGED : PS_UNKNOWN;
  return set;
}

void WarnAboutPasswordInForce() {
  ProvisioningState& s = gProvisioning;
  if (s.passwordStep == PS_UNKNOWN) {
    // The old password first: when the change did not happen, asking costs
    // the coprocessor's attempt count nothing.
    if (VerifyPasswordMessage(&s.currentPassword)) {
      s.passwordStep = PS_UNCHANGED;
    } else if (VerifyPasswordMessage(&s.newPassword)) {
      s.passwordStep = PS_CHANGED;
    } else {
      Print(kPasswordUnknownText);
      return;
    }
  }
  if (s.passwordStep == PS_CHANGED) Print(kPasswordAlreadyChangedText);
}

}  // namespace kelvar
