// Setting services that need no host-interface link: each is one or a few
// kernel messages (firmware rules, power packages, the reset request).
// Results are 0 for success unless stated.
#pragma once

#include <stdint.h>

#include "kelvar/ui/failure_code.h"

namespace kelvar {

constexpr uint16_t kPowerPackageSlots = 8;
constexpr uint16_t kPowerPackageNameSize = 64;

// The package list (a count and the 16-byte identifiers), each package's
// name, and the active package's identifier. A list of more than 8 packages
// is refused. 0, or kFailPowerPackage (0x10006).
FailureCode ReadPowerPackages(uint8_t* count, uint8_t (*identifiers)[16],
                              char (*names)[kPowerPackageNameSize], uint8_t* active);

// Sends the coprocessor's reset request. 0, or 3 when the request failed.
uint32_t RequestPlatformReset();

// Feature-state mask (rule 0x20 read, rule 0x21 written). 0 or 1.
uint32_t ReadFeatureStateMask(uint32_t* mask);
uint32_t WriteFeatureStateMask(uint32_t mask);
// 0 when rule 0x20 has a bit of `mask` set and rule 0x27 shows one within
// `attempts` reads 250 ms apart; 1 otherwise (also for an empty mask).
uint32_t WaitForFeature(uint32_t mask, uint32_t attempts);
// 0 when rule 0x30005 bit 2 is set, else 1 (also when it cannot be read).
uint32_t ReadProvisioningAllowed();

// OEM debug switches: "Idle time based M3 to Moff entry OVERRIDE" (rule
// 0x29) and "Force South CLINK Enabled" (rule 0x26), 0 or 1. 0 or 1.
uint32_t GetM3MoffOverride(uint32_t* value);
uint32_t SetM3MoffOverride(uint32_t value);
uint32_t GetSouthClink(uint32_t* value);
uint32_t SetSouthClink(uint32_t value);

// Firmware rule 0x1D into *value and into the process-wide copy the menus
// read. 0 or 1.
uint32_t ReadFeatureRuleWord(uint32_t* value);

}  // namespace kelvar
