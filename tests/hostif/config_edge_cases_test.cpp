// The configuration and inventory wrappers' own rules: lengths that depend
// on the data, replies whose counts and texts are cut to the caller's areas,
// the statuses that count as success, the table transfer in chunks.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "kelvar/hostif/config_consent.h"
#include "kelvar/hostif/config_hashes.h"
#include "kelvar/hostif/config_network.h"
#include "kelvar/hostif/config_provisioning.h"
#include "kelvar/hostif/inventory_commands.h"
#include "kelvar/platform/text.h"
#include "tests/hostif/hostif_fixture.h"

namespace {

using namespace kelvar;
using sim::xcelon::Bytes;

class ConfigTest : public testing_support::HostIfTest {
 protected:
  // Drops the first 12 bytes, the header, from the most recent request, so index 0 is the first
  // payload byte; at least one request must have been recorded.
  Bytes LastPayload() const {
    const Bytes& r = Requests().back();
    return Bytes(r.begin() + 12, r.end());
  }
  // Lets `edit` change the reply to `command` before it goes out.
  void EditReplies(uint32_t command, std::function<void(Bytes&)> edit) {
    // Replaces any handler set before, so a later call drops an earlier edit. Every request still
    // reaches the application, and only replies to `command` are passed to `edit`.
    xc->SetClientHandler([this, command, edit](uint8_t, const Bytes& request) {
      auto reply = app.Handle(request, board.clock.Now());
      // Reads the command word little-endian from request bytes 4 to 7. The cast on byte 7 keeps
      // the shift by 24 in unsigned arithmetic, so a top byte of 0x80 or more cannot overflow int.
      if (reply &&
          (request[4] | request[5] << 8 | request[6] << 16 | uint32_t(request[7]) << 24) == command)
        edit(*reply);
      return reply;
    });
  }
};

TEST_F(ConfigTest, TcpIpSettingsSendTheDomainNameByItsLength) {
  Open();
  TcpIpSettings s{};
  s.dhcpMode = 2;
  ASSERT_TRUE(SetTcpIpSettings(&s, nullptr));
  // With an empty name the payload is 26 bytes; the later 106 is 26 plus the 80 name bytes the
  // record holds.
  EXPECT_EQ(LastPayload().size(), 26u) << "an empty domain name";
  // Asks for 200 bytes. The wrapper sends only 80 and writes 80, not 200, into byte 24.
  s.domainNameLength = 200;  // more than the record holds
  std::fill(std::begin(s.domainName), std::end(s.domainName), 'd');
  SetTcpIpSettings(&s, nullptr);
  EXPECT_EQ(LastPayload().size(), 106u);
  EXPECT_EQ(LastPayload()[24], 80) << "the length sent is the one of the bytes sent";
}

TEST_F(ConfigTest, TcpIpReadCutsALongDomainName) {
  Open();
  app.State().domainName = "corp.example";
  // Reply offset 16 is 12 header bytes plus 4 status bytes, so this overwrites record byte 24, the
  // name length, with 120; the read clamps it to 80. The text is still "corp.example" because the
  // bytes past it are zero.
  EditReplies(0x04000006, [](Bytes& r) { r[16 + 24] = 120; });
  TcpIpSettings s{};
  ASSERT_TRUE(GetTcpIpSettings(&s));
  EXPECT_EQ(+s.domainNameLength, 80);
  EXPECT_EQ(+s.domainName[79], 0);
  EXPECT_STREQ(s.domainName, "corp.example");
}

TEST_F(ConfigTest, CertificateHashTakesTheDigestBytesOfItsAlgorithm) {
  Open();
  uint8_t digest[64];
  std::iota(std::begin(digest), std::end(digest), uint8_t{1});
  // Each algorithm maps to a digest length: 0 to 16 bytes, 1 to 20, 2 to 32 and 3 to 48; 4 and
  // 0xFF take none. The payload stays 151 bytes, and the digest area at bytes 4 to 67 is
  // zero-padded after the taken bytes.
  for (auto [algorithm, taken] :
       {std::pair<uint8_t, size_t>{0, 16}, {1, 20}, {2, 32}, {3, 48}, {4, 0}, {0xFF, 0}}) {
    SCOPED_TRACE(int(algorithm));
    AddCertificateHash(1, digest, algorithm, 4, "name");
    const Bytes p = LastPayload();
    ASSERT_EQ(p.size(), 151u);
    for (size_t i = 0; i < 64; ++i)
      ASSERT_EQ(p[4 + i], i < taken ? digest[i] : 0) << "digest byte " << i;
    EXPECT_EQ(p[68], algorithm);
    EXPECT_EQ(p[69], 4);
    EXPECT_EQ(std::string(p.begin() + 71, p.begin() + 75), "name");
  }
}

TEST_F(ConfigTest, HashHandlesAreCutToTheTable) {
  auto& hashes = app.State().hashes;
  hashes.clear();
  // Handles 1 to 30, more than the table holds. handles[22] being 23 shows that they arrive in
  // order.
  for (uint32_t h = 1; h <= 30; ++h)
    hashes.push_back({h, false, true, 1, Bytes(20, 0), "x"});
  Open();
  uint32_t handles[kHashHandleSlots + 1];
  // A sentinel one past the table proves the copy stops at kHashHandleSlots.
  handles[kHashHandleSlots] = 0xDEAD;
  uint32_t count = 0;
  ASSERT_TRUE(EnumerateHashHandles(&count, handles));
  EXPECT_EQ(count, kHashHandleSlots);
  EXPECT_EQ(handles[22], 23u);
  EXPECT_EQ(handles[kHashHandleSlots], 0xDEADu) << "nothing written past the table";
}

TEST_F(ConfigTest, HashEntryNameIsCutToItsArea) {
  app.State().hashes.push_back({7, true, false, 3, Bytes(48, 0xAB), std::string(80, 'n')});
  Open();
  EditReplies(0x0400002D, [](Bytes& r) {
    // Byte 16+73 is the name length. Appending 10 bytes and raising header byte 8, the payload
    // length, keeps the reply self-consistent, so only the 80-byte name area limits the copy.
    r[16 + 73] = 90;  // claims 90 characters and sends them
    r.insert(r.end(), 10, 'x');
    r[8] += 10;
  });
  HashEntry e{};
  ASSERT_TRUE(GetHashEntry(7, &e));
  EXPECT_EQ(+e.isDefault, 1u);
  EXPECT_EQ(+e.algorithm, 3);
  EXPECT_EQ(+e.digest[47], 0xAB);
  EXPECT_EQ(+e.nameLength, 80);
  EXPECT_EQ(std::string(e.name, 80), std::string(80, 'n'));
}

class FingerprintTest : public ConfigTest {};

TEST_F(FingerprintTest, StoredFingerprintComesBackUnaligned) {
  app.State().fingerprints[3] = 0x12345678;
  Open();
  ForgetCodes();
  uint32_t f = 0;
  ASSERT_TRUE(GetInventoryFingerprint(3, &f));
  EXPECT_EQ(f, 0x12345678u);
  // Header bytes 4 to 7 give command 0x02000002, bytes 8 to 11 give payload length 4, and the
  // payload is index 3.
  EXPECT_EQ(Requests().back(), (Bytes{1, 1, 0, 0, 2, 0, 0, 2, 4, 0, 0, 0, 3, 0, 0, 0}));
  const auto codes = Codes();
  EXPECT_EQ(codes.front(), 0xB011);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 0xB006), 0) << "its own exchange";
}

