// The general settings record: the protected real-time clock (PRTC) and the
// idle timeout, which the platform configuration menus edit and mark, loaded
// and saved over the host-interface link.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "kelvar/ui/failure_code.h"

namespace kelvar {

#pragma pack(push, 1)

// BCD values as the PRTC menu enters them, in UTC.
struct PrtcTime {
  uint16_t year;
  uint8_t month;
  uint8_t day;
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
};
static_assert(sizeof(PrtcTime) == 7);

struct GeneralSettings {
  uint32_t prtcFlags;  // kMarkChanged
  PrtcTime prtc;
  uint32_t prtcSpare;         // cleared with the PRTC flags; nothing reads it
  uint32_t idleTimeoutFlags;  // kMarkChanged
  uint16_t idleTimeout;       // minutes, 1 to 65535
};

#pragma pack(pop)

static_assert(offsetof(GeneralSettings, prtcSpare) == 11);
static_assert(offsetof(GeneralSettings, idleTimeout) == 19);

// The record the setup edits.
extern GeneralSettings gGeneralSettings;
// Successful loads of the record in this run.
extern uint32_t generalSettingsLoads;

// Waits for the feature set in force when rule 0x30005 offers the feature
// items, then reads the idle timeout unless it is marked. Returns 0, 1, 2,
// 3, kFailFeatureUnavailable or kFailIdleTimeout.
FailureCode LoadGeneralSettings(GeneralSettings* record);
// Writes a marked idle timeout, then, when the feature rule word lets the
// feature settings be written, a marked PRTC. Returns 0, 1, 2,
// kFailIdleTimeout or kFailPrtc.
FailureCode SaveGeneralSettings(GeneralSettings* record);

void ResetGeneralSettingsState();

}  // namespace kelvar
