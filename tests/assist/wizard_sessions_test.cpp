// Sessions the wizard starts or finds, and how their outcomes reach the
// user: a session that never comes up is never shown as connected; a
// passcode refused at session start is the invalid passcode block; a
// refresh that finds the service out of reach never turns the wizard
// between two screens without reading a key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelvar/platform/keys.h"
#include "tests/assist/wizard_fixture.h"
#include "tests/assist/wizard_world.h"

namespace {

using namespace kelvar;
using assist_test::Own;
using assist_test::WizardTest;
using assist_test::World;

constexpr char kWelcome[] = "F2 Read terms";
constexpr char kService[] = "Tarel Sorvanity Service.";
constexpr char kNotUp[] = "The session did not come up. Please try again.";

// A session open (state 2) whose provider the coprocessor cannot name for
// now (2 or 0x81D, every time): the service screen's Enter leads to the
// connection check, which goes on to the welcome, and the welcome waits.
class UnreachableProvider : public WizardTest, public testing::WithParamInterface<uint32_t> {};

TEST_P(UnreachableProvider, ScreensStillWaitForKeysAndF4Leaves) {
  // A few seconds are enough; a wizard that turns without reading a key
  // makes thousands of passes a second, so it is stopped early.
  board.clock.SetLimit(60 * sim::kSecond);
  Service().sessionState = sim::xcelon::kSessionConnected;
  Service().currentProvider = 0;
  Override(0x0900000A).status = GetParam();  // every time
  Answer(kService, {KEY_ENTER});
  Answer(kWelcome, {KEY_F4});
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(RequestsOf(0x09000000).size(), 1u) << "screen 0 ran once";
}

INSTANTIATE_TEST_SUITE_P(Wizard, UnreachableProvider, testing::Values(2u, 0x81Du),
                         [](const testing::TestParamInfo<uint32_t>& info) {
                           return info.param == 2 ? std::string("not_ready")
                                                  : std::string("network_down");
                         });

// A session started that stays "connecting": the refresh gives up after
// its polls, the screen says so and is shown again, never "You are
// connected to".
struct NeverUpCase {
  const char* name;
  World world;
  std::vector<std::pair<const char*, std::vector<uint16_t>>> walk;
  const char* again;     // the screen shown again
  size_t statusQueries;  // connection status queries from the session start to that wait
};
void PrintTo(const NeverUpCase& c, std::ostream* os) {
  *os << c.name;
}

World NeverConnects(Own own, int session = 0) {
  World w;
  w.own = own;
  w.session = session;
  w.connects = false;
  return w;
}

class SessionNeverUp : public WizardTest, public testing::WithParamInterface<NeverUpCase> {};

TEST_P(SessionNeverUp, IsNotShownAsConnected) {
  const NeverUpCase& c = GetParam();
  assist_test::Build(c.world, app.State());
  for (const auto& [on, keys] : c.walk)
    Answer(on, keys);
  Answer(c.again, {KEY_F4});
  EXPECT_EQ(Run(), 1);
  EXPECT_TRUE(Shown(kNotUp));
  EXPECT_FALSE(Shown("You are connected to"));
  const auto& requests = Requests();
  size_t start = requests.size();
  for (size_t i = 0; i < requests.size(); ++i)
    if (CommandOf(requests[i]) == 0x09000005) start = i;
  ASSERT_LT(start, requests.size());
  EXPECT_EQ(RequestsOf(0x09000005).size(), 1u) << "started once";
  EXPECT_EQ(RequestsOf(0x04000046, start).size(), c.statusQueries);
}

INSTANTIATE_TEST_SUITE_P(
    Wizard, SessionNeverUp,
    testing::Values(
        // Screen 6, a direct provider: the refresh's query and its 100 polls.
        NeverUpCase{"own_provider_direct",
                    NeverConnects(Own::kDirect, 12),
                    {{kService, {KEY_ESC, 'Y'}}, {"Connect to a service provider", {'2'}}},
                    "Connect to a service provider",
                    101},
        // Screen 8, a directory provider and its passcode.
        NeverUpCase{"about_to_connect",
                    NeverConnects(Own::kNone),
                    {{kWelcome, {KEY_F3}},
                     {"Please type the passcode", {KEY_F2}},
                     {"Please select a new service provider", {'1'}},
                     {"You are about to connect to", {'D', '1', 'C', 'O', 'D', 'E', '\r'}}},
                    "You are about to connect to",
                    101},
        // Screen 11, the automatic connection: tried once, then the list.
        NeverUpCase{"technology_automatic",
                    NeverConnects(Own::kDirect),
                    {{kWelcome, {KEY_F3}}},
                    "2. Contoso Direct",
                    101},
        // Screen 4: its own 100 polls, then screen 4 again, whose refresh
        // polls the session still being made once more.
        NeverUpCase{"passcode",
                    NeverConnects(Own::kNone),
                    {{kWelcome, {KEY_F3}},
                     {"Please type the passcode", {'D', '2', 'C', 'O', 'D', 'E', '\r'}}},
                    "Please type the passcode",
                    100 + 101}),
    [](const testing::TestParamInfo<NeverUpCase>& info) { return std::string(info.param.name); });

// Screen 11 lists a direct provider only after its automatic connection
// did not come up; chosen there, its session starts as on screen 6, in
// mode 1 without a passcode.
TEST_F(WizardTest, DirectProviderChosenAfterTheAutomaticTryStartsInMode1) {
  World w = NeverConnects(Own::kDirect);
  assist_test::Build(w, app.State());
  Answer(kWelcome, {KEY_F3});
  Answer("2. Contoso Direct", {'2'}, [&] { Service().connects = true; });
  Answer("You are connected to  Contoso Direct", {KEY_F4, 'Y'});
  EXPECT_EQ(Run(), 1);
  const auto starts = RequestsOf(0x09000005);
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(Payload(starts[1]), assist_test::Cat({assist_test::U32(1), assist_test::IdBytes(0xA3),
                                                  assist_test::Fixed("")}));
}

// A passcode refused at session start (0x806 or 0x24): the invalid passcode
// block, and the same screen to try again.
struct RefusedCase {
  const char* name;
  uint32_t status;
  bool aboutToConnect;  // screen 8 (else screen 4)
};
void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.name;
}
class PasscodeRefusedAtStart : public WizardTest,
                               public testing::WithParamInterface<RefusedCase> {};

