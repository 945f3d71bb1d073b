// The XC password: the login of the setup and the password change dialog.
// The coprocessor checks, stores and counts; the setup only sends what the
// user typed and shows the outcome.
#pragma once

#include <stdint.h>

namespace kelvar {

enum class LoginOutcome : uint32_t {
  LoggedIn,     // the password was accepted (and, if it was the default, replaced)
  NotLoggedIn,  // no login this pass (no XC, no password asked, wrong password)
  Esc,          // the user pressed Esc at the prompt
  LeaveNow,     // too many attempts: the platform is being reset
};

// One login step of the main loop, run while not logged in. The main menu
// screen is already drawn.
LoginOutcome RunLoginStep();

// Results of ChangePassword.
constexpr int kPasswordChangeDone = 0;    // changed, or cancelled by the user
constexpr int kPasswordChangeFailed = 1;  // the entries differed or the coprocessor refused
// The coprocessor answers no more (or allows no more attempts): the setup
// has been asked to leave.
constexpr int kPasswordChangeLeave = 2;

// Asks for a new password twice and sends it. While a forced change is on,
// Esc asks the same prompt again; a forced change ends when the password is
// changed, or with kPasswordChangeLeave.
int ChangePassword();

// Clears every copy of a typed password the setup holds: the password and
// shared text buffers and the message buffer the password travelled in.
void ForgetTypedPassword();

}  // namespace kelvar
