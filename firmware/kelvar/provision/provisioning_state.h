// Working state of one USB provisioning run, cleared at entry and on every
// way out (it holds the block copy with its passwords, the PID/PPS and the
// enrolment passcode).
#pragma once

#include <stdint.h>

#include "kelvar/hostif/config_records.h"
#include "kelvar/mailbox/kernel_messages.h"
#include "kelvar/provision/provisioning_block.h"

namespace kelvar {

// Where the XC password stands once the run reaches the password step: the
// block's current password still in force (also before the step), the new
// one in force, or a change whose outcome the coprocessor has not told.
enum PasswordStep : uint8_t {
  PS_UNCHANGED = 0,
  PS_CHANGED,
  PS_UNKNOWN,
};

struct ProvisioningState {
  uint8_t block[kProvisioningBlockSize];
  PasswordRecord currentPassword;
  PasswordRecord newPassword;
  bool newPasswordGiven;
  uint8_t passwordStep;  // a PasswordStep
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
// every line of it from column 0, then the password warning (below) and
// "Press any key to continue..." and waits for a key.
void ReportApplyError(const char* text, uint8_t kind);

// The manageability settings, the enrolment and the closing password and
// network access steps, with the host-interface link open in between. False
// after an error was reported (the link is closed again).
bool ApplyManageabilitySettings();

// Sets the new XC password with the current one and notes the outcome.
bool SetNewXcPassword();

// Part of every error report once the password step was reached: when the
// new password is in force (asked of the coprocessor when the change gave no
// clear answer), says that the block, still pending, names a current password
// that no longer works; when neither password is accepted, says that too.
void WarnAboutPasswordInForce();
extern const char kPasswordAlreadyChangedText[];
extern const char kPasswordUnknownText[];

// The feature name of the feature set in force, for the messages.
const char* ProvisioningFeatureName();

}  // namespace kelvar
