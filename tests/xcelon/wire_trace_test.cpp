// The wire trace names what crosses the mailbox.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "sim/xcelon/scenario.h"
#include "sim/xcelon/wire_trace.h"

namespace {

using sim::xcelon::Bytes;
using sim::xcelon::DescribeMessage;
using sim::xcelon::Direction;
using sim::xcelon::MessageKind;

// One input to DescribeMessage and the exact line it must produce.
struct DecodeCase {
  MessageKind kind;
  Direction direction;
  Bytes bytes;
  const char* text;
};

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, Describes) {
  const DecodeCase& c = GetParam();
  EXPECT_EQ(DescribeMessage(c.kind, c.direction, c.bytes), c.text);
}

// In kernel messages byte 0 is the group and byte 1 the command; 0x80 marks a reply, so 0x82
// answers 0x02, and 0x01 toward the host is flagged. Rule 0x1D is little-endian in bytes 4-7. In
// the client cases the command is little-endian in bytes 4-7: 0D 00 00 04 is 0x0400000D (SetVlan),
// and the tag 23 01 is 0x0123, which is 291.
INSTANTIATE_TEST_SUITE_P(
    Messages, DecodeTest,
    ::testing::Values(DecodeCase{MessageKind::kKernel,
                                 Direction::kToXc,
                                 {0x03, 0x02, 0, 0, 0x1D, 0, 0, 0},
                                 "GetRule rule 0x1D"},
                      DecodeCase{MessageKind::kKernel,
                                 Direction::kToHost,
                                 {0x03, 0x82, 0, 0, 0x1D, 0, 0, 0, 2, 0x10, 0x40},
                                 "GetRule reply result 0 rule 0x1D length 2 data 10 40"},
                      DecodeCase{MessageKind::kKernel,
                                 Direction::kToHost,
                                 {0xFF, 0x81, 0, 0, 1, 0, 1, 0},
                                 "GetKernelVersion reply result 0 version 1.1"},
                      DecodeCase{MessageKind::kKernel,
                                 Direction::kToHost,
                                 {0xFF, 0x8E, 0, 3},
                                 "GetUnconfigureState reply state 3"},
                      DecodeCase{MessageKind::kKernel,
                                 Direction::kToHost,
                                 {0xFF, 0x01, 0, 0},
                                 "GetKernelVersion reply (reply bit missing) result 0 version 0.0"},
                      DecodeCase{MessageKind::kBus,
                                 Direction::kToXc,
                                 {6, 0x20, 1, 0},
                                 "Connect client 0x20 from host 1"},
                      DecodeCase{MessageKind::kCredit,
                                 Direction::kToHost,
                                 {8, 0x20, 1, 0, 0, 0, 0, 0},
                                 "credit for client 0x20 host 1"},
                      // Host-interface traffic is named by the application's decoder.
                      DecodeCase{MessageKind::kClient,
                                 Direction::kToXc,
                                 {1, 1, 0, 0, 0x0D, 0, 0, 4, 6, 0, 0, 0, 1, 0, 0, 0, 0x23, 0x01},
                                 "SetVlan enabled=1 tag=291"},
                      DecodeCase{MessageKind::kClient,
                                 Direction::kToHost,
                                 {1, 1, 0, 0, 0x11, 0, 0x80, 4, 8, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0},
                                 "GetProvisionState reply status=0 length=8 state=2"}));

TEST(WireTraceTest, ClassifiesByAddress) {
  // At address 0 the first byte decides: 8 is a credit and 4 is a bus message. Address 7 is kernel
  // traffic, and 0x20 with host 1 is client traffic.
  EXPECT_EQ(sim::xcelon::Classify(0, 0, {8, 1, 1}), MessageKind::kCredit);
  EXPECT_EQ(sim::xcelon::Classify(0, 0, {4, 0, 0, 0}), MessageKind::kBus);
  EXPECT_EQ(sim::xcelon::Classify(7, 0, {0xFF, 1, 0, 0}), MessageKind::kKernel);
  EXPECT_EQ(sim::xcelon::Classify(0x20, 1, {1, 1, 0, 0}), MessageKind::kClient);
}

