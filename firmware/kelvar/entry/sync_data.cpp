// The firmware's "XC-BIOS Sync Data": the manageability values the platform
// firmware keeps, brought in line with the coprocessor's rules at the end of
// every boot. A change of the feature bits needs a platform reset.
#include "kelvar/entry/boot_flow.h"
#include "kelvar/mailbox/firmware_rules.h"
#include "kelvar/mailbox/kernel_messages.h"
#include "kelvar/platform/checkpoint.h"
#include "kelvar/platform/flat.h"
#include "kelvar/state/boot_state.h"

namespace kelvar {

// Only an XC state (rule 6) that reads 1 refreshes the copy; the reference
// copy, marked changed or not, is always written back.
bool SyncStep() {
  Checkpoint(0x1012);
  const uint32_t address = gBoot.frame.syncDataAddress;
  SyncData reference;
  CopyFromFlat(address, &gBoot.sync, sizeof gBoot.sync);
  CopyFromFlat(address, &reference, sizeof reference);
  if (gBoot.sync.signature != kFrameSignature) return false;

  uint16_t xcState = 0;
  if (GetRule6(&xcState) && xcState == 1) {
    gBoot.sync.remoteAvailable =
        (gBoot.remoteConnectionAvailable || gBoot.remoteAssistanceAvailable) ? 1 : 0;
    gBoot.sync.manageabilityEnabled = gBoot.manageabilityEnabled ? 1 : 0;
    if (gBoot.manageabilityEnabled || gBoot.sorvani) {
      uint8_t bits[4] = {0, 0, 0, 0};
      if (!GetRule(kRuleSyncBits, bits, 4)) return false;
      gBoot.sync.featureBits = static_cast<uint8_t>(((bits[0] >> 2) & 1) | (bits[0] & 1) << 1);
      gBoot.sync.rule30000Bit4 = (bits[0] >> 4) & 1;
    } else {
      gBoot.sync.featureBits = 0;
      gBoot.sync.rule30000Bit4 = 0;
    }
  }

  bool changed = false;
  auto take = [&changed](uint8_t& kept, uint8_t now) {
    if (kept == now) return false;
    kept = now;
    changed = true;
    return true;
  };
  take(reference.manageabilityEnabled, gBoot.sync.manageabilityEnabled);
  take(reference.remoteAvailable, gBoot.sync.remoteAvailable);
  if (take(reference.featureBits, gBoot.sync.featureBits)) gBoot.xcResetRequested = true;
  take(reference.rule30000Bit4, gBoot.sync.rule30000Bit4);
  reference.changed = changed ? 1 : 0;
  CopyToFlat(&reference, address, sizeof reference);
  return true;
}

}  // namespace kelvar
