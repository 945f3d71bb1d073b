// The provisioning data block that the platform firmware reads from a USB key
// and hands over in memory: a 1024-byte block with a small header and a list
// of variable records, little-endian throughout. Everything here is pure data
// handling with no console or coprocessor access, so that the firmware and the
// provisioning file tool check and convert blocks with the same code.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace kelvar {

constexpr uint32_t kProvisioningBlockSize = 1024;
// Variable offsets count from here; the header fields below are block offsets.
constexpr uint32_t kProvisioningRecordStart = 16;
constexpr uint32_t kProvisioningFlagsOffset = 20;
constexpr uint32_t kProvisioningRecordSizeOffset = 32;
constexpr uint32_t kProvisioningVariablesOffset = 34;
// First byte after the header fields: the earliest place a variable can start.
constexpr uint32_t kProvisioningHeaderEnd = 36;

// Record flags: set while the block waits to be applied, cleared afterwards.
constexpr uint8_t kProvisioningPending = 0x01;

struct ProvisioningVariable {
  uint16_t module;
  uint16_t id;
  uint16_t length;  // data bytes; the data is padded to a multiple of 4
  uint16_t reserved;
};
static_assert(sizeof(ProvisioningVariable) == 8);
static_assert(offsetof(ProvisioningVariable, length) == 4);

enum ProvisioningModule : uint16_t {
  PM_XC = 1,             // the coprocessor's own settings
  PM_MANAGEABILITY = 2,  // manageability and provisioning settings
};

// Variables of the coprocessor module.
enum XcVariable : uint16_t {
  XV_CURRENT_PASSWORD = 1,
  XV_NEW_PASSWORD = 2,
  XV_FEATURE_SELECTION = 3,
  XV_LOCAL_FW_UPDATE = 4,
  XV_POWER_PACKAGE = 6,
};

// Variables of the manageability module.
enum ManageabilityVariable : uint16_t {
  MV_PID = 1,
  MV_PPS = 2,
  MV_PKI_DNS_SUFFIX = 3,
  MV_CONFIG_SERVER_FQDN = 4,
  MV_REMOTE_CONFIGURATION = 5,
  MV_DEFAULT_HASH_ENABLE = 6,
  MV_CUSTOM_HASH_CONFIG = 7,
  MV_CUSTOM_HASH_ENTRY = 8,
  MV_SOL_IDER = 10,
  MV_HOST_NAME = 11,
  MV_DOMAIN_NAME = 12,
  MV_DHCP_MODE = 13,
  MV_IDLE_TIMEOUT = 15,
  MV_PROVISION_MODE = 16,
  MV_SERVER_ADDRESS = 17,
  MV_SERVER_PORT = 18,
  MV_IPV4_PARAMETERS = 19,
  MV_VLAN = 20,
  MV_PASSWORD_POLICY = 21,
  MV_IPV6_SETTINGS = 22,
  MV_SHARED_FQDN = 23,
  MV_DYNAMIC_DNS = 24,
  MV_KVM_STATE = 25,
  MV_OPT_IN_USER = 26,
  MV_OPT_IN_REMOTE = 27,
  MV_PROVISIONING_HALT = 28,
  MV_MANUAL_SETUP = 29,
  MV_SUPPORT_CHANNEL = 31,
  MV_ACCOUNT_NUMBER = 32,
  MV_ENROLLMENT_PASSCODE = 33,
  MV_SERVICE_TYPE = 34,
  MV_SERVICE_PROVIDER = 35,
  MV_LAST = 35,
};

// Sizes of the places the data goes to.
constexpr uint16_t kProvisioningPasswordMax = 32;  // what the password messages carry
constexpr uint16_t kPidLength = 8;
constexpr uint16_t kPpsLength = 32;
constexpr uint16_t kPpsGroup = 4;
constexpr uint16_t kProvisioningLongText = 256;  // PKI DNS suffix, server FQDN, domain
constexpr uint16_t kProvisioningHostNameMax = 64;
constexpr uint16_t kIpv4ParametersSize = 20;  // five 32-bit values
constexpr uint16_t kIpv6VariableMax = 204;
constexpr uint16_t kServerAddressTextSize = 46;
constexpr uint16_t kCustomHashesMax = 3;
constexpr uint16_t kCustomHashNameMax = 80;
constexpr uint16_t kCustomHashDigestMax = 48;
constexpr uint16_t kServiceProviderIdSize = 16;
constexpr uint16_t kPowerPackageIdSize = 16;

