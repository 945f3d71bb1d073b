// The provisioning record screen's text, for both TLS modes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kelvar/setup/provisioning_record_text.h"

namespace {

kelvar::ProvisioningRecord PskRecord(uint16_t minute) {
  kelvar::ProvisioningRecord r{};
  r.fixed.tlsMode = kelvar::kRecordModePsk;
  std::strcpy(r.fixed.address, "10.0.0.5");
  const uint16_t date[7] = {2026, 3, 0, 9, 14, minute, 0};
  std::memcpy(r.fixed.date, date, sizeof date);
  return r;
}

// Renders into a 1200-byte buffer and reads it back up to the first NUL, so the text must fit and
// must be left terminated.
std::string Text(const kelvar::ProvisioningRecord& r) {
  char text[1200];
  kelvar::TextBuilder b = kelvar::StartText(text, sizeof text);
  kelvar::AppendProvisioningRecordText(&b, r);
  return text;
}

TEST(ProvisioningRecordText, PskShowsModeAddressAndDate) {
  // Minute 5 prints zero-padded as 05.
  EXPECT_EQ(Text(PskRecord(5)),
            "\r\nTLS Provisioning Mode: PSK \r\nProvisioning IP: 10.0.0.5\r\n"
            "Date of Provision:3/9/2026 at 14:05 \r\n");
  EXPECT_NE(Text(PskRecord(30)).find("at 14:30 "), std::string::npos);
}

// hashAlgorithm 2 prints as SHA256 and isDefault 7 as INVALID. The 32 hash bytes print in two-byte
// groups with a break after the tenth group. Only the first 16 of the 48 serial bytes appear, only
// the low 16 bits of additionalSerial (ABCD) appear, and the 53-character FQDN is cut to 50.
TEST(ProvisioningRecordText, PkiShowsEveryField) {
  kelvar::ProvisioningRecord r = PskRecord(30);
  r.fixed.tlsMode = kelvar::kRecordModePki;
  r.fixed.secureDns = 1;
  r.fixed.hostInitiated = 0;
  r.fixed.hashAlgorithm = 2;
  for (int i = 0; i < 32; ++i)
    r.fixed.hashData[i] = static_cast<uint8_t>(0x10 + i);
  for (int i = 0; i < 48; ++i)
    r.fixed.serialNumber[i] = static_cast<uint8_t>(i < 16 ? 0xC0 + i : 0xEE);
  r.fixed.additionalSerial = 0x1234ABCD;
  r.fixed.isDefault = 7;
  r.fixed.timeValid = 1;
  const std::string fqdn = "provisioning-server.example-corporation.internal.test";  // 53
  r.fixed.fqdnLength = static_cast<uint16_t>(fqdn.size());
  std::memcpy(r.fqdn, fqdn.data(), fqdn.size());
  EXPECT_EQ(Text(r),
            "\r\nTLS Provisioning Mode: PKI \r\n"
            "Secure DNS: YES \r\n"
            "Host Initiated: NO \r\n"
            "HashData: 1011-1213-1415-1617-1819-1A1B-1C1D-1E1F-2021-2223\r\n"
            "-2425-2627-2829-2A2B-2C2D-2E2F\r\n"
            "Hash Algorithm: SHA256 \r\n"
            "Serial Num: C0C1-C2C3-C4C5-C6C7-C8C9-CACB-CCCD-CECF\r\n"
            "Additional Serial Num: ABCD \r\n"
            "IsDefault Bit: INVALID \r\n"
            "Time Validity Pass: YES \r\n"
            "FQDN: " +
                fqdn.substr(0, 50) +
                " \r\n"
                "Provisioning IP: 10.0.0.5\r\n"
                "Date of Provision:3/9/2026 at 14:30 \r\n");
}

// Texts that arrive without a terminator stop at the end of their fields.
TEST(ProvisioningRecordText, UnterminatedFieldsStayInside) {
  kelvar::ProvisioningRecord r = PskRecord(0);
  // The expected line holds exactly 46 sevens, so the text stops at the field's end and does not
  // read on into the date bytes.
  std::memset(r.fixed.address, '7', sizeof r.fixed.address);  // runs into the date
  const std::string text = Text(r);
  EXPECT_NE(text.find("Provisioning IP: " + std::string(46, '7') + "\r\n"), std::string::npos)
      << text;
}

TEST(ProvisioningRecordText, EmptyRecord) {
  kelvar::ProvisioningRecord r{};
  EXPECT_TRUE(kelvar::ProvisioningRecordEmpty(r));
  // One nonzero byte deep in the fqdn is enough to make the record non-empty.
  r.fqdn[79] = 1;
  EXPECT_FALSE(kelvar::ProvisioningRecordEmpty(r));
}

}  // namespace
