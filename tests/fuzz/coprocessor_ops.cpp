/*
 * Each entry of a table of operations calls one firmware routine, or a small group of them, that
 * reads replies from the coprocessor. Every output goes to a buffer of exactly its type's size,
 * filled with a fixed pattern. RunOperation picks an entry by its byte modulo the table's length.
 * In a group, the results of the counted calls are ANDed, so one failure makes the whole group
 * fail. ResetFirmwareState puts the mailbox, link and device globals back to their starting values
 * between inputs.
 */
#include "tests/fuzz/coprocessor_ops.h"

#include <cstring>

#include "kelvar/hostif/assist_commands.h"
#include "kelvar/hostif/config_consent.h"
#include "kelvar/hostif/config_hashes.h"
#include "kelvar/hostif/config_network.h"
#include "kelvar/hostif/config_provisioning.h"
#include "kelvar/hostif/config_redirection.h"
#include "kelvar/hostif/host_if_frame.h"
#include "kelvar/hostif/host_if_link.h"
#include "kelvar/hostif/inventory_commands.h"
#include "kelvar/mailbox/corvex_clients.h"
#include "kelvar/mailbox/corvex_device.h"
#include "kelvar/mailbox/corvex_transport.h"
#include "kelvar/mailbox/firmware_rules.h"
#include "kelvar/mailbox/kernel_messages.h"
#include "kelvar/platform/checkpoint.h"

