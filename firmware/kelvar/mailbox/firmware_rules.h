// Firmware rules the system reads and writes, and the small queries built on
// them. Each is one kernel message unless stated.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace kelvar {

// Rule numbers.
enum : uint32_t {
  kRuleCapabilities = 0x0,
  kRule1 = 0x1,
  kRuleXcState = 0x6,
  kRuleLocalUpdateMode = 0x7,
  kRuleWireless = 0x10,
  kRuleFeatureWord = 0x1D,
  kRuleFeatureState = 0x20,
  kRuleFeatureMask = 0x21,
  kRuleSouthClink = 0x26,
  kRuleFeatureReady = 0x27,
  kRuleIdleM3 = 0x29,
  kRuleStateControlLock = 0xD0000,
  kRuleSyncBits = 0x30000,
  kRuleFingerprintFirst = 0x30001,
  kRuleFingerprintAttribute = 0x30002,
  kRuleRemoteOffers = 0x30005,
  kRuleRemoteAtBoot = 0x30007,
  kRuleConsentCode = 0x3000A,
};

constexpr uint8_t kAttributeLocked = 1u << 1;
constexpr uint8_t kAttributeKeepsFingerprints = 1u << 4;
constexpr uint32_t kFeatureManageability = 1u << 2;
constexpr uint32_t kCapsStateControlLock = 1u << 5;

constexpr uint32_t FeatureSet(uint32_t ruleWord) {
  return (ruleWord >> 12) & 0xF;
}
constexpr uint32_t kFeatureSetLumora = 2;
constexpr uint32_t kFeatureSetDravik = 3;
constexpr uint32_t kFeatureSetSorvani = 4;

bool GetCapabilities(uint32_t* caps);  // checkpoint 0x1009
bool GetRule6(uint16_t* value);        // checkpoint 0x1E06
bool SetRule6(uint8_t value);
bool SetRule7(uint8_t value);
bool SetRule21(uint32_t value);
bool SetRule26(uint8_t value);
bool SetRule29(uint8_t value);
bool GetRule1(uint16_t* value);
bool GetRule26(uint16_t* value);
bool GetRule29(uint16_t* value);
bool GetFeatureState(uint32_t* value);     // rule 0x20
bool GetFeatureReady(uint32_t* value);     // rule 0x27
bool GetFeatureRuleWord(uint32_t* value);  // rule 0x1D; progress byte 0xDA first
bool IsManageabilityEnabled();             // rule 0x20 bit 2; progress 0xD1; a failed read is false
// The same read, telling a failed read (false) from a disabled feature.
bool ReadManageabilityEnabled(bool* enabled);
bool IsSorvaniFeatureSet();        // progress 0xD2
bool TestRule10();                 // progress 0xD8
uint32_t ShowProvisioningState();  // rule 0x30005 bit 2; progress 0xD9; failure 0
uint32_t GetConsentRule();         // rule 0x3000A; checkpoint 0x101E; failure 0

// Checkpoint 0x1E09. 0 when the feature is not enabled (rule 0x20 & mask) or
// does not become ready (rule 0x27 & mask) within 60 reads 500 ms apart.
uint32_t WaitFeatureReady(uint32_t mask);
// The same with `reads` ready reads 500 ms apart (WaitFeatureReady is 60).
uint32_t WaitFeatureReadyFor(uint32_t mask, uint32_t reads);

// The platform information that the XC settings load starts from.
struct XcStateRecord {
  uint32_t capabilities;
  uint16_t xcState;          // rule 6
  uint16_t localUpdateMode;  // rule 7
  uint16_t reserved8;
  uint16_t rule1;
  uint8_t reserved12[12];
  uint16_t stateControlLock;  // rule 0xD0000
  uint16_t reserved26;
};
static_assert(sizeof(XcStateRecord) == 28);
static_assert(offsetof(XcStateRecord, xcState) == 4);
static_assert(offsetof(XcStateRecord, localUpdateMode) == 6);
static_assert(offsetof(XcStateRecord, rule1) == 10);
static_assert(offsetof(XcStateRecord, stateControlLock) == 24);

bool ReadXcStateRecord(XcStateRecord* record);

}  // namespace kelvar
