#include "kelvar/setup/login.h"

#include "kelvar/hostif/kernel_services.h"
#include "kelvar/hostif/password_services.h"
#include "kelvar/hostif/settings_common.h"
#include "kelvar/mailbox/message_buffer.h"
#include "kelvar/platform/console.h"
#include "kelvar/platform/keys.h"
#include "kelvar/platform/text.h"
#include "kelvar/setup/setup_state.h"
#include "kelvar/state/build_settings.h"
#include "kelvar/ui/input_buffers.h"
#include "kelvar/ui/message_box.h"
#include "kelvar/ui/prompt_input.h"

namespace kelvar {

namespace {

constexpr char kDefaultPassword[] = KELVAR_DEFAULT_PASSWORD;

// The password buffer with its length word is the password record the
// coprocessor's messages take.
static_assert(sizeof(TextRecord) == sizeof(PasswordRecord));
const PasswordRecord* AsPasswordRecord(const TextRecord& record) {
  return reinterpret_cast<const PasswordRecord*>(&record);
}

// Overwrites with a volatile store, so clearing a secret cannot be optimised
// away as a dead store.
void Wipe(void* data, uint32_t size) {
  volatile uint8_t* p = static_cast<volatile uint8_t*>(data);
  for (uint32_t i = 0; i < size; ++i)
    p[i] = 0;
}

void EmptyPasswordBuffers() {
  Wipe(&gPasswordText, sizeof gPasswordText);
  Wipe(&gSharedText, sizeof gSharedText);
}

// The record's length: the characters before the first zero byte.
uint16_t TypedLength(const TextRecord& record) {
  uint16_t n = 0;
  while (n < kTextRecordChars && record.text[n] != '\0')
    ++n;
  return n;
}

bool IsDefaultPassword(const TextRecord& record) {
  const uint32_t length = sizeof kDefaultPassword - 1;
  if (record.length != length) return false;
  for (uint32_t i = 0; i < length; ++i)
    if (record.text[i] != kDefaultPassword[i]) return false;
  return true;
}

void DiscardTypeAhead() {
  uint16_t key;
  while (PollKey(&key) != 0) {
  }
}

// Asks for a password into the password buffer; with `repeatOnEsc` Esc asks
// again. Returns the key that ended the input.
uint32_t AskPassword(const char* prompt, bool repeatOnEsc) {
  for (;;) {
    const uint32_t key = PromptInput(INPUT_PASSWORD, prompt, 0);
    if (key != KEY_ESC || !repeatOnEsc) return key;
  }
}

}  // namespace

void ForgetTypedPassword() {
  EmptyPasswordBuffers();
  Wipe(MessageBuffer, kMessageBufferSize);
}

LoginOutcome RunLoginStep() {
  if (!gSetup.xcEnabled) return LoginOutcome::NotLoggedIn;

  if (PasswordNotAsked()) {
    // The coprocessor lets the setup in without a prompt; it still expects
    // the verification with the factory-default password on every pass.
    EmptyPasswordBuffers();
    CopyText(kDefaultPassword, gPasswordText.text);
    gPasswordText.length = TypedLength(gPasswordText);
    VerifyPassword(AsPasswordRecord(gPasswordText));
    ForgetTypedPassword();
    return LoginOutcome::NotLoggedIn;
  }

  EmptyPasswordBuffers();
  DiscardTypeAhead();  // keys typed before the prompt never reach it
  if (PromptInput(INPUT_PASSWORD, "#C0fTarel(R) XC Password\n", 0) == KEY_ESC) {
    ForgetTypedPassword();
    return LoginOutcome::Esc;
  }
  gPasswordText.length = TypedLength(gPasswordText);
  const uint32_t result = VerifyPassword(AsPasswordRecord(gPasswordText));
  const bool isDefault = IsDefaultPassword(gPasswordText);
  ForgetTypedPassword();

  switch (result) {
    case kPasswordAccepted:
      gSetup.loggedIn = true;
      if (isDefault) {
        gSetup.forcedChange = true;
        while (ChangePassword() != 0) {
        }
        gSetup.forcedChange = false;
      }
      return LoginOutcome::LoggedIn;
    case kPasswordWrong:
      MessageBox("Invalid Password - Try Again", kErrorNoticeStyle);
      return LoginOutcome::NotLoggedIn;
    case kFailNoMoreAttempts:
      MessageBox("Max password attempts exceeded, system will reboot", kErrorNoticeStyle);
      RequestPlatformReset();
      RequestLeaveSetup();
      return LoginOutcome::LeaveNow;
    default:
      return LoginOutcome::NotLoggedIn;  // a failed exchange: ask again, no message
  }
}

int ChangePassword() {
  const bool forced = gSetup.forcedChange;
  EmptyPasswordBuffers();
  if (AskPassword("#C0fTarel(R) XC New Password\n", forced) == KEY_ESC) {
    ForgetTypedPassword();
    return 0;
  }
  TextRecord first;
  CopyBytes(&first, &gPasswordText, sizeof first);
  first.length = TypedLength(first);
  EmptyPasswordBuffers();

  int result = 0;
  if (AskPassword("#C0fVerify password\n", forced) == KEY_ESC) {
    result = -1;  // cancelled
  } else {
    gPasswordText.length = TypedLength(gPasswordText);
    if (first.length != gPasswordText.length ||
        CompareBytes(first.text, gPasswordText.text, first.length) != 0) {
      Wipe(&first, sizeof first);
      ForgetTypedPassword();
      MessageBox("Password Mismatch - Abort Change", kErrorNoticeStyle);
      return 1;
    }
    if (SetPassword(AsPasswordRecord(gPasswordText)) == 0) result = 1;
  }
  Wipe(&first, sizeof first);
  ForgetTypedPassword();
  if (result == 1) {
    MessageBox("Tarel(R) XC password change rejected", kErrorNoticeStyle);
    return 1;
  }
  return 0;
}

}  // namespace kelvar
