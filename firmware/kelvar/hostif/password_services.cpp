#include "kelvar/hostif/password_services.h"

#include "kelvar/hostif/settings_common.h"
#include "kelvar/mailbox/message_buffer.h"
#include "kelvar/platform/text.h"

namespace kelvar {

PasswordRecord keptPasswords[2];

namespace {

// Keeps the password's own characters only: whatever the record holds
// after them (the leftovers of an abandoned entry) is not a password and is
// not copied.
void Keep(const PasswordRecord* password) {
  const uint16_t length =
      password->length < kPasswordCharacters ? password->length : kPasswordCharacters;
  for (PasswordRecord& kept : keptPasswords) {
    FillBytes(&kept, 0, sizeof(PasswordRecord));
    kept.length = length;
    CopyBytes(kept.text, password->text, length);
  }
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
  if (gNoMoreAttempts) return kFailNoMoreAttempts;
  return KernelReplyArrived() ? kPasswordWrong : kPasswordNotAnswered;
}

uint32_t SetPassword(const PasswordRecord* passwordRecord) {
  const bool accepted = SetPasswordMessage(&keptPasswords[0], passwordRecord);
  const bool answered = KernelReplyArrived();
  ForgetRequest();
  if (accepted) {
    Keep(passwordRecord);
    return kPasswordChanged;
  }
  if (answered) return kPasswordChangeRefused;
  // The reply is lost, not the request: ask the coprocessor whether the new
  // password is the current one now (an accepted check keeps it).
  switch (VerifyPassword(passwordRecord)) {
    case kPasswordAccepted:
      return kPasswordChanged;
    case kPasswordWrong:
      return kPasswordChangeRefused;
    case kFailNoMoreAttempts:
      return kFailNoMoreAttempts;
    default:
      return kPasswordChangeNotAnswered;
  }
}

void ForgetKeptPasswords() {
  FillBytes(keptPasswords, 0, sizeof(keptPasswords));
}

}  // namespace kelvar
