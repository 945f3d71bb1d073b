// The XC settings record: the coprocessor's own settings (state, local
// firmware update, password change, power package), the host and domain
// names that the network name menus edit, and the setup's leave-now flag.
// Loaded from firmware rules and rule attributes (kernel messages, no
// host-interface link) and saved the same way.
//
// The coprocessor's firmware status, which the load reads first, is the
// mailbox device's ReadFirmwareStatus(gCorvexDevice): one read of register
// 0x40 of the device the frame named, under one name.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "kelvar/hostif/feature_settings.h"
#include "kelvar/mailbox/kernel_messages.h"
#include "kelvar/ui/failure_code.h"

namespace kelvar {

constexpr uint16_t kPowerPackageIdSize = 16;

#pragma pack(push, 1)

struct XcSettings {
  uint32_t capabilities;         // firmware rule 0
  uint32_t xcStateFlags;         // kMarkLocked, kMarkChanged
  uint32_t xcState;              // 0 disabled, 1 enabled (rule 6)
  uint32_t localUpdateFlags;     // kMarkLocked, kMarkChanged
  uint32_t localUpdateMode;      // 0 disabled, 1 enabled, 2 password protected (rule 7)
  uint32_t passwordChangeFlags;  // kMarkChanged: a new password was entered
  PasswordRecord newPassword;
  uint32_t powerPackageFlags;  // kMarkChanged: a new active package was chosen
  uint8_t pendingPowerPackage[kPowerPackageIdSize];
  uint16_t stateControlLock;  // non-zero: XC state control is not offered
  HostNameText hostName;      // edited by the network name menus
  uint32_t leaveNow;          // the setup's leave-now flag; the load keeps it
  LongText domainName;        // edited by the network name menus
  PasswordRecord password;    // typed password
};

#pragma pack(pop)

static_assert(offsetof(XcSettings, newPassword) == 24);
static_assert(offsetof(XcSettings, stateControlLock) == 126);
static_assert(offsetof(XcSettings, hostName) == 128);
static_assert(offsetof(XcSettings, domainName) == 214);
static_assert(sizeof(XcSettings) == 554);
// The fields a load clears: everything before the host name.
constexpr uint16_t kXcSettingsLoadedBytes = offsetof(XcSettings, hostName);

// The record the setup edits.
extern XcSettings gXcSettings;

// Firmware status values that mean the coprocessor is not in a normal
// operating state: state 6 (restricted) in bits 0-3, or operating mode 3 in
// bits 16-19. The coprocessor then answers no settings command.
constexpr bool FirmwareStatusRestricted(uint32_t status) {
  return (status & 0xF) == 6 || ((status >> 16) & 0xF) == 3;
}

// Clears the fields before the host name, then reads the capability word,
// XC state, local firmware update mode and state-control lock, and the lock
// state of settings 7, 6 and 1. On a restricted coprocessor it stops after
// the clear with the XC state 0 and returns 0.
// Returns 0, 1 (platform information), kFailLocalUpdate, kFailXcState or
// kFailPasswordLock.
FailureCode LoadXcSettings(XcSettings* record);
// A changed XC state is sent alone (raising the XC reset flag); otherwise a
// changed local firmware update mode (raising the XC reset flag) and a
// chosen power package. Returns 0, kFailXcState, kFailLocalUpdate or
// kFailPowerPackage.
FailureCode SaveXcSettings(XcSettings* record);

}  // namespace kelvar
