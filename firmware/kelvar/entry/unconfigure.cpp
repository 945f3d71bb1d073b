// Unconfiguration: the coprocessor's manageability settings back to their
// factory state, on the platform firmware's request or when the kernel
// reports one under way at boot.
#include "kelvar/entry/boot_duties.h"
#include "kelvar/mailbox/kernel_messages.h"
#include "kelvar/platform/console.h"
#include "kelvar/platform/delay.h"
#include "kelvar/state/boot_state.h"

namespace kelvar {
namespace {

constexpr uint32_t kUnconfigurePolls = 60;
constexpr uint32_t kUnconfigurePollMs = 1000;
constexpr uint8_t kUnconfigureFailed = 0x80;

// 'y'/'Y' true, 'n'/'N' false; other keys are ignored.
bool AskYesNo() {
  for (;;) {
    const char c = static_cast<char>(ReadKey() & 0xFF);
    if (c == 'y' || c == 'Y') return true;
    if (c == 'n' || c == 'N') return false;
  }
}

}  // namespace

int Unconfigure(bool request, bool noQuestion) {
  if (request) {
    if (!noQuestion) {
      Print("#C0fFound unconfigure of Tarel(R) XC \n");
      Print("#C0fContinue with unconfiguration (Y/N)\n\n\n");
      if (!AskYesNo()) return kUnconfigureDeclined;
    }
    RequestUnconfigure();  // the states that follow tell how it went
  }
  Print("#C0fTarel(R) XC unconfiguration in progress... \n");
  for (uint32_t poll = 0; poll < kUnconfigurePolls; ++poll) {
    DelayMs(kUnconfigurePollMs);
    uint8_t state = 0;
    if (!GetUnconfigureState(&state) || state == kUnconfigureFailed) {
      Print("#C0fTarel(R) XC unconfiguration failed \n");
      return kUnconfigureRan;
    }
    if (state == 2 || state == 3) {
      Print("#C0fTarel(R) XC unconfiguration success \n");
      return kUnconfigureRan;
    }
  }
  Print("#C0fTarel(R) XC unconfiguration failed \n");
  return kUnconfigureRan;
}

}  // namespace kelvar
