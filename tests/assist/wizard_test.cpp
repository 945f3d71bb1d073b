// The remote-assistance wizard against the simulated service: the entry
// checks and their messages, the bounded waits and their pacing, what the
// connected screens take from the coprocessor, and the two input fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "kelvar/platform/keys.h"
#include "tests/assist/wizard_fixture.h"

namespace {

using namespace kelvar;
using assist_test::WizardTest;
using sim::xcelon::AssistProvider;

constexpr char kErrorText[] =
    "Tarel(R) Remote Assistance Wizard has encountered an error. Please try again.";
constexpr char kWelcome[] = "F2 Read terms";
constexpr char kPasscodeScreen[] = "Please type the passcode provided by your service provider.";

AssistProvider Provider(const std::string& name, const std::string& phone,
                        const std::string& passcode = "") {
  AssistProvider p;
  p.id[0] = 0x42;
  p.name = name;
  p.phone = phone;
  p.passcode = passcode;
  return p;
}

// What the entry does before the first screen, and each of its failures.
struct EntryCase {
  const char* name;
  uint32_t command;
  uint32_t status;
  const char* message;  // null: the wizard goes on to the welcome
};
void PrintTo(const EntryCase& c, std::ostream* os) {
  *os << c.name;
}
class EntryChecks : public WizardTest, public testing::WithParamInterface<EntryCase> {};

TEST_P(EntryChecks, EndWithTheirMessage) {
  const EntryCase& c = GetParam();
  app.State().hardwareButton = 1;
  Override(c.command).status = c.status;
  if (c.message == nullptr) Answer(kWelcome, {KEY_F4});
  const int result = Run();
  EXPECT_EQ(result, c.message == nullptr ? 1 : 0);
  if (c.message != nullptr) {
    if (*c.message != 0) {
      EXPECT_TRUE(Shown(c.message));
    }
    EXPECT_TRUE(Shown(kErrorText));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Wizard, EntryChecks,
    testing::Values(EntryCase{"interface_version_refused", 0x04000000, 1,
                              "Firmware Connection Failure"},
                    EntryCase{"button_query_internal_error", 0x0400005D, 1,
                              "Get HW Button - Internal Error has occured"},
                    EntryCase{"no_button_on_this_board", 0x0400005D, 0x812, nullptr},
                    EntryCase{"button_query_other_status", 0x0400005D, 3, ""},
                    EntryCase{"button_cannot_be_cleared", 0x04000060, 5,
                              "Clear HW Button - Internal Error has occured"},
                    EntryCase{"status_not_permitted", 0x04000046, 0x10,
                              "Checking Network Connection not Permitted"},
                    EntryCase{"status_bad_header", 0x04000046, 4,
                              "Checking Network Connection - Invalid Request Header"}),
    [](const testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

TEST_F(WizardTest, PressedButtonIsClearedBeforeAnythingIsShown) {
  app.State().hardwareButton = 1;
  Answer(kWelcome, {KEY_F4}, [this] { EXPECT_EQ(app.State().hardwareButton, 0u); });
  EXPECT_EQ(Run(), 1);
  ASSERT_EQ(RequestsOf(0x04000060).size(), 1u);
}

// A session open at power-on decides the first screen.
struct OpenSessionCase {
  const char* name;
  int provider;  // -1: none in the session
  const char* providerName;
  const char* screen;
};
void PrintTo(const OpenSessionCase& c, std::ostream* os) {
  *os << c.name;
}
class OpenSession : public WizardTest, public testing::WithParamInterface<OpenSessionCase> {};

TEST_P(OpenSession, StartsOnItsConnectedScreen) {
  const OpenSessionCase& c = GetParam();
  Service().providers = {Provider(c.providerName, "1-800-555-0142")};
  Service().sessionState = sim::xcelon::kSessionConnected;
  Service().currentProvider = c.provider;
  Answer(c.screen, {KEY_F4, 'Y'});
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(RequestsOf(0x09000006).size(), 1u) << "the session was ended";
}

INSTANTIATE_TEST_SUITE_P(Wizard, OpenSession,
                         testing::Values(OpenSessionCase{"with_a_provider", 0, "Northwind Support",
                                                         "You are connected to  Northwind"},
                                         OpenSessionCase{"provider_without_a_name", 0, "",
                                                         "Tarel Sorvanity Service."},
                                         OpenSessionCase{"no_provider", -1, "Northwind Support",
                                                         "Tarel Sorvanity Service."}),
                         [](const testing::TestParamInfo<OpenSessionCase>& info) {
                           return std::string(info.param.name);
                         });

// The entry and the refreshes poll 500 ms apart: a network that is detected
// for 2 s takes five status queries, not a hundred in no time.
TEST_F(WizardTest, RepeatedRequestsArePacedAt500Ms) {
  app.State().detectMs = 2000;
  size_t queriesAtWelcome = 0;
  sim::Nanos timeAtWelcome = 0;
  Answer(kWelcome, {KEY_F4}, [&] {
    queriesAtWelcome = RequestsOf(0x04000046).size();
    timeAtWelcome = board.clock.Now();
  });
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(queriesAtWelcome, 5u + 2u) << "five while detecting, one per screen after";
  EXPECT_GE(timeAtWelcome, 2000 * sim::kMilli);
}

// The connection data refused three times with a status of no meaning here:
// repeated 500 ms apart.
TEST_F(WizardTest, RepeatedConnectionDataRequestsArePacedAt500Ms) {
  sim::xcelon::StatusOverride& o = Override(0x0900000D);
  o.status = 16;
  o.times = 3;
  sim::Nanos before = 0;
  Answer(kWelcome, {KEY_F3}, [&] { before = board.clock.Now(); });
  Answer(kPasscodeScreen, {KEY_F4});
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(RequestsOf(0x0900000D).size(), 4u + 1u) << "three refused, then taken; screen 4 once";
  EXPECT_GE(board.clock.Now() - before, 1500 * sim::kMilli);
}

// A passcode session that never connects: the passcode screen gives up after
// 100 polls (50 s) and is shown again instead of waiting for ever.
TEST_F(WizardTest, PasscodeSessionThatNeverConnectsIsGivenUp) {
  Service().providers = {Provider("Northwind Support", "1-800-555-0142", "AB12")};
  Service().connects = false;
  sim::Nanos started = 0;
  Answer(kWelcome, {KEY_F3});
  Answer(kPasscodeScreen, Text("AB12\r"), [&] { started = board.clock.Now(); });
  Answer("Passcode:  ____", {KEY_F4});
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(RequestsOf(0x09000005).size(), 1u);
  EXPECT_GE(board.clock.Now() - started, 50 * sim::kSecond);
  EXPECT_LT(board.clock.Now() - started, 110 * sim::kSecond) << "bounded";
  EXPECT_FALSE(Shown("You are connected to"));
}

// Enter on the service screen: the provider the coprocessor reports is taken
// only from a reply that succeeded.
struct ServiceEnterCase {
  const char* name;
  uint32_t status;  // of the second query; 0: the provider has joined
  const char* next;
  int result;
  size_t networkChecks;  // the connection check ran
};
void PrintTo(const ServiceEnterCase& c, std::ostream* os) {
  *os << c.name;
}
class ServiceScreenEnter : public WizardTest,
                           public testing::WithParamInterface<ServiceEnterCase> {};

TEST_P(ServiceScreenEnter, TakesTheCurrentProviderOnlyOnSuccess) {
  const ServiceEnterCase& c = GetParam();
  Service().providers = {Provider("Northwind Support", "1-800-555-0142")};
  Service().sessionState = sim::xcelon::kSessionConnected;
  Answer("Tarel Sorvanity Service.", {KEY_ENTER}, [&] {
    Service().currentProvider = 0;
    if (c.status == 0) return;
    sim::xcelon::StatusOverride& o = Override(0x0900000A);
    o.status = c.status;
    o.withData = true;  // a reply that carries a provider all the same
    // 2 twice: on this screen and on the connection check it leads to,
    // whose refresh then leaves the wizard there.
    o.times = c.status == 2 ? 2 : 1;
  });
  if (c.next != nullptr) Answer(c.next, {KEY_F4, 'Y'});
  EXPECT_EQ(Run(), c.result);
  EXPECT_EQ(Shown(kErrorText), c.result == 0);
  EXPECT_EQ(RequestsOf(0x09000000).size(), c.networkChecks);
}

INSTANTIATE_TEST_SUITE_P(
    Wizard, ServiceScreenEnter,
    testing::Values(
        ServiceEnterCase{"provider_joined", 0, "You are connected to  Northwind Support", 1, 0},
        ServiceEnterCase{"still_none", 0x809, "Tarel Sorvanity Service.", 1, 0},
        ServiceEnterCase{"network_gone", 2, "You are connected to  Northwind Support", 1, 1},
        ServiceEnterCase{"other_failure", 5, nullptr, 0, 0}),
    [](const testing::TestParamInfo<ServiceEnterCase>& info) {
      return std::string(info.param.name);
    });

// Received names and phone numbers fill their 80-byte areas without a
// terminator; the connected screen shows each bounded, cut at the end of
// its row (nothing wraps onto the next), and a control character cannot
// move the cursor.
TEST_F(WizardTest, ProviderTextsAreBoundedAndTerminated) {
  Service().providers = {Provider(std::string(100, 'N'), "555\n0142")};
  Service().sessionState = sim::xcelon::kSessionConnected;
  Service().currentProvider = 0;
  std::string row;
  std::string screen;
  Answer("You are connected to", {KEY_F4, 'Y'}, [&] {
    screen = Screen();
    row = Row(board.video.ShownPage(), 8);
  });
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(row, std::string(24, ' ') + "   You are connected to  " + std::string(30, 'N'))
      << "cut before the last column\n"
      << screen;
  EXPECT_EQ(std::count(screen.begin(), screen.end(), 'N'), 30) << screen;
  EXPECT_NE(screen.find("555 0142"), std::string::npos) << "the line feed shown as a blank";
}

// The proxy field takes printable characters only.
TEST_F(WizardTest, ProxyFieldTakesPrintableCharactersOnly) {
  Answer(kWelcome, {KEY_F3});
  Answer(kPasscodeScreen, {KEY_F3});
  Answer("Choose an option by pressing its number.", {'3'});
  std::vector<uint16_t> keys = {'p', KEY_TAB, 0x0001, 'x', 0x00E9, KEY_BACKSPACE,
                                'r', 0x7F,    'o',    ':', '8',    KEY_ENTER};
  Answer("Proxy Server Settings", keys);
  Answer(kWelcome, {KEY_F4});
  EXPECT_EQ(Run(), 1);
  const auto sent = RequestsOf(0x04000073);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][12] | sent[0][13] << 8, 5);
  EXPECT_EQ(std::string(sent[0].begin() + 14, sent[0].begin() + 19), "pro:8");
  EXPECT_EQ(app.State().proxy, "pro:8");
}

// The passcode field: sixteen letters and digits, the rest ignored; shown
// masked; the record sent holds them all.
TEST_F(WizardTest, PasscodeFieldTakesSixteenLettersAndDigits) {
  Service().providers = {Provider("Adatum", "1-800-555-0123", "ABCD1234efgh5678")};
  Answer(kWelcome, {KEY_F3});
  std::vector<uint16_t> keys = Text("AB-CD 1234efgh5678Z");
  std::string field;
  Answer(kPasscodeScreen, keys);
  // The seventeenth character is ignored: Enter then sends sixteen.
  Answer("**** **** **** ****", {KEY_ENTER}, [&] { field = Screen(); });
  Answer("You are connected to  Adatum", {KEY_F4, 'Y'});
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(field.find("ABCD"), std::string::npos) << "the passcode is not shown";
  const auto lookups = RequestsOf(0x09000015);
  ASSERT_EQ(lookups.size(), 1u);
  EXPECT_EQ(lookups[0][12], 16);
  EXPECT_EQ(std::string(lookups[0].begin() + 14, lookups[0].begin() + 30), "ABCD1234efgh5678");
}

}  // namespace