// No fingerprint is stored for index 2. The call still succeeds and yields 0xFFFFFFFF.
TEST_F(FingerprintTest, Status5MeansNoneEvenWithTheStatusAlone) {
  Open();
  uint32_t f = 0;
  ASSERT_TRUE(GetInventoryFingerprint(2, &f));
  EXPECT_EQ(f, 0xFFFFFFFFu);
}

TEST_F(FingerprintTest, OtherOutcomes) {
  struct Case {
    const char* what;
    sim::xcelon::StatusOverride o;
    bool ok;
    uint32_t fingerprint;
  };
  sim::xcelon::StatusOverride status7;
  status7.status = 7;
  sim::xcelon::StatusOverride short12;
  short12.withData = true;
  short12.replyLength = 12;
  // A reply that carries the request's own command word is refused like the error status and the
  // short reply. In each case f keeps its 0.
  sim::xcelon::StatusOverride echo;
  echo.replyCommand = 0x02000002;
  app.State().fingerprints[1] = 0xCAFEF00D;
  Open();
  for (const Case& c : {Case{"status 7", status7, false, 0}, Case{"12 bytes", short12, false, 0},
                        Case{"echo", echo, false, 0}}) {
    SCOPED_TRACE(c.what);
    Override(0x02000002) = c.o;
    uint32_t f = 0;
    EXPECT_EQ(GetInventoryFingerprint(1, &f), c.ok);
    EXPECT_EQ(f, c.fingerprint);
  }
  app.State().overrides.clear();
  // Record byte 16 set to 2 makes the reply claim two items; this is read as success with no
  // fingerprint.
  EditReplies(0x02000002, [](Bytes& r) { r[16] = 2; });  // two items
  uint32_t f = 0;
  ASSERT_TRUE(GetInventoryFingerprint(1, &f));
  EXPECT_EQ(f, 0xFFFFFFFFu);
}

