// Items of the feature branch that edit the provisioning settings: the
// provisioning server's address, port and name, the PKI DNS suffix and the
// password policy only change the feature settings record (written by the
// save when the setup ends); "Unconfigure Network Access" acts at once.
#pragma once

namespace kelvar {

// "Provisioning Server IPV4/IPV6": an IPv4 or IPv6 address, then a port.
int EditProvisioningServer();
// "Provisioning Server FQDN".
int EditProvisioningServerFqdn();
// "PKI DNS Suffix".
int EditPkiDnsSuffix();
// "Password Policy": when the coprocessor accepts the setup password.
int ChoosePasswordPolicy();
// Full or partial un-provisioning, then the settings read afresh.
int UnconfigureNetworkAccess();

}  // namespace kelvar
