// The simulated manageability application on its own: its store from the
// scenario, its timed behaviour on virtual time, its status overrides, and
// the trace's words for host-interface messages.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sim/xcelon/app_management.h"
#include "sim/xcelon/app_trace.h"

namespace {

using nlohmann::json;
using sim::kMilli;
using sim::Nanos;
using sim::xcelon::Bytes;
using sim::xcelon::ManagementApp;

Bytes Le(uint32_t v) {
  // Writes the value low byte first: 0x04000011 becomes 11 00 00 04.
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
Bytes Request(uint32_t command, const Bytes& payload = {}) {
  // A request is the header {1, 1, 0, 0}, the command at 4, the payload length at 8, and the
  // payload from byte 12.
  Bytes r{1, 1, 0, 0};
  const Bytes c = Le(command), n = Le(static_cast<uint32_t>(payload.size()));
  r.insert(r.end(), c.begin(), c.end());
  r.insert(r.end(), n.begin(), n.end());
  r.insert(r.end(), payload.begin(), payload.end());
  return r;
}
uint32_t At32(const Bytes& b, size_t at) {
  // The last byte is cast to uint32_t so that shifting a byte of 0x80 or more left by 24 does not
  // go through a signed int.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

// The reply laid out by field: command at 4, length at 8, status at 12, and data from byte 16.
struct Answer {
  uint32_t command, length, status;
  Bytes data;  // behind the status
  uint32_t U32(size_t at) const { return At32(data, at); }
};

class AppTest : public testing::Test {
 protected:
  Answer Ask(uint32_t command, const Bytes& payload = {}, Nanos now = 0) {
    auto r = app.Handle(Request(command, payload), now);
    EXPECT_TRUE(r.has_value());
    Answer a{At32(*r, 4), At32(*r, 8), At32(*r, 12), Bytes(r->begin() + 16, r->end())};
    // The length counts everything after the 12-byte header, which is the status word plus the
    // data; a GetProvisionState reply with length 8 is the status and a 4-byte state.
    EXPECT_EQ(a.length + 12, r->size()) << "the length field counts the payload";
    return a;
  }
  // Default-constructed; tests replace it with FromJson or change State() directly.
  ManagementApp app;
};

TEST_F(AppTest, DefaultsAnswerLikeAHealthyUnprovisionedBoard) {
  app = ManagementApp::FromJson(json(nullptr));
  const auto v = app.Handle(Request(0x04000000), 0);
  ASSERT_TRUE(v);
  EXPECT_EQ((*v)[0], 1);
  EXPECT_EQ((*v)[1], 1);
  // The reply echoes the command with bit 23 set, so 0x04000000 comes back as 0x04800000.
  EXPECT_EQ(At32(*v, 4), 0x04800000u);
  // This command returns maxTransferLength (see ScenarioSetsTheStore), so 8167 is its default.
  EXPECT_EQ(Ask(0x04000001).U32(0), 8167u);
  EXPECT_EQ(Ask(0x04000011).U32(0), 0u) << "pre-provisioning";
  EXPECT_EQ(Ask(0x04000050).status, 2u) << "no provisioning record";
  EXPECT_EQ(Ask(0x02000002, Le(1)).status, 5u) << "no fingerprint";
  EXPECT_EQ(Ask(0x04000099).status, 1u) << "an unknown command";
  // Three bytes are shorter than the header, so Handle returns an empty optional instead of a
  // reply.
  EXPECT_FALSE(app.Handle(Bytes{1, 1, 0}, 0)) << "too short for a header";
}

TEST_F(AppTest, ScenarioSetsTheStore) {
  app = ManagementApp::FromJson(json::parse(R"({
    "interfaceVersion": [2, 1],
    "maxTransferLength": "0x1000",
    "network": {"dhcp": false, "address": "192.168.1.20", "domainName": "lab",
                "vlan": {"enabled": true, "tag": 12},
                "names": {"hostName": "desk", "domainName": "corp"}},
    "provisioning": {"state": 2, "tlsMode": 2,
                     "hashes": [{"name": "Root", "algorithm": 1, "digest": "0102"}]},
    "redirection": {"optIn": "all", "passwordPolicy": 2},
    "assistance": {"providers": [{"name": "Acme", "passcode": "77"}],
                   "environments": [{"id": 5, "name": "Prod"}]}
  })"));
  const auto v = app.Handle(Request(0x04000000), 0);
  EXPECT_EQ((*v)[0], 2);
  EXPECT_EQ(Ask(0x04000001).U32(0), 0x1000u);
  const Answer tcp = Ask(0x04000006);
  EXPECT_EQ(tcp.U32(0), 1u) << "static address";
  EXPECT_EQ(tcp.U32(4), 0xC0A80114u);
  EXPECT_EQ(tcp.data[24], 3);
  const Answer vlan = Ask(0x0400000C);
  EXPECT_EQ(vlan.U32(0), 1u);
  EXPECT_EQ(vlan.data[4], 12);
  EXPECT_EQ(Ask(0x04000011).U32(0), 2u);
  EXPECT_EQ(Ask(0x0400006D).U32(0), 0xFFFFFFFFu);
  const Answer handles = Ask(0x0400002C);
  ASSERT_EQ(handles.U32(0), 1u);
  // The handle from the list is sent back to fetch its hash entry.
  const Answer hash = Ask(0x0400002D, Le(handles.U32(4)));
  EXPECT_EQ(hash.U32(0), 1u) << "loaded hashes are defaults";
  EXPECT_EQ(hash.data[8], 1);
  EXPECT_EQ(hash.data[72], 1) << "algorithm";
  const Answer names = Ask(0x04000056);
  // Host name and domain are joined with a dot: "desk.corp" is 9 bytes, at data offsets 22-30.
  EXPECT_EQ(std::string(names.data.begin() + 22, names.data.begin() + 31), "desk.corp");
  EXPECT_EQ(Ask(0x0900000F).U32(4), 5u);
  Bytes passcode(82, 0);  // a FixedText: length and 80 characters
  passcode[0] = 2;
  passcode[2] = passcode[3] = '7';
  // The length 2 and characters "77" match Acme's passcode, so the lookup succeeds.
  EXPECT_EQ(Ask(0x09000015, passcode).status, 0u);
}

TEST_F(AppTest, ScenarioErrorsNameTheField) {
  struct Case {
    const char* json;
    const char* mention;
  };
  // Each case holds one mistake; the message must contain the field path or the reason.
  for (const Case& c :
       {Case{R"({"colour": 1})", "unknown field \"colour\""},
        Case{R"({"network": {"address": "1.2.3"}})", "application.network.address"},
        Case{R"({"statuses": {"0x04000046": {"status": "x"}}})", "statuses.0x04000046.status"},
        Case{R"({"consent": {"phases": [{}, {}, {}, {}]}})", "at most 3"},
        Case{R"({"provisioning": {"pid": "123"}})", "odd number"}}) {
    SCOPED_TRACE(c.json);
    try {
      ManagementApp::FromJson(json::parse(c.json));
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.mention), std::string::npos) << e.what();
    }
  }
}

TEST_F(AppTest, StatusOverridesHonourSkipTimesAndData) {
  // With skip 1 and times 2, the first call is normal, the next two fail with 7, and the fourth is
  // normal again. A bare number sets the status on every call. withData keeps the data but cuts it
  // to replyLength.
  app = ManagementApp::FromJson(json::parse(R"({"statuses": {
    "0x04000011": {"status": 7, "skip": 1, "times": 2},
    "0x04000046": 2057,
    "0x0400005D": {"status": 0, "withData": true, "replyLength": 6}}})"));
  EXPECT_EQ(Ask(0x04000011).status, 0u);
  EXPECT_EQ(Ask(0x04000011).status, 7u);
  const Answer second = Ask(0x04000011);
  EXPECT_EQ(second.status, 7u);
  EXPECT_TRUE(second.data.empty()) << "a failure carries the status alone";
  EXPECT_EQ(Ask(0x04000011).status, 0u);
  EXPECT_EQ(Ask(0x04000046).status, 2057u);
  // A length of 6 is the 4-byte status plus 2 data bytes.
  EXPECT_EQ(Ask(0x0400005D).length, 6u) << "cut to the length asked for";
}

