/*
 * Wraps the redirection and access commands of the configuration group. Four local helpers build
 * the fixed-size requests and read replies past the 4-byte status, handling one or two 32-bit
 * values in either direction. The public wrappers emit their checkpoint where they have one, then
 * hand off to a helper, widening 16-bit settings to 32-bit request words. Outputs are written only
 * after the command succeeds.
 */
#include "kelvar/hostif/config_redirection.h"

#include "kelvar/hostif/wire_bytes.h"
#include "kelvar/hostif/wrapper_support.h"
#include "kelvar/platform/checkpoint.h"

namespace kelvar {

namespace {

bool GetValue(uint32_t command, uint16_t minReply, uint32_t* value) {
  if (!HostIfCommand(command, 0, minReply)) return false;
  *value = GetLe32(ReplyPayload() + 4);
  return true;
}

bool SetValue(uint32_t command, uint32_t value) {
  PutLe32(RequestPayload(), value);
  return HostIfCommand(command, 4, 4);
}

bool SetPair(uint32_t command, uint32_t first, uint32_t second) {
  PutLe32(RequestPayload(), first);
  PutLe32(RequestPayload() + 4, second);
  return HostIfCommand(command, 8, 4);
}

// A minimum of 12 is the status and both values, so neither output is written unless both arrived.
bool GetPair(uint32_t command, uint32_t* first, uint32_t* second) {
  if (!HostIfCommand(command, 0, 12)) return false;
  *first = GetLe32(ReplyPayload() + 4);
  *second = GetLe32(ReplyPayload() + 8);
  return true;
}

}  // namespace

bool GetSolIder(uint32_t* flags) {
  Checkpoint(0xB016);
  return GetValue(0x04000058, 8, flags);
}

// Each 16-bit flag goes out as its own 32-bit word, SOL first, in an 8-byte request.
bool SetSolIder(uint16_t sol, uint16_t ider) {
  Checkpoint(0xB017);
  return SetPair(0x04000014, sol, ider);
}

bool GetSolIderAuthentication(uint16_t* value) {
  if (!HostIfCommand(0x04000023, 0, 8)) return false;
  *value = GetLe16(ReplyPayload() + 4);
  return true;
}

bool SetSolIderAuthentication(uint16_t value) {
  Checkpoint(0xB01A);
  return SetValue(0x04000016, value);
}

bool GetKvmState(uint32_t* enabled) {
  return GetValue(0x0400006F, 8, enabled);
}

bool SetKvmState(uint32_t enabled) {
  return SetValue(0x0400006E, enabled);
}

bool GetOptInPolicy(uint32_t* optIn, uint32_t* remote) {
  return GetPair(0x0400006D, optIn, remote);
}

bool SetOptInPolicy(uint32_t optIn, uint32_t remote) {
  return SetPair(0x0400006C, optIn, remote);
}

bool GetOptInAvailability(uint32_t* allowed, uint32_t* remoteConfigurable) {
  return GetPair(0x04000076, allowed, remoteConfigurable);
}

bool GetLegacyRedirectionMode(uint32_t* value) {
  Checkpoint(0xB069);
  return GetValue(0x04000064, 7, value);
}

bool SetLegacyRedirectionMode(uint32_t value) {
  Checkpoint(0xB06A);
  return SetValue(0x04000063, value);
}

bool GetPasswordPolicy(uint32_t* policy) {
  Checkpoint(0xB035);
  if (!HostIfCommand(0x0400004C, 0, 8)) return false;
  *policy = GetLe16(ReplyPayload() + 4);
  return true;
}

bool SetPasswordPolicy(uint32_t policy) {
  Checkpoint(0xB036);
  return SetValue(0x0400004B, policy);
}

bool GetIdleTimeout(uint16_t* minutes) {
  // The minimum of 6 is the status and the 16-bit minutes. This read takes 16 bits, while
  // SetIdleTimeout sends 32.
  if (!HostIfCommand(0x04000031, 0, 6)) return false;
  *minutes = GetLe16(ReplyPayload() + 4);
  return true;
}

bool SetIdleTimeout(uint16_t minutes) {
  Checkpoint(0xB02F);
  return SetValue(0x04000032, minutes);
}

bool SetPrtc(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
             uint8_t second) {
  Checkpoint(0xB031);
  // The 8-byte request is the year (16 bits, little-endian), then month, day, hour, minute and
  // second, then a zero final byte.
  uint8_t* p = RequestPayload();
  PutLe16(p, year);
  p[2] = month;
  p[3] = day;
  p[4] = hour;
  p[5] = minute;
  p[6] = second;
  p[7] = 0;
  return HostIfCommand(0x04000026, 8, 4);
}

}  // namespace kelvar