TEST_P(PasscodeRefusedAtStart, ShowsTheBlockAndTheSameScreen) {
  const RefusedCase& c = GetParam();
  assist_test::Build(World{}, app.State());
  sim::xcelon::StatusOverride& o = Override(0x09000005);
  o.status = c.status;
  o.times = 1;
  Answer(kWelcome, {KEY_F3});
  const char* screen = "Please type the passcode provided";
  std::string code = "D2CODE\r";
  if (c.aboutToConnect) {
    Answer(screen, {KEY_F2});
    Answer("Please select a new service provider", {'1'});
    screen = "You are about to connect to";
    code = "D1CODE\r";
  }
  std::vector<uint16_t> keys(code.begin(), code.end());
  Answer(screen, keys);
  Answer("Passcode:  ____ ____ ____ ____", keys);  // the same screen, the field empty again
  Answer("You are connected to  Directory", {KEY_F4, 'Y'});
  EXPECT_EQ(Run(), 1);
  EXPECT_TRUE(Shown("Error: Invalid passcode type"));
  EXPECT_TRUE(Shown("Please request a one-time assistance passcode."));
  EXPECT_TRUE(Shown("Please press F2 for a list of service providers"));
  EXPECT_TRUE(Shown("that offer immediate assistance."));
  EXPECT_FALSE(Shown("has encountered an error"));
  EXPECT_EQ(RequestsOf(0x09000005).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Wizard, PasscodeRefusedAtStart,
                         testing::Values(RefusedCase{"passcode_screen_0x806", 0x806, false},
                                         RefusedCase{"passcode_screen_0x24", 0x24, false},
                                         RefusedCase{"about_to_connect_0x806", 0x806, true},
                                         RefusedCase{"about_to_connect_0x24", 0x24, true}),
                         [](const testing::TestParamInfo<RefusedCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