TEST_F(AppTest, ProvisioningActivityRunsForItsTime) {
  // The activity starts at 100 ms and runs 3000 ms, so it ends at 3100 ms. 0x04000068 reads 1
  // before then, and a second start at 3099 ms gets 49.
  app.State().activityMs = 3000;
  EXPECT_EQ(Ask(0x04000068, {}, 0).U32(0), 0u);
  EXPECT_EQ(Ask(0x04000062, Le(0), 100 * kMilli).status, 0u);
  EXPECT_EQ(Ask(0x04000011, {}, 200 * kMilli).U32(0), 1u) << "in progress";
  EXPECT_EQ(Ask(0x04000068, {}, 3099 * kMilli).U32(0), 1u);
  EXPECT_EQ(Ask(0x04000062, Le(0), 3099 * kMilli).status, 49u) << "already running";
  EXPECT_EQ(Ask(0x04000068, {}, 3100 * kMilli).U32(0), 0u);
  // 0x04000010 with 1 at 4000 ms puts the state back to 0.
  Ask(0x04000010, Le(1), 4000 * kMilli);
  EXPECT_EQ(Ask(0x04000011, {}, 4000 * kMilli).U32(0), 0u) << "un-provisioned";
}

TEST_F(AppTest, ConsentPhasesFollowTheScript) {
  // A phase's clock starts at its first read. Phase 0, first read at 2000 ms, turns to action 1
  // after 1000 ms, at 3000 ms. Phase 1, first read at 3000 ms, turns to action 3 at 3500 ms. Index
  // 3 is past the three phases and gets status 3.
  app = ManagementApp::FromJson(json::parse(R"({"consent": {
    "phases": [{"action": 1, "afterMs": 1000}, {"action": 3, "afterMs": 500}, {"action": 2}]}})"));
  EXPECT_EQ(Ask(0x04000071, Le(0), 2000 * kMilli).U32(0), 0u)
      << "the phase starts at its first read";
  EXPECT_EQ(Ask(0x04000071, Le(0), 2999 * kMilli).U32(0), 0u);
  EXPECT_EQ(Ask(0x04000071, Le(0), 3000 * kMilli).U32(0), 1u);
  EXPECT_EQ(Ask(0x04000071, Le(1), 3000 * kMilli).U32(0), 0u);
  EXPECT_EQ(Ask(0x04000071, Le(1), 3500 * kMilli).U32(0), 3u);
  EXPECT_EQ(Ask(0x04000071, Le(3), 3500 * kMilli).status, 3u) << "no fourth phase";
  Ask(0x04000072, Le(0), 3600 * kMilli);
  EXPECT_EQ(Ask(0x04000071, Le(1), 3600 * kMilli).U32(0), 2u) << "ended";
}

