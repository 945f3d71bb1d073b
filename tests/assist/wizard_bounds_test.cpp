// The wizard's bounded waits and repeats, each driven to its limit and one
// past it: the request counted at the limit is the last one made, and one
// more refusal than the limit ends the wait with its outcome.
#include <gtest/gtest.h>

#include <string>

#include "kelvar/platform/keys.h"
#include "tests/assist/wizard_fixture.h"
#include "tests/assist/wizard_world.h"

namespace {

using namespace kelvar;
using assist_test::Own;
using assist_test::WizardTest;
using assist_test::World;

constexpr char kWelcome[] = "F2 Read terms";
constexpr char kPasscode[] = "Please type the passcode provided";
constexpr char kErrorText[] =
    "Tarel(R) Remote Assistance Wizard has encountered an error. Please try again.";

// The connection data refused with a status of no meaning here: repeated up
// to 50 times. Refused 50 times, the 50th repeat is taken; refused 51
// times, the wizard ends with its error and asks no 52nd time.
class ConnectionDataRepeats : public WizardTest, public testing::WithParamInterface<uint32_t> {};

TEST_P(ConnectionDataRepeats, AreBoundedAt50) {
  const uint32_t refusals = GetParam();
  sim::xcelon::StatusOverride& o = Override(0x0900000D);
  o.status = 16;
  o.times = refusals;
  Answer(kWelcome, {KEY_F3});
  const bool taken = refusals <= 50;
  if (taken) Answer(kPasscode, {KEY_F4});
  EXPECT_EQ(Run(), taken ? 1 : 0);
  EXPECT_EQ(Shown(kErrorText), !taken);
  // The welcome's refresh: the first request and its repeats (51 at most);
  // screen 4 reads the data once more when it was taken.
  EXPECT_EQ(RequestsOf(0x0900000D).size(), taken ? refusals + 1 + 1 : 51u);
}

INSTANTIATE_TEST_SUITE_P(Wizard, ConnectionDataRepeats, testing::Values(49u, 50u, 51u));

// "Not ready" (2) from the network check: 80 repeats, 500 ms apart.
// Answered 80 times, the 80th repeat succeeds (the welcome); answered 81
// times, the connection problem page follows the 80th repeat.
class NotReadyRepeats : public WizardTest, public testing::WithParamInterface<uint32_t> {};

TEST_P(NotReadyRepeats, AreBoundedAt80) {
  const uint32_t notReady = GetParam();
  sim::xcelon::StatusOverride& o = Override(0x09000000);
  o.status = 2;
  o.times = notReady;
  const bool upInTime = notReady <= 80;
  sim::Nanos at = 0;
  size_t checks = 0;
  Answer(upInTime ? kWelcome : "to try connecting again", {KEY_F4}, [&] {
    at = board.clock.Now();
    checks = RequestsOf(0x09000000).size();
  });
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(checks, upInTime ? notReady + 1 : 81u);
  EXPECT_GE(at, (checks - 1) * 500 * sim::kMilli) << "500 ms between the checks";
  EXPECT_TRUE(Shown("Network Connection Not Ready. Please Wait..."));
}

INSTANTIATE_TEST_SUITE_P(Wizard, NotReadyRepeats, testing::Values(79u, 80u, 81u));

// A key pressed while the network is not ready ends the waiting and is
// taken as an answer to the connection problem page. The wizard is
// stopped at its next wait for a key.
struct KeyWhileNotReady {
  const char* name;
  uint16_t key;
  const char* next;  // shown at the next wait; null: the wizard left
  size_t checks;     // network checks made in all
};
void PrintTo(const KeyWhileNotReady& c, std::ostream* os) {
  *os << c.name;
}
class NotReadyWait : public WizardTest, public testing::WithParamInterface<KeyWhileNotReady> {};

TEST_P(NotReadyWait, EndsOnAKey) {
  const KeyWhileNotReady& c = GetParam();
  Override(0x09000000).status = 2;  // every time
  AnswerWhilePolling("Network Connection Not Ready. Please Wait...", {c.key});
  StopWhenDone();
  const std::string shown = (Run() == 1) ? std::string() : Screen();
  if (c.next == nullptr) {
    EXPECT_EQ(shown, "") << "the wizard left";
  } else {
    EXPECT_NE(shown.find(c.next), std::string::npos) << shown;
  }
  EXPECT_EQ(RequestsOf(0x09000000).size(), c.checks);
}

INSTANTIATE_TEST_SUITE_P(
    Wizard, NotReadyWait,
    testing::Values(
        KeyWhileNotReady{"f4_leaves", KEY_F4, nullptr, 1},
        KeyWhileNotReady{"f3_options", KEY_F3, "Choose an option by pressing its number.", 1},
        // Screen 0 again, whose wait (no key now) runs to its end.
        KeyWhileNotReady{"enter_checks_again", KEY_ENTER, "to try connecting again", 1 + 81},
        KeyWhileNotReady{"other_key_problem_page", 'x', "to try connecting again", 1}),
    [](const testing::TestParamInfo<KeyWhileNotReady>& info) {
      return std::string(info.param.name);
    });

// Network detection at the entry (location 3) that never ends: the first
// query and 100 polls, then the wizard goes on (to screen 0 and the
// welcome, whose refreshes query once each).
TEST_F(WizardTest, NetworkDetectionIsBoundedAt100Polls) {
  app.State().detectMs = 3'600'000;
  size_t queries = 0;
  Answer(kWelcome, {KEY_F4}, [&] { queries = RequestsOf(0x04000046).size(); });
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(queries, 1u + 100u + 2u);
  EXPECT_TRUE(Shown("Checking Network Connection..."));
}

// A session being made at the entry that never comes up: the first query
// and 100 polls at the entry, and as many in each refresh after (screens 0
// and 1), then the welcome waits.
TEST_F(WizardTest, SessionBeingMadeIsBoundedAt100Polls) {
  Service().sessionState = sim::xcelon::kSessionConnecting;
  Service().connects = false;
  size_t queries = 0;
  Answer(kWelcome, {KEY_F4}, [&] { queries = RequestsOf(0x04000046).size(); });
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(queries, 3u * 101u);
}

// ... and one that comes up at the last poll of the entry is found: the
// wizard starts on its connected screen.
TEST_F(WizardTest, SessionUpAtTheLastPollIsFound) {
  Service().sessionState = sim::xcelon::kSessionConnecting;
  Service().currentProvider = 0;
  // Up between the 99th and the 100th poll (500 ms apart, a little more
  // with the exchange itself).
  Service().connectMs = 99 * 500 + 250;
  Answer("You are connected to  Tarel Support", {KEY_F4, 'Y'});
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(RequestsOf(0x04000046).size(), 1u + 100u + 1u + 1u)
      << "entry, screen 9's refresh, the disconnect";
}

// The user's own providers: the record holds five; a sixth is not listed.
TEST_F(WizardTest, OwnProvidersAreBoundedAtFive) {
  World w;
  w.own = Own::kImmediate;
  assist_test::Build(w, app.State());
  for (int n = 3; n <= 6; ++n) {
    sim::xcelon::AssistProvider p = Service().providers.back();
    p.id[0] = static_cast<uint8_t>(0xA0 + n);
    p.name = "Provider " + std::to_string(n);
    Service().providers.push_back(p);
  }
  std::string screen;
  Answer(kWelcome, {KEY_F3});
  // '6' is no entry and is ignored; '5' is the fifth provider.
  Answer("Please call one of your service providers", {'6', '5'}, [&] { screen = Screen(); });
  Answer("You are about to connect to Provider 5", {KEY_F4});
  EXPECT_EQ(Run(), 1);
  EXPECT_NE(screen.find("5. Provider 5"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Provider 6"), std::string::npos) << screen;
}

// The proxy field: 60 characters, a 61st ignored.
TEST_F(WizardTest, ProxyFieldTakesSixtyCharacters) {
  const std::string address = std::string(56, 'p') + ":123";
  Answer(kWelcome, {KEY_F3});
  Answer(kPasscode, {KEY_F3});
  Answer("Choose an option by pressing its number.", {'3'});
  std::vector<uint16_t> keys(address.begin(), address.end());
  keys.push_back('4');  // the 61st
  keys.push_back(KEY_ENTER);
  Answer("Proxy Server Settings", keys);
  Answer(kWelcome, {KEY_F4});
  EXPECT_EQ(Run(), 1);
  const auto sent = RequestsOf(0x04000073);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Payload(sent[0]), assist_test::Fixed(address));
}

}  // namespace
