// The coprocessor password as the setup checks and changes it, and the two
// kept copies of the password the coprocessor last accepted (the current
// password that a later change must present).
#pragma once

#include <stdint.h>

#include "kelvar/mailbox/kernel_messages.h"

namespace kelvar {

constexpr uint32_t kPasswordAccepted = 0;
constexpr uint32_t kPasswordWrong = 1;
// kFailNoMoreAttempts (0x1000A): the coprocessor refuses further attempts.
// No answer (or a reply that is not the check's): nothing is known.
constexpr uint32_t kPasswordNotAnswered = 2;

// Results of SetPassword.
constexpr uint32_t kPasswordChangeRefused = 0;
constexpr uint32_t kPasswordChanged = 1;
// Neither the change nor the check after it was answered: which password
// the coprocessor holds is unknown. (kFailNoMoreAttempts when the check was
// answered with "no further attempts".)
constexpr uint32_t kPasswordChangeNotAnswered = 2;

// Two copies of the current password, replaced after every accepted
// verification and every accepted change.
extern PasswordRecord keptPasswords[2];

// Sends the password for verification. 0 accepted (the record becomes the
// kept current password), 1 wrong, 0x1000A when the coprocessor's attempt
// limit was reached, kPasswordNotAnswered without a reply.
uint32_t VerifyPassword(const PasswordRecord* passwordRecord);
// Sends the new password with the kept current one. kPasswordChanged when
// the coprocessor took it (the new password becomes the kept current
// password), kPasswordChangeRefused when it said no. When its reply is lost
// the coprocessor may have taken the password all the same, and the kept
// copy would then be stale for every later change: the new password is
// verified to find out which one is current (changed when it is accepted,
// refused when it is wrong). kPasswordChangeNotAnswered or
// kFailNoMoreAttempts when that check cannot tell.
uint32_t SetPassword(const PasswordRecord* passwordRecord);

// Clears the kept copies (a secret is not left in memory longer than the
// run that needs it; also for hosts that run several boots in one process).
void ForgetKeptPasswords();

}  // namespace kelvar