TEST_F(AppTest, ConsentDisplayCarriesRowsAndHighlight) {
  app.State().consentRows = {"", "Code: 1234"};
  app.State().highlightRow = 1;
  const Answer d = Ask(0x04000070, Le(0));
  ASSERT_EQ(d.data.size(), 2012u);
  // Rows are 80 bytes, so row 1 starts at 80; "Code: 1234" fills 10 bytes and the rest of the row
  // is spaces. The highlighted row index is at data offset 2000.
  EXPECT_EQ(std::string(d.data.begin() + 80, d.data.begin() + 90), "Code: 1234");
  EXPECT_EQ(d.data[90], ' ');
  EXPECT_EQ(d.U32(2000), 1u);
}

TEST_F(AppTest, RemoteConnectionDetectsThenConnects) {
  // Location reads 3 until detectMs has passed (2000 ms), then 1. The tunnel opened at 2500 ms is
  // connecting at 2600 ms and connected once connectMs has passed, by 5500 ms. 0x04000045 at 6000
  // ms takes the tunnel back to 0.
  app = ManagementApp::FromJson(json::parse(
      R"({"remoteConnection": {"detectMs": 2000, "location": 1, "connectMs": 3000,
                               "hostName": "msp.example"}})"));
  auto status = [&](Nanos at) { return Ask(0x04000046, {}, at * kMilli); };
  EXPECT_EQ(status(0).U32(0), 3u) << "detecting";
  EXPECT_EQ(status(1999).U32(0), 3u);
  EXPECT_EQ(status(2000).U32(0), 1u);
  EXPECT_EQ(status(2000).U32(4), 0u) << "no tunnel before it is opened";
  Ask(0x04000044, {}, 2500 * kMilli);
  EXPECT_EQ(status(2600).U32(4), 1u) << "connecting";
  const Answer up = status(5500);
  EXPECT_EQ(up.U32(4), 2u) << "connected";
  EXPECT_EQ(std::string(up.data.begin() + 14, up.data.end()), "msp.example");
  Ask(0x04000045, {}, 6000 * kMilli);
  EXPECT_EQ(status(6000).U32(4), 0u);
}

TEST_F(AppTest, TunnelThatNeverComesUpStaysConnecting) {
  // With connects false the tunnel never leaves state 1, even 600 s after it is opened.
  app.State().connects = false;
  Ask(0x04000044);
  EXPECT_EQ(Ask(0x04000046, {}, 600000 * kMilli).U32(4), 1u);
}

