// Configuration group (0x04), provisioning and remote configuration: the
// provisioning state and activity, un-provisioning, PID/PPS, TLS mode, the
// provisioning record, the provisioning server, configuration-server FQDN,
// PKI DNS suffix, remote configuration, network access, system UUID,
// hardware button, functionality level and the boot prompt notification.
// Conventions as in config_network.h.
#pragma once

#include <stdint.h>

#include "kelvar/hostif/config_records.h"

namespace kelvar {

// 0x04000010, checkpoint 0xB034 (u32 = 1) / 0x04000024, checkpoint 0xB033.
bool FullUnprovision();
bool PartialUnprovision();

constexpr uint32_t kProvisionPre = 0;
constexpr uint32_t kProvisionInProgress = 1;
constexpr uint32_t kProvisionPost = 2;
// 0x04000011, checkpoint 0xB002.
bool GetProvisionState(uint32_t* state);
// 0x04000068, checkpoint 0xB070 (min 7): 1 while provisioning is active.
bool GetProvisioningActivity(uint32_t* state, uint32_t* status);

constexpr uint16_t kPidSize = 8;
constexpr uint16_t kPpsSize = 32;
// 0x04000019, checkpoint 0xB01E.
bool SetPidPps(const uint8_t* pid, const uint8_t* pps);

// 0x0400002B, checkpoint 0xB024: 0 none, 1 PSK, 2 PKI.
bool GetTlsProvisioningMode(uint32_t* mode);

// 0x04000050, checkpoint 0xB025. The record is cleared, then the 199 fixed
// bytes and the FQDN (its length as given, at most 80 bytes) are copied.
// Status 2 or 2057 means no record: cleared, and success.
bool GetProvisioningRecord(ProvisioningRecord* record);

// 0x0400004E (load, no checkpoint): the 306 bytes copied whole; an FQDN
// length beyond the 256-byte area is stored as 256.
bool GetProvisioningServer(ProvisioningServer* server);
// 0x0400004F, checkpoint 0xB00D (306 bytes).
bool SetProvisioningServer(const ProvisioningServer* server);

// 0x04000034, checkpoint 0xB022 / 0x0400002F, checkpoint 0xB027: a length
// and text, 2 + length bytes sent, no terminator. Lengths above 256 (the
// text areas of the settings) fail without sending.
bool SetConfigurationServerFqdn(uint16_t length, const char* text);
bool SetPkiDnsSuffix(uint16_t length, const char* text);
// 0x04000036, checkpoint 0xB026 (min 0): the 258 bytes copied whole, the
// length cut to 256.
bool GetPkiDnsSuffix(LongText* suffix);

// 0x04000030, checkpoint 0xB028: true only when the command succeeds and
// remote configuration is enabled (*enabled is written on success).
bool GetRemoteConfigurationState(uint32_t* enabled);
// 0x0400003A, checkpoint 0xB029.
bool SetRemoteConfigurationState(uint32_t enabled);
constexpr uint32_t kRemoteConfigurationRunning = 49;
// 0x04000062, checkpoint 0xB06B (status 49: already started).
bool StartRemoteConfiguration(uint32_t* status);
// 0x0400005E, checkpoint 0xB065.
bool HaltRemoteConfiguration();

// 0x0400005C, no checkpoint: 16 bytes.
bool GetSystemUuid(uint8_t* uuid, uint32_t* status);
// 0x0400005D, checkpoint 0xB051 / 0x04000060, checkpoint 0xB050.
bool GetHardwareButton(uint32_t* value, uint32_t* status);
bool ClearHardwareButton(uint32_t* status);
// 0x0400006B, no checkpoint.
bool GetFunctionalityLevel(uint32_t* level);

constexpr uint32_t kBootPromptRefused = 51;
// 0x0400006A, checkpoint 0x4E02: phase 0 before the setup, 1 after it. The
// status is handed back whether or not the command succeeded.
bool NotifyBootPrompt(uint32_t phase, uint32_t* status);

}  // namespace kelvar