class TableTest : public ConfigTest {
 protected:
  // Chunk lengths of the table requests the application received.
  std::vector<uint32_t> Chunks() const {
    std::vector<uint32_t> out;
    for (const Bytes& r : Requests())
      if (r[4] == 0 && r[7] == 2) out.push_back(r[20] | r[21] << 8 | r[22] << 16);
    return out;
  }
  static Bytes Pattern(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
      b[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return b;
  }
};

TEST_F(TableTest, TwentyThousandBytesGoAs8167And8167And3666) {
  Open();
  const Bytes table = Pattern(20000);
  ASSERT_TRUE(WriteInventoryTableFrom(3, table.data(), 20000));
  // 20000 = 8167 + 8167 + 3666: full chunks of the transfer limit, then the remainder.
  EXPECT_EQ(Chunks(), (std::vector<uint32_t>{8167, 8167, 3666}));
  EXPECT_EQ(app.State().tables[3], table);
}

TEST_F(TableTest, TableInTheBufferArrivesWholeInEveryChunking) {
  for (auto [maxTransfer, length, chunks] :
       {std::tuple<uint32_t, uint16_t, std::vector<uint32_t>>{8167, 300, {300}},
        {8167, 8168, {8167, 1}},
        {100, 250, {100, 100, 50}}}) {
    SCOPED_TRACE(length);
    // Each case rebuilds the fixture and the application, so one case's transfer limit and stored
    // tables do not leak into the next.
    TearDown();
    SetUp();
    app = sim::xcelon::ManagementApp();
    app.State().maxTransferLength = maxTransfer;
    Open();
    const Bytes table = Pattern(length);
    // WriteInventoryTable sends from the shared message buffer at kTableDataOffset, not from a
    // caller pointer, so the table is placed there first.
    std::copy(table.begin(), table.end(), MessageBuffer + kTableDataOffset);
    ForgetCodes();
    ASSERT_TRUE(WriteInventoryTable(2, length));
    EXPECT_EQ(Codes().front(), 0xB012);
    EXPECT_EQ(Chunks(), chunks);
    EXPECT_EQ(app.State().tables[2], table);
  }
}

TEST_F(TableTest, PartialTakesContinueFromTheEndOffset) {
  app.State().takeAtMost = 3000;
  Open();
  const Bytes table = Pattern(8000);
  std::copy(table.begin(), table.end(), MessageBuffer + kTableDataOffset);
  ASSERT_TRUE(WriteInventoryTable(4, 8000));
  // With at most 3000 bytes taken per request: 8000 are sent and the end offset is 3000; 5000 are
  // sent and it is 6000; the last 2000 are taken whole.
  EXPECT_EQ(Chunks(), (std::vector<uint32_t>{8000, 5000, 2000}));
  EXPECT_EQ(app.State().tables[4], table);
}

TEST_F(TableTest, EmptyTableSucceedsWithoutARequest) {
  Open();
  const size_t before = Requests().size();
  EXPECT_TRUE(WriteInventoryTable(1, 0));
  EXPECT_EQ(Requests().size(), before);
}

TEST_F(TableTest, TableLargerThanTheBufferAreaFailsWithoutSending) {
  Open();
  const size_t before = Requests().size();
  // The length is checked against the buffer area before any exchange.
  EXPECT_FALSE(WriteInventoryTable(1, kTableAreaSize + 1));
  EXPECT_EQ(Requests().size(), before);
}

TEST_F(TableTest, BadEndOffsetsOrTypeEndTheTransfer) {
  struct Case {
    const char* what;
    std::function<void(Bytes&)> edit;
  };
  // The table is 400 bytes and chunks are 100, and only the second reply is damaged. "No progress"
  // returns end offset 100, where that chunk began. "Beyond the chunk" adds 256 to the offset.
  // "Another table" changes the table number in record byte 16.
  for (const Case& c : {Case{"end offset 0", [](Bytes& r) { r[20] = r[21] = 0; }},
                        Case{"no progress", [](Bytes& r) { r[20] = 100, r[21] = 0; }},
                        Case{"beyond the chunk", [](Bytes& r) { r[21] += 1; }},
                        Case{"another table", [](Bytes& r) { r[16] = 9; }}}) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    app = sim::xcelon::ManagementApp();
    app.State().maxTransferLength = 100;
    Open();
    int replies = 0;
    EditReplies(0x02000000, [&](Bytes& r) {
      // Counts only replies to the table command, so the damage lands on the second chunk.
      if (++replies == 2) c.edit(r);
    });
    const Bytes table = Pattern(400);
    EXPECT_FALSE(WriteInventoryTableFrom(1, table.data(), 400));
    EXPECT_EQ(Chunks().size(), 2u) << "nothing sent after the bad reply";
  }
}