TEST_F(AppTest, InventoryTablesAndFingerprints) {
  // The chunk is type 2, offset 0, length 3, then the three table bytes.
  Bytes chunk = Le(2);
  for (uint32_t v : {0u, 3u}) {
    const Bytes b = Le(v);
    chunk.insert(chunk.end(), b.begin(), b.end());
  }
  chunk.insert(chunk.end(), {'a', 'b', 'c'});
  const Answer a = Ask(0x02000000, chunk);
  EXPECT_EQ(a.U32(0), 2u);
  EXPECT_EQ(a.U32(4), 3u) << "end offset: the first byte not taken";
  EXPECT_EQ(a.data.size(), 10u);
  EXPECT_EQ(app.State().tables[2], (Bytes{'a', 'b', 'c'}));
  // The fingerprint stored for type 2 comes back with a count of 1 and its 32-bit value at data
  // offset 5.
  Bytes fp = Le(2);
  for (const Bytes& b : {Le(1), Bytes{4}, Le(0xAABBCCDD)})
    fp.insert(fp.end(), b.begin(), b.end());
  EXPECT_EQ(Ask(0x02000001, fp).status, 0u);
  const Answer got = Ask(0x02000002, Le(2));
  EXPECT_EQ(got.U32(0), 1u);
  EXPECT_EQ(At32(got.data, 5), 0xAABBCCDDu);
}

TEST_F(AppTest, AssistanceNetworkIsBusyForItsTime) {
  // Busy time is counted from the first request at 1000 ms, so 2077 lasts until 2500 ms.
  app.State().networkBusyMs = 1500;
  EXPECT_EQ(Ask(0x09000000, {}, 1000 * kMilli).status, 2077u);
  EXPECT_EQ(Ask(0x09000000, {}, 2499 * kMilli).status, 2077u);
  EXPECT_EQ(Ask(0x09000000, {}, 2500 * kMilli).status, 0u);
}

TEST(AppTraceTest, MessagesAreDescribedByNameWithTheirFields) {
  EXPECT_EQ(sim::xcelon::DescribeHostIf(Request(0x0400000D, {1, 0, 0, 0, 0x23, 0x01}), false),
            "SetVlan enabled=1 tag=291");
  Bytes reply = Request(0x04800011, Le(0));
  const Bytes state = Le(2);
  reply.insert(reply.end(), state.begin(), state.end());
  // Request counted only the 4-byte status, so the length field is raised to 8 to include the
  // appended state.
  reply[8] = 8;
  EXPECT_EQ(sim::xcelon::DescribeHostIf(reply, true),
            "GetProvisionState reply status=0 length=8 state=2");
  Bytes echo = Request(0x04000011, Le(0));
  // Without bit 23 the reply is described as an echo.
  EXPECT_EQ(sim::xcelon::DescribeHostIf(echo, true),
            "GetProvisionState reply (echo, bit 23 clear) status=0 length=4");
  EXPECT_EQ(sim::xcelon::DescribeHostIf(Request(0x09000005, Le(1)), false).substr(0, 27),
            "ReactiveSessionStart mode=1");
  // An unknown command falls back to its number as eight hex digits.
  EXPECT_EQ(sim::xcelon::HostIfCommandName(0x04000099), "HostIf 0x04000099");
  // The reply bit does not change the name: 0x09800015 is named like 0x09000015.
  EXPECT_EQ(sim::xcelon::HostIfCommandName(0x09800015), "GetProviderForPasscode");
}

}  // namespace

namespace {

Bytes Chunk(uint32_t type, uint32_t offset, size_t length) {
  // A chunk payload: type, offset and length as 32-bit values, then length bytes of 0x5A.
  Bytes p = Le(type);
  const Bytes o = Le(offset), n = Le(static_cast<uint32_t>(length));
  p.insert(p.end(), o.begin(), o.end());
  p.insert(p.end(), n.begin(), n.end());
  p.resize(p.size() + length, 0x5A);
  return p;
}

TEST_F(AppTest, TableChunkMustContinueTheTableWithinItsLength) {
  struct Case {
    const char* what;
    uint32_t offset;
    bool taken;
  };
  // 100 bytes stand after the first chunk.
  for (const Case& c :
       {Case{"where the table ends", 100, true}, Case{"overlapping", 40, true},
        Case{"a gap after the end", 101, false}, Case{"wrapping round 4 GB", 0xFFFFFFF0u, false},
        Case{"beyond a 16-bit table", 0xFFC0, false}}) {
    // Rebuilt on each pass, so every case starts from an empty table.
    app = ManagementApp::FromJson(json(nullptr));
    ASSERT_EQ(Ask(0x02000000, Chunk(3, 0, 100)).status, 0u);
    const Answer a = Ask(0x02000000, Chunk(3, c.offset, 100));
    EXPECT_EQ(a.status == 0, c.taken) << c.what;
    const size_t size = app.State().tables[3].size();
    EXPECT_EQ(size, c.taken ? c.offset + 100 : 100u) << c.what;
  }
}

}  // namespace
