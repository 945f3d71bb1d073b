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

// Two copies of the current password, replaced after every accepted
// verification and every accepted change.
extern PasswordRecord keptPasswords[2];

// Sends the password for verification. 0 accepted (the record becomes the
// kept current password), 1 wrong, 0x1000A when the coprocessor's attempt
// limit was reached.
uint32_t VerifyPassword(const PasswordRecord* passwordRecord);
// Sends the new password with the kept current one. Non-zero when accepted
// (the new password becomes the kept current password).
uint32_t SetPassword(const PasswordRecord* passwordRecord);

// Clears the kept copies (a secret is not left in memory longer than the
// run that needs it; also for hosts that run several boots in one process).
void ForgetKeptPasswords();

}  // namespace kelvar
