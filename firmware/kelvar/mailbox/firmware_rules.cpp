/*
 * Turns kernel rule reads and writes into typed queries. Each getter goes through Read32 or
 * ReadByte, which call GetRule with a 4- or 1-byte limit and widen the bytes little-endian. Each
 * setter passes one byte, or four little-endian bytes, to SetRule. Some calls first emit a
 * checkpoint or a progress byte. WaitFeatureReadyFor polls the ready rule only after the state
 * rule shows the feature enabled. ReadXcStateRecord chains several reads into one record and stops
 * at the first failure.
 */
#include "kelvar/mailbox/firmware_rules.h"

#include "kelvar/mailbox/corvex_device.h"
#include "kelvar/mailbox/corvex_transport.h"
#include "kelvar/mailbox/kernel_messages.h"
#include "kelvar/platform/checkpoint.h"
#include "kelvar/platform/delay.h"

namespace kelvar {
namespace {

constexpr uint32_t kFeatureReadyTries = 60;
constexpr uint32_t kFeatureReadyPollMs = 500;

// Rules of up to four bytes, zero-extended (a shorter reply fills the low bytes).
bool Read32(uint32_t id, uint32_t* value) {
  uint8_t bytes[4] = {0, 0, 0, 0};
  // GetRule fails when the rule's data is longer than 4 bytes, so an oversized rule is a failure
  // here, never a truncated value.
  if (!GetRule(id, bytes, 4)) return false;
  *value = bytes[0] | static_cast<uint32_t>(bytes[1]) << 8 | static_cast<uint32_t>(bytes[2]) << 16 |
           static_cast<uint32_t>(bytes[3]) << 24;
  return true;
}

bool ReadByte(uint32_t id, uint16_t* value) {
  uint8_t byte = 0;
  // A rule with more than one data byte fails here; the byte is widened to 16 bits in *value.
  if (!GetRule(id, &byte, 1)) return false;
  *value = byte;
  return true;
}

bool WriteByte(uint32_t id, uint8_t value) {
  return SetRule(id, &value, 1);
}

}  // namespace

bool GetCapabilities(uint32_t* caps) {
  Checkpoint(0x1009);
  return Read32(kRuleCapabilities, caps);
}

bool GetRule6(uint16_t* value) {
  Checkpoint(0x1E06);
  return ReadByte(kRuleXcState, value);
}

bool SetRule6(uint8_t value) {
  return WriteByte(kRuleXcState, value);
}
bool SetRule7(uint8_t value) {
  return WriteByte(kRuleLocalUpdateMode, value);
}
bool SetRule26(uint8_t value) {
  return WriteByte(kRuleSouthClink, value);
}
bool SetRule29(uint8_t value) {
  return WriteByte(kRuleIdleM3, value);
}
bool SetRule21(uint32_t value) {
  // Little-endian: 0x12345678 goes out as the bytes 78 56 34 12.
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return SetRule(kRuleFeatureMask, bytes, 4);
}

bool GetRule1(uint16_t* value) {
  return ReadByte(kRule1, value);
}
bool GetRule26(uint16_t* value) {
  return ReadByte(kRuleSouthClink, value);
}
bool GetRule29(uint16_t* value) {
  return ReadByte(kRuleIdleM3, value);
}
bool GetFeatureState(uint32_t* value) {
  return Read32(kRuleFeatureState, value);
}
bool GetFeatureReady(uint32_t* value) {
  return Read32(kRuleFeatureReady, value);
}

bool GetFeatureRuleWord(uint32_t* value) {
  ProgressByte(0xDA);
  return Read32(kRuleFeatureWord, value);
}

bool IsManageabilityEnabled() {
  bool enabled = false;
  return ReadManageabilityEnabled(&enabled) && enabled;
}

bool ReadManageabilityEnabled(bool* enabled) {
  ProgressByte(0xD1);
  uint32_t state = 0;
  if (!Read32(kRuleFeatureState, &state)) return false;
  *enabled = (state & kFeatureManageability) != 0;
  return true;
}

bool IsSorvaniFeatureSet() {
  ProgressByte(0xD2);
  uint32_t state = 0;
  Read32(kRuleFeatureState, &state);  // read as the firmware expects, not used
  uint32_t word = 0;
  // The set number is bits 12-15 of the rule word: 0x4000 gives 4, the Sorvani set. A failed word
  // read is false.
  return Read32(kRuleFeatureWord, &word) && FeatureSet(word) == kFeatureSetSorvani;
}

bool TestRule10() {
  ProgressByte(0xD8);
  uint32_t value = 0;
  if (!Read32(kRuleWireless, &value)) return false;
  // Only the low byte of the rule counts: 0x83 is accepted, while 0x80 and 0x85 are not.
  const uint8_t first = static_cast<uint8_t>(value);
  return first >= 0x81 && first <= 0x84;
}

uint32_t ShowProvisioningState() {
  ProgressByte(0xD9);
  uint32_t value = 0;
  if (!Read32(kRuleRemoteOffers, &value)) return 0;
  // Bit 2 alone: a value of 0x04 gives 1 and 0x03 gives 0. A failed read also gives 0.
  return (value >> 2) & 1;
}

uint32_t GetConsentRule() {
  Checkpoint(0x101E);
  uint32_t value = 0;
  return Read32(kRuleConsentCode, &value) ? value : 0;
}

uint32_t WaitFeatureReady(uint32_t mask) {
  return WaitFeatureReadyFor(mask, kFeatureReadyTries);
}

uint32_t WaitFeatureReadyFor(uint32_t mask, uint32_t reads) {
  Checkpoint(0x1E09);
  uint32_t state = 0;
  // A failed state read, or a feature not enabled in the mask, returns 0 without polling. With
  // reads of 0 the answer is 0 whatever the state.
  if (!GetFeatureState(&state) || (state & mask) == 0) return 0;
  for (uint32_t i = 0; i < reads; ++i) {
    uint32_t ready = 0;
    // A failed ready read counts as not ready. Each miss costs 500 ms, so 60 reads wait about 30 s
    // at most.
    if (GetFeatureReady(&ready) && (ready & mask) != 0) return 1;
    DelayMs(kFeatureReadyPollMs);
  }
  return 0;
}

bool ReadXcStateRecord(XcStateRecord* record) {
  if (!GetRule6(&record->xcState)) return false;
  // State 0 ends the read as success and leaves every other field as the caller had it.
  if (record->xcState == 0) return true;
  if (!GetCapabilities(&record->capabilities)) return false;
  // Capabilities of 0 make the read wait up to 15 s for the kernel-normal state before going on; a
  // time-out fails the whole record.
  if (record->capabilities == 0 && !WaitKernelNormal(gCorvexDevice)) return false;
  if (!ReadByte(kRuleLocalUpdateMode, &record->localUpdateMode)) return false;
  if (record->capabilities & kCapsStateControlLock) {
    if (!ReadByte(kRuleStateControlLock, &record->stateControlLock)) return false;
  } else {
    record->stateControlLock = 0;
  }
  return ReadByte(kRule1, &record->rule1);
}

}  // namespace kelvar
