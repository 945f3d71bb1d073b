#include "kelvar/hostif/xc_settings.h"

#include "kelvar/hostif/settings_common.h"
#include "kelvar/mailbox/corvex_device.h"
#include "kelvar/mailbox/firmware_rules.h"
#include "kelvar/platform/text.h"

namespace kelvar {

XcSettings gXcSettings;

namespace {

// The lock state of firmware setting `rule` as the flags' bit 0 (kMarkLocked).
bool ReadLock(uint32_t rule, uint32_t* lock) {
  uint8_t attribute = 0;
  if (!GetRuleAttribute(rule, &attribute)) return false;
  *lock = (attribute & kAttributeLocked) ? kMarkLocked : 0;
  return true;
}

}  // namespace

FailureCode LoadXcSettings(XcSettings* record) {
  // Only the coprocessor's own fields are read afresh: the host and domain
  // names the user edited, the leave-now flag and the typed password behind
  // them stay.
  FillBytes(record, 0, kXcSettingsLoadedBytes);
  if (FirmwareStatusRestricted(ReadFirmwareStatus(gCorvexDevice))) {
    record->xcState = 0;
    return 0;
  }
  XcStateRecord platform{};
  if (!ReadXcStateRecord(&platform)) return 1;
  record->capabilities = platform.capabilities;
  record->xcState = platform.xcState;
  record->localUpdateMode = platform.localUpdateMode;
  record->stateControlLock = platform.stateControlLock;

  uint32_t lock = 0;
  if (!ReadLock(kRuleLocalUpdateMode, &lock)) return kFailLocalUpdate;
  record->localUpdateFlags |= lock;
  if (!ReadLock(kRuleXcState, &lock)) return kFailXcState;
  record->xcStateFlags |= lock;
  // The password-change lock: read as the coprocessor expects, not used.
  uint32_t passwordLock = 0;
  if (!ReadLock(kRule1, &passwordLock)) return kFailPasswordLock;
  return 0;
}

FailureCode SaveXcSettings(XcSettings* record) {
  if (Marked(record->xcStateFlags)) {
    // The new state takes effect with a coprocessor reset; nothing else is
    // written with it.
    RaiseXcReset();
    return SetRule6(static_cast<uint8_t>(record->xcState)) ? 0 : kFailXcState;
  }
  if (Marked(record->localUpdateFlags)) {
    RaiseXcReset();
    if (!SetRule7(static_cast<uint8_t>(record->localUpdateMode))) return kFailLocalUpdate;
  }
  if (Marked(record->powerPackageFlags) && !SetPowerPackage(record->pendingPowerPackage))
    return kFailPowerPackage;
  return 0;
}

}  // namespace kelvar