// One variable as found in the block. `data` points into the block.
struct VariableView {
  uint16_t module;
  uint16_t id;
  uint16_t length;
  const uint8_t* data;
};

// Header fields: pending flag set, record size field 1 to 10, variables offset
// not 0.
bool ProvisioningHeaderValid(const uint8_t* block);

// The walk of the variable list stays inside the block: every record header
// and its data lie within the 1024 bytes and the list ends with the end record
// (module, identifier and length all 0). The list has no count, so a block
// that fails this is refused before anything is applied.
bool ProvisioningWalkValid(const uint8_t* block);

// Iterates over the variables of a block whose walk is valid: start with
// `cursor` 0; returns false at the end record (or at anything that would leave
// the block, so a caller that skipped the check still reads nothing outside).
bool NextProvisioningVariable(const uint8_t* block, uint32_t& cursor, VariableView& view);

// The first variable of `module` with identifier `id`; false when there is none.
bool FindProvisioningVariable(const uint8_t* block, uint16_t module, uint16_t id,
                              VariableView& view);

// A little-endian value of `length` bytes (at most 4) filling the low bytes.
uint32_t ProvisioningValue(const VariableView& view);

// The characters of a text variable: its data up to the first zero byte. A
// producer that counts the terminator in the data length, or leaves junk
// behind it, still gives the text it meant; the zero and what follows are
// never sent.
uint16_t ProvisioningTextLength(const VariableView& view);

// Manageability variables that the firmware has nothing to apply for (0, 9,
// 14, 30 and above 35): it reports them as not applied and goes on.
bool ManageabilityVariableApplied(uint16_t id);

// What a manageability variable's check found.
struct VariableVerdict {
  bool valid;
  // When not valid: the text to print and how (0: as it is; 0xFF: as the
  // "Error applying ..." report of the piece named by the text).
  const char* text;
  uint8_t kind;
};

// Checks one manageability variable's data on its own (lengths, ranges, the
// PID/PPS check characters, the custom hash layout).
VariableVerdict CheckManageabilityVariable(const VariableView& view);

// Checks one coprocessor-module variable: passwords at most the 32 characters
// the password messages carry (longer ones would be cut, and the coprocessor
// would be given a password the file's author did not write), the local
// firmware update mode in one byte, the power package identifier in its 16
// bytes. Other identifiers are ignored and valid.
VariableVerdict CheckXcVariable(const VariableView& view);

// The host name and domain name texts joined (host, a dot, the domain) fit
// the 256-byte FQDN field, which holds a name of 256 characters whole.
bool FqdnJoinFits(uint16_t hostLength, bool domainGiven, uint16_t domainLength);

// The whole block as the firmware would take it with the manageability
// feature on: header, walk, the current password, every variable's check in
// the list's order, and the checks that look at several variables (a fourth
// custom hash entry, a joined FQDN too long). The first fault found.
struct BlockVerdict {
  bool valid;
  uint16_t module;  // 0 for the header and the walk
  uint16_t id;
  VariableVerdict verdict;
};
BlockVerdict CheckProvisioningBlock(const uint8_t* block);

extern const char kHeaderInvalidText[];
extern const char kMissingCurrentPasswordText[];

// The check character of a span of PID or PPS characters (the setup's check,
// PidPpsCheckCharacter, over the characters' codes).
char ProvisioningCheckCharacter(const char* span, uint32_t count);

// PID and PPS: letters are upper-cased and digits kept; any other character
// (a dash too) makes the text invalid, as does a wrong length or check
// character. `out` receives exactly 8 or 32 characters on success.
bool NormalisePid(const uint8_t* text, uint16_t length, char out[kPidLength]);
bool NormalisePps(const uint8_t* text, uint16_t length, char out[kPpsLength]);

// The provisioning server address as the server command takes it: a 4-byte
// address in dotted decimal, first number from the last byte; a 16-byte one
// as eight colon-separated groups of four upper-case hexadecimal digits, bytes
// from the last to the first. Any other length is refused (false).
bool FormatProvisioningServerAddress(const uint8_t* data, uint16_t length,
                                     char text[kServerAddressTextSize]);

// One custom certificate hash from its variable: algorithm, the digest of the
// algorithm's size (none for an unknown algorithm), name length and name.
struct CustomHashEntry {
  uint8_t algorithm;
  uint8_t digest[kCustomHashDigestMax];
  uint16_t nameLength;
  char name[kCustomHashNameMax];
};
// False when the name runs past the record or its 80-byte area.
bool ParseCustomHashEntry(const uint8_t* data, uint16_t length, CustomHashEntry& entry);

}  // namespace kelvar
