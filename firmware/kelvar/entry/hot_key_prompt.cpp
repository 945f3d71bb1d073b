// The hot-key window of the power-on screen, and the selection between the
// setup and a remote connection.
#include "kelvar/entry/boot_flow.h"
#include "kelvar/platform/checkpoint.h"
#include "kelvar/platform/console.h"
#include "kelvar/platform/delay.h"
#include "kelvar/platform/keys.h"
#include "kelvar/state/boot_state.h"

namespace kelvar {
namespace {

// 2650 polls 1 ms apart: the window the power-on screen leaves for a key.
constexpr uint32_t kHotKeyPolls = 2650;

bool Has(uint16_t option) {
  return (gBoot.frame.bootOptions & option) != 0;
}

void FlushKeys() {
  uint16_t key = 0;
  while (PollKey(&key) && key != 0) {
  }
}

// The first of `wanted` pressed within the window (other keys are ignored),
// or 0 when the window closed.
uint16_t WaitForKey(const uint16_t* wanted, uint32_t count) {
  for (uint32_t poll = 0; poll < kHotKeyPolls; ++poll) {
    uint16_t key = 0;
    if (PollKey(&key))
      for (uint32_t i = 0; i < count; ++i)
        if (key == wanted[i]) return key;
    DelayMs(1);
  }
  return 0;
}

}  // namespace

void HotKeyPrompt() {
  const bool directed = Has(BO_ENTER_SETUP) && !Has(BO_OFFER_CHOICE);
  if (Has(BO_FIRMWARE_REQUEST) || Has(BO_QUIET)) {
    // The firmware handled the hot key itself (or the boot is quiet): no
    // window, but a setup it asked for is entered at once.
    if (directed) EnterSetup();
    return;
  }
  if (Has(BO_OFFER_CHOICE)) {
    Print("#C0fPress #C70<CTRL-P>#C0f to enter Tarel(R) XC Setup or Remote Assistance \n");
    FlushKeys();
    const uint16_t keys[] = {KEY_CTRL_P, KEY_ESC};
    if (WaitForKey(keys, 2) == KEY_CTRL_P) gBoot.choiceRequested = true;
    return;
  }
  if (gBoot.remoteConnectionAvailable || gBoot.remoteAssistanceAvailable) {
    Checkpoint(0x100E);
    if (gBoot.featureRuleWord & (1u << 4))
      Print("#C0fPress #C70<CTRL-ALT-F1>#C0f to enter Remote Assistance \n");
    else if (gBoot.featureRuleWord & (1u << 5))
      Print("#C0fPress #C70<CTRL-ALT-F1>#C0f to enter Tarel(R) Sorvani Technology\n");
  }
  Checkpoint(0x100D);
  Print("#C0fPress #C70<CTRL-P>#C0f to enter Tarel(R) XC Setup \n");
  FlushKeys();
  // Ctrl-Alt-F1 is accepted whether or not its line was shown.
  const uint16_t keys[] = {KEY_CTRL_P, KEY_CTRL_ALT_F1, KEY_ESC};
  const uint16_t key = WaitForKey(keys, 3);
  if (key == KEY_CTRL_P) gBoot.setupRequested = true;
  if (key == KEY_CTRL_ALT_F1) gBoot.remoteRequested = true;
}

bool Selection() {
  Checkpoint(0x100F);
  if (gBoot.provisioningPending || !gBoot.choiceRequested) return true;
  Print("#C0fPress 1 to enter XC configuration screens\n");
  if (gBoot.remoteConnectionAvailable || gBoot.remoteAssistanceAvailable)
    Print("#C0fPress 2 to initiate a remote connection\n");
  for (;;) {
    uint16_t key = 0;
    if (!PollKey(&key)) continue;
    if (key == KEY_1) {
      gBoot.setupRequested = true;
      return true;
    }
    if (key == KEY_2) {
      gBoot.remoteRequested = true;
      return true;
    }
    if (key == KEY_ESC) return false;
  }
}

}  // namespace kelvar