namespace fuzz {
namespace {

using namespace kelvar;

// Outputs of exactly the sizes the firmware's callers give, so that a write
// past one is reported.
template <typename T>
T* Fresh() {
  // There is one static object per type T, shared by every call of Fresh<T>. So two outputs of the
  // same type in one call, such as GetOptInPolicy's two uint32_t, point to the same object.
  static T value;
  // The object is refilled with 0x5A on every call, so nothing an earlier operation wrote stays in
  // it.
  std::memset(&value, 0x5A, sizeof value);
  return &value;
}

// The length 8 matches the eight characters of the text. The same record is passed as both
// arguments of SetPasswordMessage.
const PasswordRecord kPassword{8, "P@ssw0rd"};
// Only the first byte is 1; the other fifteen are zero.
const uint8_t kIdentifier[16] = {1};  // the provider the seeds enrol

// Inputs select entries by position, so inserting or reordering entries changes which operation
// each input byte runs. Entry 0 is the mailbox set-up, which the fuzz target runs first.
bool (*const kOperations[])() = {
    [] { return MailboxInit(); },
    // Kernel messages.
    [] { return GetKernelVersion(Fresh<uint32_t>()); },
    [] { return GetFirmwareVersion(Fresh<FirmwareVersion>()); },
    [] { return GetCapabilities(Fresh<uint32_t>()); },
    [] {
      bool ok = true;
      // Static buffers keep their contents from one run to the next; Fresh does not refill them.
      static uint8_t rule[8];
      ok &= GetRule(0x30001, rule, sizeof rule);
      return ok;
    },
    [] { return GetRuleAttribute(0x30002, Fresh<uint8_t>()); },
    [] { return GetUnconfigureState(Fresh<uint8_t>()); },
    [] { return VerifyPasswordMessage(&kPassword); },
    [] { return SetPasswordMessage(&kPassword, &kPassword); },
    [] {
      bool ok = true;
      static uint8_t list[64];
      ok &= ListPowerPackages(list, sizeof list);
      return ok;
    },
    [] {
      bool ok = true;
      static uint8_t list[64], info[kPowerPackageInfoLength];
      ok &= ListPowerPackages(list, sizeof list);  // the first package is asked about
      // This reads the identifier at offset 8 of the list just fetched. If the listing failed,
      // that offset holds whatever an earlier run left there.
      ok &= GetPowerPackageInfo(list + 8, info);
      static uint8_t active[kPowerPackageIdLength];
      ok &= GetActivePowerPackage(active);
      return ok;
    },
    [] { return ReadXcStateRecord(Fresh<XcStateRecord>()); },
    [] { return SendProcessorBrand(1, 3, 0); },
    [] { return RequestUnconfigure(); },
    [] { return SetRule29(1); },
    [] {
      bool ok = true;
      ok &= GetRule6(Fresh<uint16_t>());
      ok &= GetFeatureRuleWord(Fresh<uint32_t>());
      // The five calls below are made only for their reading of replies; their results do not
      // count toward ok.
      IsSorvaniFeatureSet();
      TestRule10();
      ShowProvisioningState();
      GetConsentRule();
      return ok;
    },
    // The bus layer and the host-interface link.
    [] { return ConnectClient(0); },
    [] { return OpenHostIfLink(); },
    [] { return CloseHostIfLink(); },
    [] { return ReconnectHostIf(true); },
    // Remote assistance.
    [] { return GetDataForConnV2(Fresh<AssistanceConnectionData>(), Fresh<uint32_t>()); },
    [] {
      bool ok = true;
      static ProviderRecord providers[8];
      ok &= GetServiceProviderList(4, 0, 8, Fresh<uint32_t>(), providers, Fresh<uint32_t>());
      return ok;
    },
    [] {
      return GetCurrentServiceProvider(Fresh<uint32_t>(), Fresh<ProviderRecord>(),
                                       Fresh<uint32_t>());
    },
    [] {
      bool ok = true;
      static const FixedText passcode{4, "1234"};
      ok &= GetProviderForPasscode(&passcode, Fresh<uint32_t>(), Fresh<ProviderRecord>(),
                                   Fresh<uint32_t>());
      return ok;
    },
    [] {
      bool ok = true;
      static uint32_t ids[kEnvironmentSlots];
      ok &= GetEnvironmentList(Fresh<uint32_t>(), ids);
      ok &= GetEnvironmentName(1, Fresh<FixedText>());
      ok &= GetCurrentEnvironment(Fresh<uint32_t>());
      return ok;
    },
    [] {
      bool ok = true;
      ok &= CheckAssistanceNetwork(Fresh<uint32_t>());
      ok &= SelectServiceProvider(4, kIdentifier, Fresh<uint32_t>());
      return ok;
    },
    // Configuration.
    [] { return GetTcpIpSettings(Fresh<TcpIpSettings>()); },
    [] { return GetIpv6Configuration(0, Fresh<Ipv6Status>(), Fresh<Ipv6Settings>()); },
    [] { return GetNetworkNameSettings(Fresh<NetworkNameSettings>()); },
    [] {
      bool ok = true;
      ok &= GetProvisioningRecord(Fresh<ProvisioningRecord>());
      ok &= GetProvisioningServer(Fresh<ProvisioningServer>());
      return ok;
    },
    [] { return GetPkiDnsSuffix(Fresh<LongText>()); },
    [] {
      bool ok = true;
      // The array holds 23 handles, and only the first one is asked about.
      static uint32_t handles[23];
      // The count starts at zero, so GetHashEntry runs only when EnumerateHashHandles reports at
      // least one handle.
      uint32_t count = 0;
      ok &= EnumerateHashHandles(&count, handles);
      if (count > 0) ok &= GetHashEntry(handles[0], Fresh<HashEntry>());
      return ok;
    },
    [] { return GetConsentDisplay(1, Fresh<ConsentDisplay>()); },
    [] { return GetInventoryFingerprint(1, Fresh<uint32_t>()); },
    [] { return GetRemoteConnectionStatus(Fresh<RemoteConnectionStatus>(), Fresh<uint32_t>()); },
    [] {
      bool ok = true;
      ok &= GetSolIder(Fresh<uint32_t>());
      ok &= GetKvmState(Fresh<uint32_t>());
      ok &= GetOptInPolicy(Fresh<uint32_t>(), Fresh<uint32_t>());
      ok &= GetIdleTimeout(Fresh<uint16_t>());
      return ok;
    },
    [] {
      bool ok = true;
      static uint8_t uuid[16];
      ok &= GetSystemUuid(uuid, Fresh<uint32_t>());
      ok &= GetProvisionState(Fresh<uint32_t>());
      ok &= GetFunctionalityLevel(Fresh<uint32_t>());
      return ok;
    },
};

}  // namespace

size_t OperationCount() {
  return sizeof kOperations / sizeof kOperations[0];
}

bool RunOperation(uint8_t op) {
  // With 37 entries, byte 40 gives 40 % 37 = 3 (GetCapabilities), and byte 37 gives 0, so
  // MailboxInit runs again.
  return kOperations[op % OperationCount()]();
}

void ResetFirmwareState() {
  ResetMailboxState();
  ResetHostIfState();
  // This restores the device selection and clears the attempts flag, so each input starts from the
  // same values whatever the previous input left.
  gCorvexDevice = kDefaultCorvexDevice;
  gNoMoreAttempts = false;
  // Status codes are turned off again on every reset, not only once.
  DisableStatusCodes();
}

}  // namespace fuzz
