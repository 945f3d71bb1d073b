// What the platform firmware hands kelvar_main: the parameter frame at the flat
// address of the far call, the two blocks it points to, and the status word
// returned in EAX. All little-endian, laid out byte for byte as the firmware
// builds them.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace kelvar {

constexpr uint16_t kFrameSignature = 0x7000;

struct ParameterFrame {
  uint16_t signature;       // 0x7000
  uint8_t reserved2[6];
  uint16_t mailboxDevice;   // PCI BIOS address of the Corvex
  uint16_t reserved10;
  uint16_t bootOptions;     // BO_* bits
  uint16_t statusCodePort;  // 16550 base for status codes; 0 = port 0x80
  uint32_t syncDataAddress;
  uint32_t provisioningDataAddress;
  uint32_t ktrDataAddress;
  uint8_t reserved28[28];
};
static_assert(sizeof(ParameterFrame) == 56);
static_assert(offsetof(ParameterFrame, mailboxDevice) == 8);
static_assert(offsetof(ParameterFrame, bootOptions) == 12);
static_assert(offsetof(ParameterFrame, statusCodePort) == 14);
static_assert(offsetof(ParameterFrame, syncDataAddress) == 16);
static_assert(offsetof(ParameterFrame, provisioningDataAddress) == 20);
static_assert(offsetof(ParameterFrame, ktrDataAddress) == 24);

// BootOptions bits.
enum : uint16_t {
  BO_FIRMWARE_REQUEST = 1u << 0,
  BO_ENTER_SETUP = 1u << 1,
  BO_OFFER_CHOICE = 1u << 2,
  BO_QUIET = 1u << 3,
  BO_PASS_THROUGH = 1u << 5,
  BO_UNCONFIGURE_NO_PROMPT = 1u << 6,
  BO_OEM_DEBUG = 1u << 14,
  BO_UNCONFIGURE = 1u << 15,
};

// "XC-BIOS Sync Data": the firmware's view of the manageability settings.
struct __attribute__((packed)) SyncData {
  uint16_t signature;  // 0x7000
  uint16_t reserved2;
  uint32_t changed;    // 1 when any value below changed in this boot
  uint8_t manageabilityEnabled;
  uint8_t reserved9;
  uint8_t featureBits;  // bit 0 = rule 0x30000 bit 2, bit 1 = rule 0x30000 bit 0
  uint8_t reserved11[2];
  uint8_t remoteAvailable;
  uint8_t rule30000Bit4;
  uint8_t reserved15[11];  // written back unchanged
};
static_assert(sizeof(SyncData) == 26);
static_assert(offsetof(SyncData, changed) == 4);
static_assert(offsetof(SyncData, manageabilityEnabled) == 8);
static_assert(offsetof(SyncData, featureBits) == 10);
static_assert(offsetof(SyncData, remoteAvailable) == 13);
static_assert(offsetof(SyncData, rule30000Bit4) == 14);

// "KTR Data": inventory sources and the firmware's requests for this boot.
struct __attribute__((packed)) KtrData {
  uint32_t reserved0;
  uint32_t smbiosEntryAddress;
  uint32_t acpiRsdtAddress;
  uint8_t reserved12;
  uint8_t remoteRequested;
  uint8_t remoteArgument;
  uint8_t reserved15[3];
  uint8_t inventoryPresence;  // bit 0 FRU list, bit 1 media list
  uint8_t reserved19;
  uint32_t fruListAddress;
  uint32_t mediaListAddress;
};
static_assert(sizeof(KtrData) == 28);
static_assert(offsetof(KtrData, remoteRequested) == 13);
static_assert(offsetof(KtrData, remoteArgument) == 14);
static_assert(offsetof(KtrData, inventoryPresence) == 18);
static_assert(offsetof(KtrData, fruListAddress) == 20);
static_assert(offsetof(KtrData, mediaListAddress) == 24);

// The returned status: ErrorState in bits 16-31, ContinueState in bits 0-15.
enum : uint16_t {
  CS_CONTINUE = 1,
  CS_XC_RESET = 4,
  CS_PASS_THROUGH = 1u << 5,  // copy of BO_PASS_THROUGH
};

enum : uint16_t {
  ES_NONE = 0x0000,
  ES_PROVISIONING = 0x0002,
  ES_NO_FRAME = 0x0003,
  ES_BAD_SIGNATURE = 0x0004,
  ES_KERNEL_VERSION_READ = 0x0101,
  ES_KERNEL_VERSION_LOW = 0x0102,
  ES_NOT_READY = 0x0103,
  ES_RULE_READ = 0x0104,
  ES_BRAND_REFUSED = 0x0106,
  ES_LINK_OPEN = 0x0201,
  ES_PROVISION_STATE = 0x0202,
  ES_FRU_TABLE = 0x0204,
  ES_MEDIA_TABLE = 0x0205,
  ES_SMBIOS_TABLE = 0x0206,
  ES_ASF_TABLE = 0x0207,
  ES_LINK_CLOSE = 0x0208,
  ES_REMOTE_CONNECTION = 0x020A,
  ES_REMOTE_ASSISTANCE = 0x020B,
  ES_BOOT_PROMPT = 0x020C,
  ES_MAILBOX_INIT = 0x0301,
  ES_MAILBOX_DISABLED = 0x0302,
  ES_RECOVERY = 0x0303,
  ES_XC_ERROR = 0x0304,
  ES_POINTER_MISMATCH = 0x0305,
};

constexpr uint32_t MakeStatus(uint16_t errorState, uint16_t continueState) {
  return static_cast<uint32_t>(errorState) << 16 | continueState;
}

}  // namespace kelvar
