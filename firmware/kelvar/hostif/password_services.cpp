#include "kelvar/hostif/password_services.h"

#include "kelvar/hostif/settings_common.h"
#include "kelvar/platform/text.h"

namespace kelvar {

PasswordRecord keptPasswords[2];

namespace {

void Keep(const PasswordRecord* password) {
  CopyBytes(&keptPasswords[0], password, sizeof(PasswordRecord));
  CopyBytes(&keptPasswords[1], password, sizeof(PasswordRecord));
}

}  // namespace

uint32_t VerifyPassword(const PasswordRecord* passwordRecord) {
  gNoMoreAttempts = false;
  if (VerifyPasswordMessage(passwordRecord)) {
    Keep(passwordRecord);
    return kPasswordAccepted;
  }
  return gNoMoreAttempts ? kFailNoMoreAttempts : kPasswordWrong;
}

uint32_t SetPassword(const PasswordRecord* passwordRecord) {
  if (!SetPasswordMessage(&keptPasswords[0], passwordRecord)) return 0;
  Keep(passwordRecord);
  return 1;
}

void ForgetKeptPasswords() {
  FillBytes(keptPasswords, 0, sizeof(keptPasswords));
}

}  // namespace kelvar
