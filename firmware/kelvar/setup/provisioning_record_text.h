// The provisioning record of the last provisioning as the setup shows it.
#pragma once

#include <stdint.h>

#include "kelvar/hostif/config_records.h"
#include "kelvar/setup/text_builder.h"

namespace kelvar {

// TLS provisioning modes of the record.
constexpr uint8_t kRecordModePki = 0;
constexpr uint8_t kRecordModePsk = 1;

// A record of all zero bytes: no provisioning has been recorded.
bool ProvisioningRecordEmpty(const ProvisioningRecord& record);

// Appends the text of the record: the mode; for PKI the DNS and host flags,
// the hash and its algorithm, the serial numbers, the default and validity
// flags and the FQDN; then the provisioning address and the date. Texts of
// the record are read no further than their fields.
void AppendProvisioningRecordText(TextBuilder* builder, const ProvisioningRecord& record);

}  // namespace kelvar
