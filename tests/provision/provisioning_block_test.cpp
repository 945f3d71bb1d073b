// The provisioning block as the firmware reads it: header, the walk of the
// variable list, every variable's check and the conversions.
#include "kelvar/provision/provisioning_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "block_writer.h"

namespace {

using kelvar::VariableView;
using provision::Block;
using provision::Variable;

// Bytes of the text, without a terminator.
std::vector<uint8_t> Bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

// The whole-block check refuses a block that lacks the current password variable, so every block
// built here starts with one. The extra variables follow it in the given order.
Block WithPassword(std::vector<Variable> more) {
  std::vector<Variable> all{{kelvar::PM_XC, kelvar::XV_CURRENT_PASSWORD, Bytes("P@ssw0rd")}};
  all.insert(all.end(), more.begin(), more.end());
  return provision::WriteBlock(all);
}

// Little-endian, low byte first, matching how the header and record fields are read.
void Put16(Block& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Flag bit 0 marks a block still to apply: a value of 0 is refused, while 0x81 passes, so the
// other bits are ignored. The record size must lie from 1 to 10, and the variables offset must not
// be zero.
TEST(ProvisioningHeader, FlagsRecordSizeAndOffsetAreChecked) {
  struct Case {
    const char* what;
    uint8_t flags;
    uint16_t recordSize;
    uint16_t variables;
    bool valid;
  } cases[] = {
      {"pending block", 1, 1, 20, true},           {"already applied", 0, 1, 20, false},
      {"other flag bits kept", 0x81, 1, 20, true}, {"record size 0", 1, 0, 20, false},
      {"record size 10", 1, 10, 20, true},         {"record size 11", 1, 11, 20, false},
      {"variables offset 0", 1, 1, 0, false},
  };
  for (const Case& c : cases) {
    // Each case starts from a valid block and overwrites only the three header fields.
    Block b = WithPassword({});
    b[kelvar::kProvisioningFlagsOffset] = c.flags;
    Put16(b, kelvar::kProvisioningRecordSizeOffset, c.recordSize);
    Put16(b, kelvar::kProvisioningVariablesOffset, c.variables);
    EXPECT_EQ(kelvar::ProvisioningHeaderValid(b.data()), c.valid) << c.what;
  }
}

TEST(ProvisioningWalk, StaysInsideTheBlockAndNeedsTheEndRecord) {
  Block good = WithPassword({{2, kelvar::MV_HOST_NAME, Bytes("bench")}});
  EXPECT_TRUE(kelvar::ProvisioningWalkValid(good.data()));

  // A record whose data runs past byte 1023.
  Block past = good;
  // The records start at offset 36, a variables offset of 20 counted from offset 16. The length
  // field sits 4 bytes into the first record's 8-byte header, so 2000 sends its data far beyond
  // the block.
  Put16(past, 36 + 4, 2000);
  EXPECT_FALSE(kelvar::ProvisioningWalkValid(past.data()));

  // No end record: the list is filled with records up to the last byte.
  Block full{};
  full[kelvar::kProvisioningFlagsOffset] = 1;
  Put16(full, kelvar::kProvisioningRecordSizeOffset, 1);
  Put16(full, kelvar::kProvisioningVariablesOffset, 20);
  // Each record takes 12 bytes, an 8-byte header and 4 data bytes, with module 2 and identifier
  // 31. The last record's length shrinks to what is left, so each record's data fits and only the
  // missing end record makes the walk fail.
  for (size_t at = 36; at + 8 <= full.size(); at += 12) {
    Put16(full, at, 2);
    Put16(full, at + 2, 31);
    Put16(full, at + 4, std::min<size_t>(4, full.size() - at - 8));
  }
  EXPECT_FALSE(kelvar::ProvisioningWalkValid(full.data()));

  // A variables offset that puts the first record header past the end.
  Block far = good;
  // 16 + 1020 = 1036 puts the first record header beyond the block. The walk check and the first
  // NextProvisioningVariable call both refuse it.
  Put16(far, kelvar::kProvisioningVariablesOffset, 1020);
  EXPECT_FALSE(kelvar::ProvisioningWalkValid(far.data()));
  VariableView view;
  // A cursor of 0 starts the walk at the first record. Each successful call moves the cursor on
  // and fills view.
  uint32_t cursor = 0;
  EXPECT_FALSE(kelvar::NextProvisioningVariable(far.data(), cursor, view));
}

TEST(ProvisioningWalk, SkipsPaddedDataToTheNextRecord) {
  // 250 data bytes are padded to 252: the record after begins 8 + 252 = 260
  // bytes after this one's header.
  Block b = WithPassword({{2, kelvar::MV_SUPPORT_CHANNEL, std::vector<uint8_t>(250, 'x')},
                          {2, kelvar::MV_HOST_NAME, Bytes("bench")}});
  uint32_t cursor = 0;
  VariableView view;
  std::vector<uint16_t> ids;
  std::vector<uint32_t> starts;
  uint32_t last = 0;
  while (kelvar::NextProvisioningVariable(b.data(), cursor, view)) {
    ids.push_back(view.id);
    // view.data points at the record's data, 8 bytes past the start of its header.
    starts.push_back(static_cast<uint32_t>(view.data - b.data()) - 8);
    last = cursor;
  }
  // The password record added by WithPassword comes first, then the records in block order.
  ASSERT_EQ(ids, (std::vector<uint16_t>{1, 31, 11}));
  EXPECT_EQ(starts[2] - starts[1], 260u);
  EXPECT_GT(last, 0u);
}

struct CheckCase {
  uint16_t id;
  std::vector<uint8_t> data;
  const char* text;  // nullptr: valid
};

TEST(ManageabilityVariables, ChecksGiveTheVariablesOwnTexts) {
  // Each variable has its own limits and error text. Variable 3 takes at most 256 bytes and
  // variable 11 at most 64. Variable 5 takes 1 but refuses 2, an empty value and two bytes.
  // Variable 17 takes 4 or 16 bytes but not 5 or 47, and variable 22 takes 204 bytes but not 205.
  // The idle timeout {0x10, 0x0E} is 0x0E10 read low byte first.
  const std::vector<CheckCase> cases = {
      {3, std::vector<uint8_t>(256, 'a'), nullptr},
      {3, std::vector<uint8_t>(257, 'a'), "#C0fError: PKI DNS Suffix invalid\n"},
      {4, std::vector<uint8_t>(257, 'a'), "#C0fError: Configuration Server FQDN invalid\n"},
      {5, {1}, nullptr},
      {5, {2}, "#C0fError: Remote Configuration en/dis invalid\n"},
      {5, {}, "#C0fError: Remote Configuration en/dis invalid\n"},
      {5, {1, 0}, "#C0fError: Remote Configuration en/dis invalid\n"},
      {6, {2}, "#C0fError: Default Hash enable invalid\n"},
      {7, {2}, nullptr},
      {7, {3}, "#C0fError: Custom Hash config invalid.\n"},
      {8, {}, nullptr},
      {8, std::vector<uint8_t>(21, 1), "#C0fError: Invalid Custom Hash Entry\n"},
      {10, {7}, nullptr},
      {10, {}, "#C0fError: SOL/IDER config invalid.\n"},
      {11, std::vector<uint8_t>(64, 'h'), nullptr},
      {11, std::vector<uint8_t>(65, 'h'), "#C0fError: Host Name is too large.\n"},
      {12, std::vector<uint8_t>(257, 'd'), "#C0fError: Domain Name is too large.\n"},
      {13, {2}, nullptr},
      {13, {3}, "#C0fError: DHCP invalid.\n"},
      {15, {0x10, 0x0E}, nullptr},
      {15, {}, "#C0fError: Idle timeout invalid.\n"},
      {15, {0, 0, 1, 0}, "#C0fError: Idle timeout invalid.\n"},  // 65536 minutes: cut to 16 bits
      {16, {2, 0}, nullptr},
      {16, {3}, "#C0fError: Provision Mode invalid.\n"},
      {16, {2, 1}, "#C0fError: Provision Mode invalid.\n"},
      {17, {1, 2, 3, 4}, nullptr},
      {17, std::vector<uint8_t>(16, 0xAB), nullptr},
      {17, {1, 2, 3, 4, 5}, "#C0fError: Provisioning server address invalid.\n"},
      {17, std::vector<uint8_t>(47, 1), "#C0fError: Provisioning server address invalid.\n"},
      {18, {0x93, 0x26}, nullptr},
      {18, {0, 0, 1}, "#C0fError: Provisioning server port invalid.\n"},
      {19, std::vector<uint8_t>(20, 1), nullptr},
      {19, std::vector<uint8_t>(24, 1), "#C0fError: IPV4 parameters invalid.\n"},
      {20, {}, "#C0fError: VLAN data invalid.\n"},
      {21, {2, 0, 0, 0}, nullptr},
      {21, {}, "#C0fError: password policy data invalid.\n"},
      {22, std::vector<uint8_t>(204, 0), nullptr},
      {22, std::vector<uint8_t>(205, 0), "#C0fError: IPV6 data invalid.\n"},
      {23, {2}, "#C0fError: Shared FQDN invalid.\n"},
      {24, {2}, "#C0fError: DDNS value invalid.\n"},
      {25, {1}, nullptr},
      {25, {}, "Error: KVM state invalid.\n"},
      {26, {0xFF}, "#C0fError: Opt-in user data invalid.\n"},
      {27, {2}, "#C0fError: Opt-in remote data invalid.\n"},
      {28, {0, 0}, "#C0fError: XC provisioning Halt data invalid.\n"},
      {29, {2}, "#C0fError: Manual setup and config data invalid.\n"},
      {31, std::vector<uint8_t>(61, 's'), nullptr},
      {31, std::vector<uint8_t>(62, 's'), "#C0fError: Support channel description invalid.\n"},
      {32, {}, "#C0fError: Service account number invalid.\n"},
      {33, std::vector<uint8_t>(34, 'p'), "#C0fError: Enrollment passcode invalid.\n"},
      {34, {}, "#C0fError: Service type invalid.\n"},
      {35, std::vector<uint8_t>(16, 1), nullptr},
      {35, std::vector<uint8_t>(17, 1), "#C0fError: Service Provider ID invalid.\n"},
  };
  for (const CheckCase& c : cases) {
    // The view only points into c.data, which outlives the check. The module is 2 in every case.
    VariableView view{2, c.id, static_cast<uint16_t>(c.data.size()), c.data.data()};
    kelvar::VariableVerdict verdict = kelvar::CheckManageabilityVariable(view);
    std::string what =
        "variable " + std::to_string(c.id) + ", " + std::to_string(c.data.size()) + " bytes";
    if (c.text == nullptr) {
      EXPECT_TRUE(verdict.valid) << what;
    } else {
      ASSERT_FALSE(verdict.valid) << what;
      EXPECT_STREQ(verdict.text, c.text) << what;
      // Each failing manageability check here reports kind 0.
      EXPECT_EQ(verdict.kind, 0) << what;
    }
  }
}

TEST(ManageabilityVariables, UnappliedIdentifiers) {
  // Identifiers in the gaps (0, 9, 14, 30) and those above 35 are not applied, while the sampled
  // ones from 1 to 35 are.
  for (uint16_t id : {0, 9, 14, 30, 36, 200}) {
    EXPECT_FALSE(kelvar::ManageabilityVariableApplied(id)) << id;
  }
  for (uint16_t id : {1, 8, 13, 29, 31, 35})
    EXPECT_TRUE(kelvar::ManageabilityVariableApplied(id));
}

TEST(XcVariables, PasswordsFitThePasswordMessage) {
  // 32 bytes is the longest new password the check accepts.
  std::vector<uint8_t> p32(32, 'a'), p33(33, 'a');
  VariableView ok{1, kelvar::XV_NEW_PASSWORD, 32, p32.data()};
  VariableView longer{1, kelvar::XV_NEW_PASSWORD, 33, p33.data()};
  EXPECT_TRUE(kelvar::CheckXcVariable(ok).valid);
  EXPECT_STREQ(kelvar::CheckXcVariable(longer).text,
               "#C0fError: New Tarel(R) XC password invalid.\n");
  std::vector<uint8_t> mode{0, 1};
  // {0, 1} read low byte first is 256, which matches no mode. This failure reports kind 0xFF
  // rather than 0.
  VariableView wide{1, kelvar::XV_LOCAL_FW_UPDATE, 2, mode.data()};  // 256: no such mode
  kelvar::VariableVerdict v = kelvar::CheckXcVariable(wide);
  EXPECT_FALSE(v.valid);
  EXPECT_EQ(v.kind, 0xFF);
}

// A PID of 7 characters and its check character, a PPS of 8 groups.
std::string Pid(const std::string& seven) {
  // The check character is taken over the 7 characters and appended to give the 8-character PID.
  return seven + kelvar::ProvisioningCheckCharacter(seven.data(), 7);
}

std::string Pps(const std::string& twentyFour) {
  // Splits 24 characters into 8 groups of 3 and follows each group with its check character,
  // giving a 32-character PPS.
  std::string out;
  for (size_t g = 0; g < 8; ++g) {
    std::string span = twentyFour.substr(g * 3, 3);
    out += span + kelvar::ProvisioningCheckCharacter(span.data(), 3);
  }
  return out;
}

TEST(PidPps, CheckCharactersAndNormalisation) {
  // 'A'+'B'+'C'+'D'+'1'+'2'+'3' = 65+66+67+68+49+50+51 = 416 = 11*36+20 -> 'K'.
  EXPECT_EQ(Pid("ABCD123"), "ABCD123K");
  char pid[8];
  std::string good = "ABCD123K";
  // NormalisePid writes 8 characters to pid with no NUL, so the comparison takes exactly 8.
  EXPECT_TRUE(kelvar::NormalisePid(reinterpret_cast<const uint8_t*>(good.data()), 8, pid));
  EXPECT_EQ(std::string(pid, 8), good);
  std::string lower = "abcd123k";
  // Lower-case input is accepted and written back in upper case.
  EXPECT_TRUE(kelvar::NormalisePid(reinterpret_cast<const uint8_t*>(lower.data()), 8, pid));
  EXPECT_EQ(std::string(pid, 8), good);

  // A PID is valid only as exactly 8 characters ending in the right check character. A wrong check
  // character, a dash, a space, or 7 or 9 characters make it invalid.
  struct Case {
    std::string text;
    bool valid;
  } pids[] = {{"ABCD123K", true}, {"ABCD123L", false},  {"ABCD-123K", false},
              {"ABCD123", false}, {"ABCD123KK", false}, {"ABCD12 3K", false}};
  for (const Case& c : pids) {
    EXPECT_EQ(kelvar::NormalisePid(reinterpret_cast<const uint8_t*>(c.text.data()),
                                   static_cast<uint16_t>(c.text.size()), pid),
              c.valid)
        << c.text;
  }

  std::string pps = Pps("ABC123DEF456GHI789JKL012");
  char out[32];
  EXPECT_TRUE(kelvar::NormalisePps(reinterpret_cast<const uint8_t*>(pps.data()), 32, out));
  for (size_t group = 0; group < 8; ++group) {
    std::string wrong = pps;
    // Changes one group's check character at a time, to 'Z', or to 'Y' when it already is 'Z', so
    // each of the 8 checks fails on its own.
    wrong[group * 4 + 3] = wrong[group * 4 + 3] == 'Z' ? 'Y' : 'Z';
    EXPECT_FALSE(kelvar::NormalisePps(reinterpret_cast<const uint8_t*>(wrong.data()), 32, out))
        << "group " << group;
  }
  // 28 characters hold only 7 groups.
  std::string shorter = pps.substr(0, 28);
  EXPECT_FALSE(kelvar::NormalisePps(reinterpret_cast<const uint8_t*>(shorter.data()), 28, out));
  // The text ends at a zero byte: the length field may be larger.
  std::vector<uint8_t> padded(pps.begin(), pps.end());
  padded.resize(40, 0);
  EXPECT_TRUE(kelvar::NormalisePps(padded.data(), 40, out));
}

TEST(ServerAddress, TextFromTheLastByte) {
  // 46 bytes hold the longest text: 8 groups of 4 digits, 7 colons and the NUL make 40.
  char text[46];
  // The bytes are written from the last to the first. 0x7B is 123 and 0x64 is 100, so {0x64, 0x7B,
  // 0x7B, 0x7B} reads 123.123.123.100.
  const uint8_t v4[] = {0x64, 0x7B, 0x7B, 0x7B};
  ASSERT_TRUE(kelvar::FormatProvisioningServerAddress(v4, 4, text));
  EXPECT_STREQ(text, "123.123.123.100");
  uint8_t v6[16];
  // Bytes 0 to 15 come out as eight groups of four upper-case hex digits, byte 15 first.
  for (int i = 0; i < 16; ++i)
    v6[i] = static_cast<uint8_t>(i);
  ASSERT_TRUE(kelvar::FormatProvisioningServerAddress(v6, 16, text));
  EXPECT_STREQ(text, "0F0E:0D0C:0B0A:0908:0706:0504:0302:0100");
  // An 8-byte address is neither form and is refused.
  EXPECT_FALSE(kelvar::FormatProvisioningServerAddress(v6, 8, text));
}

TEST(CustomHash, NameMustStayInsideTheRecord) {
  // The entry is laid out as algorithm 2, a 32-byte digest, the name length, then the name.
  std::vector<uint8_t> entry{2};
  entry.insert(entry.end(), 32, 0xAA);
  entry.push_back(5);
  entry.insert(entry.end(), {'c', 'o', 'r', 'p', '1'});
  kelvar::CustomHashEntry parsed;
  ASSERT_TRUE(
      kelvar::ParseCustomHashEntry(entry.data(), static_cast<uint16_t>(entry.size()), parsed));
  EXPECT_EQ(parsed.algorithm, 2);
  EXPECT_EQ(parsed.nameLength, 5);
  EXPECT_EQ(std::string(parsed.name, 5), "corp1");
  EXPECT_EQ(parsed.digest[31], 0xAA);

  std::vector<uint8_t> overrun = entry;
  // Index 33 is the name-length byte after 1 + 32 bytes. 60 reaches far past the 5 name bytes
  // there.
  overrun[33] = 60;  // name length past the record
  EXPECT_FALSE(
      kelvar::ParseCustomHashEntry(overrun.data(), static_cast<uint16_t>(overrun.size()), parsed));
  // An unknown algorithm carries no digest: the name length follows it.
  std::vector<uint8_t> unknown{9, 3, 'a', 'b', 'c'};
  ASSERT_TRUE(kelvar::ParseCustomHashEntry(unknown.data(), 5, parsed));
  EXPECT_EQ(std::string(parsed.name, parsed.nameLength), "abc");
}

std::vector<uint8_t> Sha1Entry(const std::string& name) {
  // Algorithm 1 followed by a 20-byte digest, then the name length and the name.
  std::vector<uint8_t> e{1};
  e.insert(e.end(), 20, 0x11);
  e.push_back(static_cast<uint8_t>(name.size()));
  e.insert(e.end(), name.begin(), name.end());
  return e;
}

TEST(WholeBlock, ChecksThatSpanSeveralVariables) {
  // A block holding only the current password passes.
  EXPECT_TRUE(kelvar::CheckProvisioningBlock(WithPassword({}).data()).valid);

  Block noPassword = provision::WriteBlock({{2, kelvar::MV_HOST_NAME, Bytes("x")}});
  kelvar::BlockVerdict v = kelvar::CheckProvisioningBlock(noPassword.data());
  EXPECT_FALSE(v.valid);
  EXPECT_STREQ(v.verdict.text, kelvar::kMissingCurrentPasswordText);

  // Four custom hash entries in one block are refused, with the custom hash entry's own text.
  std::vector<Variable> four;
  for (int i = 0; i < 4; ++i)
    four.push_back({2, kelvar::MV_CUSTOM_HASH_ENTRY, Sha1Entry("h")});
  v = kelvar::CheckProvisioningBlock(WithPassword(four).data());
  EXPECT_FALSE(v.valid);
  EXPECT_STREQ(v.verdict.text, "#C0fError: Invalid Custom Hash Entry\n");

  // An empty entry empties the gathered list: three more fit again.
  std::vector<Variable> reset(four.begin(), four.begin() + 3);
  reset.push_back({2, kelvar::MV_CUSTOM_HASH_ENTRY, {}});
  reset.insert(reset.end(), four.begin(), four.begin() + 3);
  EXPECT_TRUE(kelvar::CheckProvisioningBlock(WithPassword(reset).data()).valid);

  // Host (64) + '.' + domain (200) = 265 bytes: more than the 256-byte FQDN field.
  v = kelvar::CheckProvisioningBlock(
      WithPassword({{2, kelvar::MV_DOMAIN_NAME, std::vector<uint8_t>(200, 'd')},
                    {2, kelvar::MV_HOST_NAME, std::vector<uint8_t>(64, 'h')}})
          .data());
  EXPECT_FALSE(v.valid);
  // The failure is laid on the host name variable, though the domain comes first in the block.
  EXPECT_EQ(v.id, kelvar::MV_HOST_NAME);
  EXPECT_STREQ(v.verdict.text, "#C0fError: Host Name is too large.\n");

  Block applied = WithPassword({});
  // Flags of 0 mark the block as applied, so the whole check fails with the header text.
  applied[kelvar::kProvisioningFlagsOffset] = 0;
  EXPECT_STREQ(kelvar::CheckProvisioningBlock(applied.data()).verdict.text,
               kelvar::kHeaderInvalidText);
}

}  // namespace
