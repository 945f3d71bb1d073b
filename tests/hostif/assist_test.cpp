// Remote-assistance wrappers: the unpacking of GetDataForConnV2 and of the
// provider and environment lists, their bounds, and the status checkpoints.
#include <gtest/gtest.h>

#include <cstring>

#include "kelvar/hostif/assist_commands.h"
#include "tests/hostif/hostif_fixture.h"

namespace {

using namespace kelvar;
using sim::xcelon::AssistLongEntry;
using sim::xcelon::AssistShortEntry;
using sim::xcelon::Bytes;

// Fixture for the assistance wrappers: tests edit the simulated management app's state before
// Open, and its replies are what the wrappers unpack.
class AssistTest : public testing_support::HostIfTest {
 protected:
  sim::xcelon::AssistConnectionData& Data() { return app.State().connectionData; }
  // Copies n raw bytes of a text area, padding and terminators included, so tests can see what
  // lies past the string.
  static std::string Area(const FixedText& t, size_t n) { return std::string(t.text, n); }
  // The status checkpoints after the exchange (the codes behind 0xD002).
  std::vector<uint16_t> StatusCodes() {
    // If no 0xD002 was recorded, every code is returned.
    auto codes = Codes();
    auto at = std::find(codes.begin(), codes.end(), 0xD002);
    return at == codes.end() ? codes : std::vector<uint16_t>(at + 1, codes.end());
  }
};

TEST_F(AssistTest, ConnectionDataIsUnpackedInWireOrder) {
  auto& d = Data();
  d.firstId[0] = 0x11;
  d.textA = "alpha";
  d.valueA = 0xA1;
  d.textB = "beta";
  d.shortEntries = {{1, "one"}, {2, "two"}};
  d.secondId[15] = 0x22;
  d.textC = "gamma";
  AssistLongEntry plain;  // flags without bit 1: no values behind text 5
  plain.text1 = "first";
  plain.flags = 1;
  plain.text2 = "t2";
  plain.value = 5;
  plain.text5 = "t5";
  plain.extra = {7, 8, 9};  // not on the wire
  AssistLongEntry full;
  full.text1 = "second";
  full.flags = 2;
  full.id[0] = 0x33;
  full.text3 = "t3";
  full.text4 = "t4";
  full.value = 6;
  full.extra = {0x100, 0x200, 0x300};
  d.longEntries = {plain, full};
  Open();
  static AssistanceConnectionData out;
  // Filling the record with 0x5A lets the checks tell fields that were written or cleared from
  // ones left untouched.
  std::memset(&out, 0x5A, sizeof out);
  ASSERT_TRUE(GetDataForConnV2(&out, nullptr));
  EXPECT_EQ(+out.firstId[0], 0x11);
  EXPECT_EQ(+out.textA.length, 5);
  EXPECT_STREQ(out.textA.text, "alpha");
  EXPECT_EQ(+out.valueA, 0xA1u);
  EXPECT_STREQ(out.textB.text, "beta");
  EXPECT_EQ(+out.shortCount, 2u);
  EXPECT_EQ(+out.shortEntries[1].value, 2u);
  EXPECT_STREQ(out.shortEntries[1].text.text, "two");
  EXPECT_EQ(+out.shortEntries[2].value, 0u) << "the record is cleared first";
  EXPECT_EQ(+out.secondId[15], 0x22);
  EXPECT_STREQ(out.textC.text, "gamma");
  EXPECT_EQ(+out.longCount, 2u);
  const AssistanceLongEntry& a = out.longEntries[0];
  EXPECT_STREQ(a.text1.text, "first");
  EXPECT_EQ(+a.value, 5u);
  EXPECT_STREQ(a.text5.text, "t5");
  EXPECT_EQ(+a.extra[0], 0u) << "flags bit 1 clear: no values on the wire";
  const AssistanceLongEntry& b = out.longEntries[1];
  EXPECT_STREQ(b.text1.text, "second") << "follows text 5 of the entry before directly";
  EXPECT_EQ(+b.id[0], 0x33);
  EXPECT_STREQ(b.text4.text, "t4");
  EXPECT_EQ(+b.extra[2], 0x300u);
}

TEST_F(AssistTest, LongSecondTextKeeps35CharactersAndItsLength) {
  AssistLongEntry e;
  e.text2 = std::string(50, 'q');
  e.text3 = "after";
  Data().longEntries = {e};
  Open();
  static AssistanceConnectionData out;
  ASSERT_TRUE(GetDataForConnV2(&out, nullptr));
  EXPECT_EQ(+out.longEntries[0].text2.length, 50);
  // 35 characters and a terminator fill the first 36 bytes, while the length field keeps the 50
  // that were sent.
  EXPECT_EQ(Area(out.longEntries[0].text2, 36), std::string(35, 'q') + '\0');
  EXPECT_STREQ(out.longEntries[0].text3.text, "after") << "the walk advanced by all 50";
}

TEST_F(AssistTest, TextsBeyondTheirAreaAreCut) {
  Data().textA = std::string(120, 'a');
  Data().textB = "b";
  Open();
  static AssistanceConnectionData out;
  ASSERT_TRUE(GetDataForConnV2(&out, nullptr));
  EXPECT_EQ(+out.textA.length, 120);
  // The first 80 bytes are all 'a' with no terminator among them; textB coming out whole shows the
  // walk went past all 120 bytes.
  EXPECT_EQ(Area(out.textA, 80), std::string(80, 'a'));
  EXPECT_EQ(+out.valueA, 0u);
  EXPECT_STREQ(out.textB.text, "b");
}

TEST_F(AssistTest, EntryCountsAboveTheArraysStopTheWalk) {
  // Ten short entries against eight array slots: the count is stored as sent, but the walk stops
  // after the eighth entry, so textC behind the list stays empty.
  for (uint32_t i = 0; i < 10; ++i)
    Data().shortEntries.push_back({i + 1, "s"});
  Data().textC = "never read";
  Open();
  static AssistanceConnectionData out;
  ASSERT_TRUE(GetDataForConnV2(&out, nullptr));
  EXPECT_EQ(+out.shortCount, 10u) << "stored as received";
  EXPECT_EQ(+out.shortEntries[7].value, 8u);
  EXPECT_EQ(+out.textC.length, 0) << "nothing behind the eighth entry is read";

  // The second call reuses the open session and the same record; with the short list gone, seven
  // long entries are read back.
  Data().shortEntries.clear();
  for (uint32_t i = 0; i < 7; ++i) {
    AssistLongEntry e;
    e.value = i + 1;
    Data().longEntries.push_back(e);
  }
  ASSERT_TRUE(GetDataForConnV2(&out, nullptr));
  EXPECT_EQ(+out.longCount, 7u);
  EXPECT_EQ(+out.longEntries[4].value, 5u);
}

TEST_F(AssistTest, TextLengthBeyondTheReplyFailsAndLeavesTheRecord) {
  Data().textA = "alpha";
  Open();
  // 0x0900000D is the command GetDataForConnV2 sends; cutting its reply to 110 bytes puts the end
  // inside textB, whose length field claims 200.
  sim::xcelon::StatusOverride& o = Override(0x0900000D);
  o.withData = true;
  o.replyLength = 110;
  Data().textB = std::string(200, 'b');  // its bytes are cut off
  static AssistanceConnectionData out;
  out.valueA = 0x1234;
  // Seeded with 9, and valueA with 0x1234, so the checks show the status is written as 0 while the
  // record is left as it was.
  uint32_t status = 9;
  EXPECT_FALSE(GetDataForConnV2(&out, &status));
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(+out.valueA, 0x1234u);
}

// Starts each test with no providers. Providers(n) adds n of them, with identifier byte 0 set to 1
// through n, names from "Provider 1" and phones from 555-1000.
class ProviderListTest : public AssistTest {
 protected:
  void SetUp() override {
    AssistTest::SetUp();
    app.State().providers.clear();
  }
  void Providers(int n) {
    for (int i = 0; i < n; ++i) {
      sim::xcelon::AssistProvider p;
      p.id[0] = static_cast<uint8_t>(i + 1);
      p.name = "Provider " + std::to_string(i + 1);
      p.phone = "555-" + std::to_string(1000 + i);
      app.State().providers.push_back(p);
    }
  }
  // One record more than the eight asked for, so a write past the count lands in records[8] and
  // shows.
  ProviderRecord records[9];
};

TEST_F(ProviderListTest, PageOfProvidersIsUnpacked) {
  Providers(3);
  Open();
  std::memset(records, 0x44, sizeof records);
  uint32_t count = 0;
  // Start index 1, up to 8: of three providers the second and third come back, so records[0] holds
  // identifier 2 and records[1] holds phone 555-1002.
  ASSERT_TRUE(GetServiceProviderList(4, 1, 8, &count, records, nullptr));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(+records[0].id[0], 2);
  EXPECT_EQ(+records[0].name.length, 10);
  EXPECT_EQ(Area(records[0].name, 11), std::string("Provider 2") + '\0');
  EXPECT_STREQ(records[1].phone.text, "555-1002");
  EXPECT_EQ(+records[1].third.length, 0);
  EXPECT_EQ(+records[1].third.text[0], 0) << "text areas cleared before they are filled";
  EXPECT_EQ(+records[2].id[0], 0x44) << "no record stored past the count";
}

TEST_F(ProviderListTest, CountZeroStoresNothing) {
  Open();
  std::memset(records, 0x44, sizeof records);
  // Seeded with 7, so the check shows that an empty list writes 0 back.
  uint32_t count = 7;
  ASSERT_TRUE(GetServiceProviderList(4, 0, 8, &count, records, nullptr));
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(+records[0].id[0], 0x44);
}

TEST_F(ProviderListTest, CountAboveTheCallersArrayIsCut) {
  Providers(12);
  Open();
  // The application honours the maximum; a coprocessor that does not is cut.
  uint32_t count = 0;
  std::memset(records, 0x44, sizeof records);
  // Byte 20 is the low byte of the maximum count, which follows the 12-byte header and the first
  // two 32-bit arguments. The app then sends 12 providers, and the wrapper keeps only 8.
  xc->SetClientHandler([this](uint8_t, const Bytes& request) {
    Bytes forged = request;
    forged[20] = 12;  // answer as if 12 were asked for
    return app.Handle(forged, board.clock.Now());
  });
  ASSERT_TRUE(GetServiceProviderList(4, 0, 8, &count, records, nullptr));
  EXPECT_EQ(count, 8u);
  EXPECT_EQ(+records[7].id[0], 8);
  EXPECT_EQ(+records[8].id[0], 0x44);
}

TEST_F(ProviderListTest, CurrentProviderAndPasscodeLookUp) {
  Providers(2);
  app.State().providers[1].passcode = "8642";
  app.State().currentProvider = 1;
  app.State().currentProviderValue = 3;
  Open();
  ProviderRecord p;
  std::memset(&p, 0x66, sizeof p);
  uint32_t value = 0;
  // Index 1 is the second provider, and the value output is currentProviderValue.
  ASSERT_TRUE(GetCurrentServiceProvider(&value, &p, nullptr));
  EXPECT_EQ(value, 3u);
  EXPECT_EQ(+p.id[0], 0x66) << "the identifier is left as it is";
  EXPECT_STREQ(p.name.text, "Provider 2");

  FixedText code{4, "8642"};
  ASSERT_TRUE(GetProviderForPasscode(&code, &value, &p, nullptr));
  EXPECT_EQ(+p.id[0], 2);
  EXPECT_STREQ(p.phone.text, "555-1001");
  FixedText wrong{4, "0000"};
  uint32_t status = 0;
  // A passcode that no provider has fails, and the status reported is 16.
  EXPECT_FALSE(GetProviderForPasscode(&wrong, &value, &p, &status));
  EXPECT_EQ(status, 16u);
}

// The single-provider replies cut to a given payload length: one that ends
// where a field would start leaves that field and the ones after it empty
// (the minimum lengths, 14 and 8, pass); one that ends inside a field fails.
TEST_F(ProviderListTest, ShortProviderRepliesLeaveTheMissingFieldsEmpty) {
  // Each case cuts the reply of one command (0x0900000A for the current provider, 0x09000015 for
  // the passcode lookup) to length bytes.
  struct Case {
    const char* name;
    uint32_t command;
    int32_t length;
    bool succeeds;
    uint8_t id;      // identifier byte 0 after the call
    uint32_t value;  // the value output after the call
  };
  static FixedText code{4, "8642"};
  // The current-provider reply never writes the identifier, so it stays 0x66. The passcode reply
  // zeroes the identifier when the reply ends before it (8) and fills in 2 when the reply reaches
  // the texts (24). Lengths 25 and 20 end inside a field and fail.
  for (const Case& c : {
           Case{"current, minimum", 0x0900000A, 14, true, 0x66, 3},
           Case{"current, up to the texts", 0x0900000A, 24, true, 0x66, 3},
           Case{"current, inside a text length", 0x0900000A, 25, false, 0x66, 0},
           Case{"passcode, minimum", 0x09000015, 8, true, 0, 1},
           Case{"passcode, inside the identifier", 0x09000015, 20, false, 0x66, 0},
           Case{"passcode, up to the texts", 0x09000015, 24, true, 2, 1},
       }) {
    SCOPED_TRACE(c.name);
    // Rebuilding the fixture gives each case a fresh mailbox and fresh overrides. The app is then
    // replaced too, and its providers are cleared again, so only the two added here exist.
    TearDown();
    SetUp();
    app = sim::xcelon::ManagementApp();
    app.State().providers.clear();
    Providers(2);
    app.State().providers[1].passcode = "8642";
    app.State().currentProvider = 1;
    app.State().currentProviderValue = 3;
    Override(c.command).withData = true;
    Override(c.command).replyLength = c.length;
    Open();
    ProviderRecord p;
    std::memset(&p, 0x66, sizeof p);
    uint32_t value = 0, status = 0xFFFF;
    const bool ok = c.command == 0x0900000A ? GetCurrentServiceProvider(&value, &p, &status)
                                            : GetProviderForPasscode(&code, &value, &p, &status);
    ASSERT_EQ(ok, c.succeeds);
    EXPECT_EQ(+p.id[0], c.id);
    EXPECT_EQ(value, c.value);
    if (!ok) {
      // 0x6666 is the memset pattern in both bytes of the length field.
      EXPECT_EQ(+p.name.length, 0x6666) << "a failed reply leaves the record alone";
      continue;
    }
    // Past a cut that ends on a field boundary, each text has length 0 and all 80 bytes are zero.
    for (const FixedText* t : {&p.name, &p.phone, &p.third}) {
      EXPECT_EQ(+t->length, 0);
      EXPECT_EQ(Area(*t, 80), std::string(80, '\0'));
    }
  }
}

TEST_F(AssistTest, EnvironmentsAreCutTo11AndNamesStayTerminated) {
  app.State().environments.clear();
  for (uint32_t i = 1; i <= 15; ++i)
    app.State().environments.push_back({i * 10, i == 3 ? std::string(90, 'e') : "Env"});
  Open();
  uint32_t ids[kEnvironmentSlots + 1];
  // A sentinel just past the kEnvironmentSlots slots catches a write beyond the array, and ids[10]
  // holding 110 shows that the eleventh environment is the last one stored.
  ids[kEnvironmentSlots] = 0xDEAD;
  uint32_t count = 0;
  ASSERT_TRUE(GetEnvironmentList(&count, ids));
  EXPECT_EQ(count, kEnvironmentSlots);
  EXPECT_EQ(ids[10], 110u);
  EXPECT_EQ(ids[kEnvironmentSlots], 0xDEADu);

  FixedText name;
  std::memset(&name, 0x55, sizeof name);
  ASSERT_TRUE(GetEnvironmentName(30, &name));
  EXPECT_EQ(+name.length, 0);
  // The 90-character name comes back as 79 characters and a terminator, while the length field
  // reads 0.
  EXPECT_EQ(Area(name, 80), std::string(79, 'e') + '\0');
  ASSERT_TRUE(SetEnvironment(30));
  uint32_t current = 0;
  ASSERT_TRUE(GetCurrentEnvironment(&current));
  EXPECT_EQ(current, 30u);
}

TEST_F(AssistTest, EnrolmentAlwaysSends184BytesAndRefusesTextsThatDoNotFit) {
  Open();
  const uint8_t id[16] = {9};
  uint32_t status = 0;
  ASSERT_TRUE(EnrollServiceProvider(1, id, 4, "acct", 3, "pwd", &status));
  // The request is a 12-byte header plus a 184-byte payload, even for 4- and 3-character texts.
  EXPECT_EQ(Requests().back().size(), 12u + 184);
  ForgetCodes();
  EXPECT_TRUE(EnrollServiceProvider(1, id, 4, "acct", 3, "pwd", &status));
  EXPECT_EQ(StatusCodes(), std::vector<uint16_t>{}) << "no status checkpoint";
  const size_t before = Requests().size();
  static const char longText[200] = {};
  // Text lengths of 100 and 61 are refused before anything is sent, while 100 and 60 go through.
  EXPECT_FALSE(EnrollServiceProvider(1, id, 100, longText, 61, longText, &status));
  EXPECT_EQ(Requests().size(), before);
  EXPECT_TRUE(EnrollServiceProvider(1, id, 100, longText, 60, longText, &status));
}

TEST_F(AssistTest, StatusesBecomeCheckpoints) {
  struct Case {
    const char* name;
    uint32_t command;
    uint32_t status;
    std::function<bool(uint32_t*)> call;
    std::vector<uint16_t> codes;
    int64_t replyCommand = -1;  // an echo instead of the reply: a failure with no status
    int32_t replyLength = -1;   // a reply cut to this payload length
  };
  static const uint8_t id[16] = {1};
  static FixedText code{4, "1234"};
  static ProviderRecord p;
  static uint32_t value;
  // The outputs live in static storage, so these lambdas use them without captures and fit a
  // std::function.
  auto session = [](uint32_t* s) { return ReactiveSessionStart(4, id, &code, s); };
  auto current = [](uint32_t* s) { return GetCurrentServiceProvider(&value, &p, s); };
  auto select = [](uint32_t* s) { return SelectServiceProvider(4, id, s); };
  auto remove = [](uint32_t* s) { return RemoveAssistanceConfiguration(s); };
  auto setEnv = [](uint32_t*) { return SetEnvironment(1); };
  auto currentEnv = [](uint32_t*) { return GetCurrentEnvironment(&value); };
  auto check = [](uint32_t* s) { return CheckAssistanceNetwork(s); };
  static ProviderRecord page[8];
  auto list = [](uint32_t* s) { return GetServiceProviderList(4, 0, 8, &value, page, s); };
  for (const Case& c : {
           // Each case overrides one command's status, reply command or reply length, and expects
           // the checkpoint codes recorded after 0xD002. For example, status 1024 on the session
           // start yields 2048, while status 3 yields none.
           Case{"session 1024", 0x09000005, 1024, session, {2048}},
           Case{"session 2054", 0x09000005, 2054, session, {2057}},
           Case{"session 3", 0x09000005, 3, session, {}},
           Case{"session ok", 0x09000005, 0, session, {0}},
           Case{"current 2057", 0x0900000A, 2057, current, {2058}},
           Case{"select 36", 0x09000004, 36, select, {35}},
           Case{"select 16", 0x09000004, 16, select, {15}},
           Case{"remove 2077", 0x09000009, 2077, remove, {2077}},
           Case{"set environment 2053", 0x09000011, 2053, setEnv, {2054}},
           Case{"current environment 1", 0x09000012, 1, currentEnv, {}},
           Case{"network 2", 0x09000000, 2, check, {2}},
           Case{"session echo", 0x09000005, 0, session, {}, 0x09000005},
           Case{"list too short", 0x0900000E, 0, list, {}, -1, 7},
           Case{"current reply ending inside a text", 0x0900000A, 0, current, {}, -1, 25},
       }) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    app = sim::xcelon::ManagementApp();
    sim::xcelon::AssistProvider prov;
    prov.id[0] = 1;
    prov.passcode = "1234";
    prov.own = true;  // the user's: a passcode session needs no selection first
    app.State().providers = {prov};
    app.State().currentProvider = 0;
    app.State().environments = {{1, "One"}};
    // A status of zero means no override, so the app answers normally.
    if (c.status != 0) Override(c.command).status = c.status;
    if (c.replyCommand >= 0) Override(c.command).replyCommand = c.replyCommand;
    if (c.replyLength >= 0) {
      Override(c.command).withData = true;
      Override(c.command).replyLength = c.replyLength;
    }
    // Only an untouched exchange succeeds; any override set here makes the call fail.
    const bool succeeds = c.status == 0 && c.replyCommand < 0 && c.replyLength < 0;
    Open();
    ForgetCodes();
    uint32_t status = 0;
    EXPECT_EQ(c.call(&status), succeeds);
    EXPECT_EQ(StatusCodes(), c.codes);
    // The two environment calls take no status pointer, so there is no status to compare.
    if (c.command != 0x09000011 && c.command != 0x09000012) {
      EXPECT_EQ(status, c.status);
    }
  }
}

}  // namespace
