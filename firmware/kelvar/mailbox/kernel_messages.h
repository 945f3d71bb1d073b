// Messages of the coprocessor's firmware kernel: fixed coprocessor address 7,
// host address 0, no connection and no credits. Every request and reply is
// built in MessageBuffer behind a 4-byte KernelHeader; every message returns
// false on a transport failure, a reply with another command byte or (where
// tested) a non-zero result, and then leaves the caller's output alone. No
// message is retried. Before MailboxInit found the register block every
// message fails at once and touches nothing.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace kelvar {

struct KernelHeader {
  uint8_t group;
  uint8_t command;  // bits 0-6; bit 7 set in replies
  uint8_t reserved;
  uint8_t result;  // replies: 0 = success
};
static_assert(sizeof(KernelHeader) == 4);
static_assert(offsetof(KernelHeader, result) == 3);

constexpr uint8_t kKernelAddress = 7;
constexpr uint8_t kKernelHostAddress = 0;
constexpr uint8_t kReplyBit = 0x80;

// The firmware version reply: four numbers and eight bytes passed through.
struct FirmwareVersion {
  uint16_t minor;
  uint16_t major;
  uint16_t build;
  uint16_t hotfix;
  uint8_t extra[8];
};
static_assert(sizeof(FirmwareVersion) == 16);
static_assert(offsetof(FirmwareVersion, hotfix) == 6);

// A typed password: 16-bit length, then the characters.
constexpr uint16_t kPasswordCharacters = 80;
struct PasswordRecord {
  uint16_t length;
  char text[kPasswordCharacters];
};
static_assert(sizeof(PasswordRecord) == 82);

constexpr uint16_t kPowerPackageIdLength = 16;
constexpr uint16_t kPowerPackageInfoLength = 64;

// Set when the coprocessor answered a password check with "no further attempts".
extern bool gNoMoreAttempts;

// Version word: minor in bits 0-15, major in bits 16-31.
bool GetKernelVersion(uint32_t* version);
// Accepts the reply whatever its result.
bool GetFirmwareVersion(FirmwareVersion* version);
bool SendProcessorBrand(uint8_t a, uint8_t brand, uint8_t changed);
bool RequestUnconfigure();
// The state travels in the reply's result byte (1 running, 2 or 3 done, 0x80 failed).
bool GetUnconfigureState(uint8_t* state);
// Rule `id` into `out` when its data length is at most `maximum`; `length`
// (optional) receives the data length.
bool GetRule(uint32_t id, void* out, uint8_t maximum, uint8_t* length = nullptr);
// Rule 6 with a first byte of 1 is not sent: the coprocessor is told through
// configuration byte 0x4F and answers with the rule-write reply (within 15 s).
bool SetRule(uint32_t id, const void* data, uint8_t length);
bool GetRuleAttribute(uint32_t id, uint8_t* attribute);
// True when the last kernel message got a well-formed reply (its command,
// its length), whatever the reply's result: a refusal, not a lost reply.
bool KernelReplyArrived();
bool VerifyPasswordMessage(const PasswordRecord* password);
bool SetPasswordMessage(const PasswordRecord* current, const PasswordRecord* replacement);
// Copies the first count * 16 + 8 bytes of the reply (header included) into
// `out`; fails when they do not fit in `capacity`.
bool ListPowerPackages(void* out, uint16_t capacity);
bool SetPowerPackage(const uint8_t* identifier);
bool GetPowerPackageInfo(const uint8_t* identifier, uint8_t* info);
bool GetActivePowerPackage(uint8_t* identifier);
// Asks for a coprocessor reset, waits 1 s and reports success whatever the reply.
bool ResetRequest();

}  // namespace kelvar
