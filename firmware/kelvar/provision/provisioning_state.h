// Working state of one USB provisioning run, cleared at entry and on every
// way out (it holds the block copy with its passwords, the PID/PPS and the
// enrolment passcode).
#pragma once

#include <stdint.h>

#include "kelvar/hostif/config_records.h"
#include "kelvar/mailbox/kernel_messages.h"
#include "kelvar/provision/provisioning_block.h"

namespace kelvar {

struct ProvisioningState {
  uint8_t block[kProvisioningBlockSize];
  PasswordRecord currentPassword;
  PasswordRecord newPassword;
  bool newPasswordGiven;
  uint8_t powerPackage[kPowerPackageIdSize];
  bool powerPackageGiven;
  bool provisioningAllowed;  // rule 0x30005 bit 2
  bool settingsSkipped;      // manageability off and not to be switched on

  char pid[kPidLength];
  char pps[kPpsLength];
  bool pidGiven;
  bool ppsGiven;
  uint16_t serverFqdnLength;
  char serverFqdn[kProvisioningLongText];
  bool serverFqdnGiven;
  char serverAddress[kServerAddressTextSize];
  uint16_t serverPort;
  bool serverAddressGiven;
  bool serverPortGiven;
  CustomHashEntry hashes[kCustomHashesMax];
  uint32_t hashCount;
  TcpIpSettings tcpIp;  // DHCP mode and IPv4 parameters
  bool dhcpGiven;
  bool ipv4Given;
  // Host and domain name, joined into one FQDN in whichever order they come.
  char hostName[kProvisioningHostNameMax];
  uint16_t hostNameLength;
  bool hostNameGiven;
  char domainName[kProvisioningLongText];
  uint16_t domainNameLength;
  bool domainNameGiven;
  NetworkNameSettings networkName;
  bool networkNameGiven;
  uint32_t optInUser;
  uint32_t optInRemote;
  bool optInGiven;
  bool activateRemoteConfiguration;
  bool manualSetup;
  uint8_t serviceProvider[kServiceProviderIdSize];
  bool serviceProviderGiven;
  char accountNumber[33];
  uint16_t accountNumberLength;
  char enrollmentPasscode[33];
  uint16_t enrollmentPasscodeLength;
  bool enrollmentPasscodeGiven;
  uint32_t serviceType;
  bool serviceTypeGiven;
};

extern ProvisioningState gProvisioning;

// Prints `text` as it is (kind 0) or as "Error applying <text>" (kind 0xFF),
// then "Press any key to continue..." and waits for a key.
void ReportApplyError(const char* text, uint8_t kind);

// The manageability settings, the enrolment and the closing password and
// network access steps, with the host-interface link open in between. False
// after an error was reported (the link is closed again).
bool ApplyManageabilitySettings();

// Sets the new XC password with the current one.
bool SetNewXcPassword();

// Shown when a step after the password change failed: the block stays
// pending with a current password that is no longer the coprocessor's.
extern const char kPasswordAlreadyChangedText[];

// The feature name of the feature set in force, for the messages.
const char* ProvisioningFeatureName();

}  // namespace kelvar