TEST(WireTraceTest, LinesCarryTimeDirectionAndBytes) {
  std::ostringstream out;
  sim::xcelon::WireTrace trace(out);
  // 1500 microseconds print as "0.001500 s", in seconds with six decimals. kToXc prints as
  // "host>XC", and the bytes are dumped as spaced uppercase hex.
  trace.Message(1500 * sim::kMicro, Direction::kToXc, 7, 0, {0xFF, 0x01, 0, 0});
  EXPECT_NE(out.str().find("0.001500 s"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("host>XC"), std::string::npos);
  EXPECT_NE(out.str().find("GetKernelVersion"), std::string::npos);
  EXPECT_NE(out.str().find("FF 01 00 00"), std::string::npos);
}

// Messages that carry secrets, built as the firmware lays them out.
Bytes Kernel(uint8_t group, uint8_t command, size_t size) {
  // A zero-filled message of the firmware's fixed size with group and command in its first two
  // bytes; each case writes its own length bytes and text.
  Bytes m(size, 0);
  m[0] = group;
  m[1] = command;
  return m;
}
void Put(Bytes& m, size_t at, const std::string& text) {
  // Copies the characters with no length or terminator; the caller must keep at + text.size()
  // within m.
  std::copy(text.begin(), text.end(), m.begin() + static_cast<long>(at));
}
Bytes HostIf(uint32_t command, size_t payload) {
  // A 12-byte header: bytes 0 and 1 are 1, the command is little-endian at 4-7 and the payload
  // length at 8-11, followed by a zeroed payload. HostIf(0x09000006, 82) puts 0x52 at byte 8.
  Bytes m(12 + payload, 0);
  m[0] = m[1] = 1;
  for (int i = 0; i < 4; ++i) {
    m[4 + i] = static_cast<uint8_t>(command >> (8 * i));
    m[8 + i] = static_cast<uint8_t>(payload >> (8 * i));
  }
  return m;
}
std::string HexOf(const std::string& text) {
  std::string s;
  char b[4];
  for (unsigned char c : text) {
    // Uppercase and space-separated, to match the dump, so "old" becomes "6F 6C 64"; b holds "
    // %02X" plus its terminator.
    std::snprintf(b, sizeof b, s.empty() ? "%02X" : " %02X", c);
    s += b;
  }
  return s;
}

// One secret-carrying message with the line expected with secrets hidden, the line with them
// shown, and the secret strings whose text and hex forms must appear in the output only when
// shown.
struct SecretCase {
  const char* what;
  MessageKind kind;
  uint8_t xcAddress;
  Bytes bytes;
  std::vector<std::string> secrets;  // as they stand in the message
  const char* hidden;                // the decoded line by default
  const char* shown;                 // the decoded line with --trace-secrets
  bool asText = true;                // shown as text (the PPS is shown in hex)
};

SecretCase VerifyPasswordCase() {
  // 44 bytes: the password length is at byte 11 and its characters start at 12.
  Bytes m = Kernel(0x02, 0x02, 44);
  m[11] = 5;
  Put(m, 12, "velmo");
  return {"VerifyPassword",
          MessageKind::kKernel,
          7,
          m,
          {"velmo"},
          "VerifyPassword (5 characters)",
          "VerifyPassword \"velmo\""};
}
SecretCase SetPasswordCase() {
  // Each password has a length byte followed by a 32-byte text: current at 10/11-42, new at
  // 43/44-75, for 76 bytes in all.
  Bytes m = Kernel(0x02, 0x01, 76);
  m[10] = 3;
  Put(m, 11, "old");
  m[43] = 8;
  Put(m, 44, "Secret-1");
  return {"SetPassword",
          MessageKind::kKernel,
          7,
          m,
          {"old", "Secr"},  // the dump shows the first 48 bytes: 44-47 of the new one
          "SetPassword current (3 characters) new (8 characters)",
          "SetPassword current \"old\" new \"Secret-1\""};
}
SecretCase SetPidPpsCase() {
  // The 40-byte payload is an 8-byte PID at 12 and a 32-byte PPS at 20. The PID is printed in hex
  // either way: 41 42 43 44 31 32 33 4B are the bytes of "ABCD123K".
  Bytes m = HostIf(0x04000019, 40);
  Put(m, 12, "ABCD123K");
  Put(m, 20, "QRSTUVWXYZ234567QRSTUVWXYZ234567");
  return {"SetPidPps",
          MessageKind::kClient,
          0x20,
          m,
          {"QRSTUVWXYZ234567"},  // bytes 20-47 of the PPS are in the dump
          "SetPidPps pid=414243443132334B pps=(32 characters)",
          "SetPidPps pid=414243443132334B "
          "pps=5152535455565758595A3233343536375152535455565758595A323334353637",
          false};
}
SecretCase SetPasscodeCase() {
  // A text field of 82 bytes: a length at payload offset 0 (byte 12), then characters from byte
  // 14.
  Bytes m = HostIf(0x09000006, 82);
  m[12] = 6;
  Put(m, 14, "482913");
  return {"SetPasscode",
          MessageKind::kClient,
          0x20,
          m,
          {"482913"},
          "SetPasscode passcode=(6 characters)",
          "SetPasscode passcode=\"482913\""};
}
SecretCase ProviderForPasscodeCase() {
  Bytes m = HostIf(0x09000015, 82);
  m[12] = 7;
  Put(m, 14, "7730241");
  return {"GetProviderForPasscode",
          MessageKind::kClient,
          0x20,
          m,
          {"7730241"},
          "GetProviderForPasscode passcode=(7 characters)",
          "GetProviderForPasscode passcode=\"7730241\""};
}
SecretCase SessionStartCase() {
  // The payload is mode at 12, a 16-byte provider at 16-31 printed in hex, and the passcode field
  // at 32, for 4 + 16 + 82 = 102 bytes.
  Bytes m = HostIf(0x09000005, 102);
  m[12] = 4;
  m[16] = 2;
  m[32] = 5;
  Put(m, 34, "90210");
  return {"ReactiveSessionStart",
          MessageKind::kClient,
          0x20,
          m,
          {"90210"},
          "ReactiveSessionStart mode=4 provider=02000000000000000000000000000000 "
          "passcode=(5 characters)",
          "ReactiveSessionStart mode=4 provider=02000000000000000000000000000000 "
          "passcode=\"90210\""};
}
SecretCase EnrolCase() {
  // The account "ac" is printed as text in both modes; only the passcode after it, with its length
  // at 36, is masked.
  Bytes m = HostIf(0x09000007, 184);
  m[12] = 1;
  m[32] = 2;
  Put(m, 34, "ac");
  m[36] = 4;
  Put(m, 38, "pq71");
  return {"EnrollServiceProvider",
          MessageKind::kClient,
          0x20,
          m,
          {"pq71"},
          "EnrollServiceProvider type=1 provider=00000000000000000000000000000000 "
          "account=\"ac\" passcode=(4 characters)",
          "EnrollServiceProvider type=1 provider=00000000000000000000000000000000 "
          "account=\"ac\" passcode=\"pq71\""};
}

class SecretTest : public ::testing::TestWithParam<SecretCase> {};

TEST_P(SecretTest, ShowsTheLengthOnlyUnlessAskedInLineAndDump) {
  const SecretCase& c = GetParam();
  // Each case runs twice on a fresh stream, so the hidden run cannot see output from the shown
  // run.
  for (bool show : {false, true}) {
    std::ostringstream out;
    sim::xcelon::WireTrace trace(out, show);
    // Kernel messages use 0 for the second value and client messages use 1, matching what Classify
    // expects in ClassifiesByAddress.
    trace.Message(0, Direction::kToXc, c.xcAddress, c.kind == MessageKind::kKernel ? 0 : 1,
                  c.bytes);
    const std::string text = out.str();
    EXPECT_NE(text.find(show ? c.shown : c.hidden), std::string::npos) << c.what << "\n" << text;
    for (const std::string& secret : c.secrets) {
      // The hex form must be in the dump exactly when secrets are shown. The text form appears
      // only if the message also shows it as text, so the PPS case, printed in hex, fails the text
      // search both ways.
      EXPECT_EQ(text.find(HexOf(secret)) != std::string::npos, show) << c.what << "\n" << text;
      EXPECT_EQ(text.find(secret) != std::string::npos, show && c.asText) << c.what << "\n" << text;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Secrets, SecretTest,
                         ::testing::Values(VerifyPasswordCase(), SetPasswordCase(), SetPidPpsCase(),
                                           SetPasscodeCase(), ProviderForPasscodeCase(),
                                           SessionStartCase(), EnrolCase()),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(WireTraceTest, MasksOnlyTheSecretsTextArea) {
  // The length byte and the bytes around the password stay readable.
  const SecretCase c = VerifyPasswordCase();
  std::ostringstream out;
  sim::xcelon::WireTrace trace(out);
  trace.Message(0, Direction::kToXc, 7, 0, c.bytes);
  // Bytes 0-11, including the length 05, stay in hex, and each password byte after them prints as
  // "**".
  EXPECT_NE(out.str().find("02 02 00 00 00 00 00 00 00 00 00 05 ** ** ** **"), std::string::npos)
      << out.str();
}

}  // namespace
