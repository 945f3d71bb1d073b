#include "kelvar/hostif/password_services.h"

#include "kelvar/hostif/settings_common.h"
#include "kelvar/mailbox/message_buffer.h"
#include "kelvar/platform/text.h"

namespace kelvar {

PasswordRecord keptPasswords[2];

namespace {

void Keep(const PasswordRecord* password) {
  CopyBytes(&keptPasswords[0], password, sizeof(PasswordRecord));
  CopyBytes(&keptPasswords[1], password, sizeof(PasswordRecord));
}

// The password messages leave their request (the characters among it) in
// the shared buffer under a short reply; no secret stays there once sent.
constexpr uint16_t kPasswordRequestSize = 76;
void ForgetRequest() {
  FillBytes(MessageBuffer, 0, kPasswordRequestSize);
}

}  // namespace

uint32_t VerifyPassword(const PasswordRecord* passwordRecord) {
  gNoMoreAttempts = false;
  const bool accepted = VerifyPasswordMessage(passwordRecord);
  ForgetRequest();
  if (accepted) {
    Keep(passwordRecord);
    return kPasswordAccepted;
  }
  return gNoMoreAttempts ? kFailNoMoreAttempts : kPasswordWrong;
}

uint32_t SetPassword(const PasswordRecord* passwordRecord) {
  const bool accepted = SetPasswordMessage(&keptPasswords[0], passwordRecord);
  ForgetRequest();
  if (!accepted) return 0;
  Keep(passwordRecord);
  return 1;
}

void ForgetKeptPasswords() {
  FillBytes(keptPasswords, 0, sizeof(keptPasswords));
}

}  // namespace kelvar