class Ipv6Test : public ConfigTest {};

TEST_F(Ipv6Test, CountAbove10Copies10) {
  auto& wired = app.State().ipv6[0];
  wired.entryCount = 12;
  wired.current = {"fe80::1", "2001:db8::5", ""};
  wired.address = "2001:db8::20";
  Open();
  Ipv6Status status;
  // Filling with 0xEE shows which fields the read overwrites.
  std::memset(&status, 0xEE, sizeof status);
  Ipv6Settings settings{};
  ASSERT_TRUE(GetIpv6Configuration(kIpv6Wired, &status, &settings));
  // Twelve entries are reported, but only 10 are copied and counted.
  EXPECT_EQ(+status.count, 10u);
  EXPECT_EQ(status.entries[9][0], 10) << "the tenth entry";
  EXPECT_STREQ(status.addresses[1], "2001:db8::5");
  EXPECT_STREQ(settings.address, "2001:db8::20");
  const auto& r = Requests();
  // Byte 4 is the command word's low byte: two exchanges, 0x52 then 0x53.
  EXPECT_EQ(r[r.size() - 2][4], 0x52);
  EXPECT_EQ(r.back()[4], 0x53);
}

TEST_F(Ipv6Test, Status2500StillCopiesTheData) {
  auto& wireless = app.State().ipv6[1];
  // 2500 is accepted like success, and the data is still copied.
  wireless.readStatus = 2500;
  wireless.entryCount = 2;
  wireless.enabled = 1;
  Open();
  Ipv6Status status{};
  Ipv6Settings settings{};
  ASSERT_TRUE(GetIpv6Configuration(kIpv6Wireless, &status, &settings));
  EXPECT_EQ(+status.count, 2u);
  EXPECT_EQ(+settings.enabled, 1u);
}

TEST_F(Ipv6Test, OtherStatusFailsAndLeavesTheRecords) {
  Open();
  Override(0x04000053).status = 2501;
  Ipv6Status status{};
  status.count = 99;
  Ipv6Settings settings{};
  settings.enabled = 7;
  // A status of 2501 fails the call, and settings keeps its earlier value.
  EXPECT_FALSE(GetIpv6Configuration(kIpv6Wired, &status, &settings));
  EXPECT_EQ(+settings.enabled, 7u);
}

