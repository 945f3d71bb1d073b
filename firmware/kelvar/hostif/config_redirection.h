// Configuration group (0x04): redirection and access settings: SOL/IDER and
// their authentication, KVM, user opt-in, legacy redirection, password
// policy, idle timeout and the real-time clock. Conventions as in
// config_network.h.
#pragma once

#include <stdint.h>

namespace kelvar {

// 0x04000058, checkpoint 0xB016: bit 0 SOL, bit 1 IDER.
bool GetSolIder(uint32_t* flags);
// 0x04000014, checkpoint 0xB017.
bool SetSolIder(uint16_t sol, uint16_t ider);
// 0x04000023 (load, no checkpoint) / 0x04000016, checkpoint 0xB01A.
bool GetSolIderAuthentication(uint16_t* value);
bool SetSolIderAuthentication(uint16_t value);

// 0x0400006F / 0x0400006E, no checkpoint.
bool GetKvmState(uint32_t* enabled);
bool SetKvmState(uint32_t enabled);

constexpr uint32_t kOptInNone = 0;
constexpr uint32_t kOptInKvm = 1;
constexpr uint32_t kOptInAll = 0xFFFFFFFF;
// 0x0400006D / 0x0400006C, no checkpoint: user opt-in and whether the
// opt-in policy may be changed remotely.
bool GetOptInPolicy(uint32_t* optIn, uint32_t* remote);
bool SetOptInPolicy(uint32_t optIn, uint32_t remote);
// 0x04000076, no checkpoint: allowed set (bit 0 None, 1 KVM, 2 All), and
// whether it is remotely configurable.
bool GetOptInAvailability(uint32_t* allowed, uint32_t* remoteConfigurable);

// 0x04000064, checkpoint 0xB069 (min 7) / 0x04000063, checkpoint 0xB06A.
bool GetLegacyRedirectionMode(uint32_t* value);
bool SetLegacyRedirectionMode(uint32_t value);

// 0x0400004C, checkpoint 0xB035 (16 bits, widened) / 0x0400004B, 0xB036:
// 0 default password only, 1 during setup and configuration, 2 anytime.
bool GetPasswordPolicy(uint32_t* policy);
bool SetPasswordPolicy(uint32_t policy);

// 0x04000031 (load, no checkpoint) / 0x04000032, checkpoint 0xB02F; minutes.
bool GetIdleTimeout(uint16_t* minutes);
bool SetIdleTimeout(uint16_t minutes);

// 0x04000026, checkpoint 0xB031.
bool SetPrtc(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
             uint8_t second);

}  // namespace kelvar
