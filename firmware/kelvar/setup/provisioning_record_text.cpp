/*
 * Turns a provisioning record into display text through a TextBuilder. ProvisioningRecordEmpty
 * tells whether any record is present by testing every byte for zero. AppendProvisioningRecordText
 * writes the mode line, then the PKI-only details, then the address and the date. The helpers map
 * flag and algorithm numbers to words and copy bounded fields, so text read from the record needs
 * no terminator inside its field.
 */
#include "kelvar/setup/provisioning_record_text.h"

namespace kelvar {

namespace {

// Sizes a local buffer of 51 characters, one of them for the terminator that CopyField writes.
constexpr uint32_t kShownFqdn = 50;  // characters of the FQDN the screen has room for
constexpr uint32_t kSerialBytes = 16;

const char* ValueWord(uint32_t value) {
  // Any value other than 0 or 1 is shown as INVALID; for example, 2 gives "INVALID" and not "YES".
  return value == 1 ? "YES" : value == 0 ? "NO" : "INVALID";
}

const char* RecordHashName(uint32_t algorithm) {
  switch (algorithm) {
    case 0:
      return "MD5";
    case 1:
      return "SHA1";
    case 2:
      return "SHA256";
    case 3:
      return "SHA384";
    default:
      return "UNKNOWN";
  }
}

// Copies at most `limit` characters of a field that need not be terminated.
void CopyField(char* out, const char* field, uint32_t limit) {
  // The output must hold limit + 1 characters; copying stops at the first NUL or at the limit, so
  // limit 3 on "abcdef" yields "abc".
  uint32_t n = 0;
  for (; n < limit && field[n] != '\0'; ++n)
    out[n] = field[n];
  out[n] = '\0';
}

}  // namespace

bool ProvisioningRecordEmpty(const ProvisioningRecord& record) {
  // The scan covers every byte of the object, so padding bytes count as well.
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&record);
  for (uint32_t i = 0; i < sizeof record; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

void AppendProvisioningRecordText(TextBuilder* builder, const ProvisioningRecord& record) {
  const ProvisioningRecordFixed& r = record.fixed;
  // Any tlsMode other than the PKI value is written as PSK here.
  const bool pki = r.tlsMode == kRecordModePki;
  AppendFormat(builder, "\n%s %s \n", "TLS Provisioning Mode:", pki ? "PKI" : "PSK");
  if (pki) {
    AppendFormat(builder, "%s %s \n", "Secure DNS:", ValueWord(r.secureDns));
    AppendFormat(builder, "%s %s \n", "Host Initiated:", ValueWord(r.hostInitiated));
    AppendFormat(builder, "%s ", "HashData:");
    AppendDigestRows(builder, r.hashData, r.hashAlgorithm);
    AppendFormat(builder, "%s %s \n", "Hash Algorithm:", RecordHashName(r.hashAlgorithm));
    AppendFormat(builder, "%s ", "Serial Num:");
    AppendByteRow(builder, r.serialNumber, 0, kSerialBytes);
    AppendFormat(builder, "\n");
    AppendFormat(builder, "%s %4X \n", "Additional Serial Num:", r.additionalSerial);
    AppendFormat(builder, "%s %s \n", "IsDefault Bit:", ValueWord(r.isDefault));
    AppendFormat(builder, "%s %s \n", "Time Validity Pass:", ValueWord(r.timeValid));
    char fqdn[kShownFqdn + 1];
    // The length is clamped to the buffer, so an fqdnLength of 80 shows 50 characters and 12 shows
    // 12.
    const uint32_t length = r.fqdnLength < kShownFqdn ? r.fqdnLength : kShownFqdn;
    CopyField(fqdn, record.fqdn, length);
    AppendFormat(builder, "%s %s \n", "FQDN:", fqdn);
  }
  AppendFormat(builder, "%s ", "Provisioning IP:");
  // Reading stops at kIpv6TextSize or at the first NUL, whichever comes first; the cast through
  // uint8_t keeps characters above 127 from being sign-extended for %c.
  for (uint32_t i = 0; i < kIpv6TextSize && r.address[i] != '\0'; ++i)
    AppendFormat(builder, "%c", static_cast<uint32_t>(static_cast<uint8_t>(r.address[i])));
  AppendFormat(builder, "\n");
  const uint32_t year = r.date[0], month = r.date[1], day = r.date[3];
  const uint32_t hour = r.date[4], minute = r.date[5];
  // Minutes below 10 get a literal 0 in front, so hour 9 and minute 5 print as " 9:05", while
  // minute 30 goes through %2d as "30".
  AppendFormat(builder,
               minute < 10 ? "Date of Provision:%d/%d/%4d at %2d:0%d \n"
                           : "Date of Provision:%d/%d/%4d at %2d:%2d \n",
               month, day, year, hour, minute);
}

}  // namespace kelvar