TEST_F(ConfigTest, ConsentDisplayHighlightMustLieOnTheScreen) {
  struct Case {
    uint32_t row, column, length;
    bool ok;
  };
  app.State().consentRows = {"", "Your code is 314159"};
  Open();
  // Rows up to 25, columns up to 80 and lengths up to 80 pass, and one past any limit fails. The
  // cells and highlightRow are filled even when the call fails.
  for (Case c : {Case{25, 80, 80, true}, Case{26, 0, 1, false}, Case{0, 81, 1, false},
                 Case{3, 10, 81, false}, Case{1, 13, 6, true}}) {
    SCOPED_TRACE(c.row);
    app.State().highlightRow = c.row;
    app.State().highlightColumn = c.column;
    app.State().highlightLength = c.length;
    ConsentDisplay d;
    EXPECT_EQ(GetConsentDisplay(0, &d), c.ok);
    // Each row takes 80 cells, so row 1 starts at cell 80.
    EXPECT_EQ(std::string(d.cells + 80, 19), "Your code is 314159");
    EXPECT_EQ(+d.highlightRow, c.row);
  }
}

TEST_F(ConfigTest, ProvisioningRecordAbsentMeansAClearedRecord) {
  Open();
  // Statuses 2 and 2057 both mean no record. The call succeeds and clears the 0x77 fill. Status 3
  // fails and leaves the record as it was.
  for (uint32_t status : {2u, 2057u}) {
    Override(0x04000050).status = status;
    ProvisioningRecord r;
    std::memset(&r, 0x77, sizeof r);
    EXPECT_TRUE(GetProvisioningRecord(&r)) << status;
    EXPECT_EQ(+r.fixed.tlsMode, 0);
    EXPECT_EQ(+r.fqdn[79], 0);
  }
  Override(0x04000050).status = 3;
  ProvisioningRecord r{};
  r.fixed.tlsMode = 9;
  EXPECT_FALSE(GetProvisioningRecord(&r));
  EXPECT_EQ(+r.fixed.tlsMode, 9);
}

TEST_F(ConfigTest, ProvisioningRecordCopiesTheFqdnOfItsLength) {
  // The fixed part is 199 bytes: tlsMode at byte 0, the address from byte 137, and the FQDN length
  // at byte 197. The FQDN text follows the fixed part.
  Bytes record(199, 0);
  record[0] = 1;
  record[137] = '1';
  const std::string fqdn = "prov.example.com";
  record[197] = static_cast<uint8_t>(fqdn.size());
  record.insert(record.end(), fqdn.begin(), fqdn.end());
  app.State().provisioningRecord = record;
  Open();
  ProvisioningRecord r;
  std::memset(&r, 0x77, sizeof r);
  ASSERT_TRUE(GetProvisioningRecord(&r));
  EXPECT_EQ(+r.fixed.tlsMode, 1);
  EXPECT_EQ(+r.fixed.address[0], '1');
  EXPECT_EQ(+r.fixed.fqdnLength, fqdn.size());
  EXPECT_STREQ(r.fqdn, fqdn.c_str());
}

TEST_F(ConfigTest, NetworkNamesComeBackAsATerminatedFqdn) {
  app.State().hostName = "desk7";
  app.State().fqdnDomain = "corp.example";
  app.State().dynamicDns = 1;
  Open();
  NetworkNameSettings n;
  std::memset(&n, 0x55, sizeof n);
  ASSERT_TRUE(GetNetworkNameSettings(&n));
  EXPECT_EQ(+n.dynamicDns, 1u);
  EXPECT_EQ(+n.hostNameLength, 5u);
  // The host name and domain are joined with a dot into fqdn, while fqdnLength stays 0.
  EXPECT_EQ(+n.fqdnLength, 0) << "left 0 for the caller";
  EXPECT_STREQ(n.fqdn, "desk7.corp.example");

  // Written back from the text, the application splits it at the host name.
  CopyTextPadded(n.fqdn, "laptop.branch.example", kFqdnSize);
  n.hostNameLength = 6;
  ASSERT_TRUE(SetNetworkNameSettings(&n));
  // The whole 21-character text is sent, and hostNameLength 6 marks where the application splits
  // off "laptop".
  EXPECT_EQ(LastPayload()[20], 21);
  EXPECT_EQ(app.State().hostName, "laptop");
  EXPECT_EQ(app.State().fqdnDomain, "branch.example");
}

TEST_F(ConfigTest, NamesFillingTheirAreasAreReadWholeAndLongerOnesRefused) {
  // Reply offsets: 12 header bytes, the status, then the record.
  constexpr size_t kServerLength = 12 + 4 + 48, kSuffixLength = 12 + 4;
  app.State().serverFqdn = std::string(256, 'f');
  app.State().pkiDnsSuffix = std::string(256, 'p');
  app.State().hostName = std::string(64, 'h');
  app.State().fqdnDomain = std::string(191, 'd');
  Open();
  ProvisioningServer server{};
  ASSERT_TRUE(GetProvisioningServer(&server));
  EXPECT_EQ(+server.fqdnLength, 256);
  LongText suffix{};
  ASSERT_TRUE(GetPkiDnsSuffix(&suffix));
  EXPECT_EQ(+suffix.length, 256);
  NetworkNameSettings names{};
  ASSERT_TRUE(GetNetworkNameSettings(&names));
  // 64 + 1 + 191 = 256, the whole area, with no byte kept for a terminator.
  EXPECT_EQ(std::string(names.fqdn, kFqdnSize), std::string(64, 'h') + "." + std::string(191, 'd'))
      << "all 256 characters, none cut for a terminator";

  EditReplies(0x0400004E,
              [](Bytes& reply) { reply[kServerLength] = 1, reply[kServerLength + 1] = 1; });
  EXPECT_FALSE(GetProvisioningServer(&server)) << "a length of 257";
  EditReplies(0x04000036,
              [](Bytes& reply) { reply[kSuffixLength] = 1, reply[kSuffixLength + 1] = 1; });
  EXPECT_FALSE(GetPkiDnsSuffix(&suffix)) << "a length of 257";
}

TEST_F(ConfigTest, RemoteConnectionHostNameIsCutToItsArea) {
  app.State().mspHostName = std::string(100, 'h');
  Open();
  RemoteConnectionStatus c;
  std::memset(&c, 0x33, sizeof c);
  ASSERT_TRUE(GetRemoteConnectionStatus(&c, nullptr));
  // A 100-character name is clamped to kHostNameArea.
  EXPECT_EQ(c.hostNameLength, kHostNameArea);
  EXPECT_EQ(std::string(c.hostName, kHostNameArea), std::string(kHostNameArea, 'h'));
}

TEST_F(ConfigTest, StatusOutputsAndSpecialResults) {
  Open();
  uint32_t status = 0;
  app.State().bootPromptStatus = 51;
  EXPECT_FALSE(NotifyBootPrompt(0, &status));
  EXPECT_EQ(status, 51u);
  EXPECT_TRUE(NotifyBootPrompt(1, &status));
  // The status output is written whether the call fails or succeeds.
  EXPECT_EQ(status, 0u) << "handed back on success too";

  uint32_t enabled = 9;
  app.State().remoteConfiguration = 0;
  EXPECT_FALSE(GetRemoteConfigurationState(&enabled)) << "disabled reads as false";
  app.State().remoteConfiguration = 1;
  EXPECT_TRUE(GetRemoteConfigurationState(&enabled));

  ASSERT_TRUE(StartRemoteConfiguration(&status));
  EXPECT_FALSE(StartRemoteConfiguration(&status));
  EXPECT_EQ(status, 49u) << "already running";

  // The 2057 that counted as an absent provisioning record is a failure here, and it is handed
  // out.
  Override(0x0400005C).status = 2057;
  uint8_t uuid[16] = {};
  EXPECT_FALSE(GetSystemUuid(uuid, &status));
  EXPECT_EQ(status, 2057u);
}

TEST_F(ConfigTest, TextSettersRefuseTextsBeyondTheirAreas) {
  Open();
  const size_t before = Requests().size();
  static char text[300] = {};
  EXPECT_FALSE(SetPkiDnsSuffix(257, text));
  EXPECT_TRUE(SetConfigurationServerFqdn(256, text));
  EXPECT_EQ(Requests().size(), before + 1);
  // A 256-byte text goes out as a 258-byte payload.
  EXPECT_EQ(LastPayload().size(), 258u);
}

}  // namespace
