// Where every key of every screen leads: one case per screen and key, each
// a fresh wizard that is walked to the screen, given the key, and stopped
// at its next wait. A case names the screen shown next (by the checkpoint
// the screen sends when it starts), or that the wizard ended, or that the
// key left the screen where it was; and the requests the key sent, byte
// for byte, in their order.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kelvar/assist/wizard_display.h"
#include "kelvar/platform/keys.h"
#include "tests/assist/wizard_fixture.h"
#include "tests/assist/wizard_world.h"

namespace {

using namespace kelvar;
using assist_test::Bytes;
using assist_test::Cat;
using assist_test::Fixed;
using assist_test::IdBytes;
using assist_test::Own;
using assist_test::U32;
using assist_test::World;

// Outcomes beside a screen number.
constexpr int kLeaves = 100;  // the wizard ended normally
// Both outcome values sit above every screen number (0 to 13), so a row's `next` field can hold a
// screen or an outcome without the two clashing.
constexpr int kStays = 101;   // no screen started: the key was taken where it was

// Texts the walks wait on, one a screen.
constexpr char kProblem[] = "to try connecting again";
// Each text is the one a walk step or key press waits on before its keys are given; a step whose
// text is never shown is never answered.
constexpr char kWelcome[] = "F2 Read terms";
constexpr char kTerms[] = "IMPORTANT: If you do not wish to agree";
constexpr char kDirectory[] = "Please select a new service provider by pressing";
constexpr char kPasscode[] = "Please type the passcode provided by your service provider.";
constexpr char kTarel[] = "Please contact an Tarel representative";
constexpr char kConnectTo[] = "Connect to a service provider";
constexpr char kOptions[] = "Choose an option by pressing its number.";
constexpr char kAbout[] = "You are about to connect to";
constexpr char kConnected[] = "You are connected to";
constexpr char kRemove[] = "By selecting this option you will remove all";
constexpr char kTechnology[] = "Please call one of your service providers";
constexpr char kService[] = "Tarel Sorvanity Service.";
// Screen 13 sends no checkpoint, so this text is also how the test recognises it: it is searched
// for in the final screen contents.
constexpr char kProxy[] = "Proxy Server Settings";
constexpr char kEnvironments[] = "Please choose the Environment below to change:";
// The rows that press Escape and then an unexpected key expect this question to be shown again,
// with no end-session request sent.
constexpr char kDisconnectQuestion[] = "You are disconnecting from your provider";

// Maps a checkpoint code to the screen number used by the rows. The codes are not in screen order:
// 0x5005 gives screen 3 and 0x5004 gives 4, while 0x5008 gives 11 and 0x5009 gives 7. Any other
// code gives -1 and is dropped by the test, and no code maps to 13.
int ScreenOfCheckpoint(uint16_t code) {
  switch (code) {
    case 0x5001:
      return 0;
    case 0x5002:
      return 1;
    case 0x5003:
      return 2;
    case 0x5005:
      return 3;
    case 0x5004:
      return 4;
    case 0x5006:
      return 5;
    case 0x5007:
      return 6;
    case 0x5009:
      return 7;
    case 0x500A:
      return 8;
    case 0x500B:
      return 9;
    case 0x500C:
      return 10;
    case 0x5008:
      return 11;
    case 0x500D:
      return 12;
    default:
      return -1;
  }
}

// One step of a walk: the wizard is answered with `keys`, in order, once it waits on the text
// `on`.
struct Press {
  const char* on;
  std::vector<uint16_t> keys;
};
using Walk = std::vector<Press>;

// An expected request: its command, and the exact payload bytes it must carry. An empty payload
// means the request must carry no bytes at all.
struct Sent {
  uint32_t command;
  Bytes payload;
};

// One row of the table: the world to build, the walk to the screen, the press under test, and what
// must follow it.
struct Transition {
  // The last three parameters default to empty or null, so a plain row needs only name, world,
  // walk, press and the next screen.
  Transition(const char* name, World world, Walk walk, Press press, int next,
             std::vector<Sent> sent = {}, std::vector<uint32_t> notSent = {},
             const char* shows = nullptr)
      : name(name),
        world(world),
        walk(std::move(walk)),
        press(std::move(press)),
        next(next),
        sent(std::move(sent)),
        notSent(std::move(notSent)),
        shows(shows) {}

  // Becomes the test's name, so it must be unique across rows and use only letters, digits and
  // underscores.
  const char* name;
  World world;
  Walk walk;                      // to the screen, from the start
  Press press;                    // the key (or keys) under test, on the screen's text
  // 13 cannot be checked by checkpoint, so it is checked as "no screen started" plus the proxy
  // text being on screen.
  int next;                       // the screen that starts next (13 shows no checkpoint),
                                  // kLeaves or kStays
  std::vector<Sent> sent;         // requests after the key, in this order (others between)
  // Checked only among requests recorded from the mark taken at the key under test, so a request
  // sent during the walk does not fail the row.
  std::vector<uint32_t> notSent;  // commands the key must not send
  const char* shows;              // a text the wizard shows after the key
};
// gtest calls this to print a parameter, so a failure shows the row's name instead of a raw byte
// dump of the struct.
void PrintTo(const Transition& c, std::ostream* os) {
  *os << c.name;
}

// Turns typed text into key codes, one per character. The cast through uint8_t keeps a byte of
// 0x80 or more from sign-extending into a huge code. A carriage return is passed as its byte
// value, 13, and it closes each typed entry in the rows.
std::vector<uint16_t> Keys(const std::string& text) {
  std::vector<uint16_t> keys;
  for (char c : text)
    keys.push_back(static_cast<uint8_t>(c));
  return keys;
}
// `a` is taken by value so the left walk is copied and then extended. This lets a walk be built as
// a shared prefix plus its own steps without changing the named constants.
Walk operator+(Walk a, const Walk& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Walks from the start, by the world they are made for.
const Walk kToWelcome = {};
const Walk kToPasscode = {{kWelcome, {KEY_F3}}};                      // no own providers
const Walk kToDirectory = kToPasscode + Walk{{kPasscode, {KEY_F2}}};  // directory
// Shares its keys with `kToDirectory`: in a world without a directory, F2 on the passcode screen
// leads to screen 5 instead (see row s4_f2_no_directory_tarel).
const Walk kToTarel = kToDirectory;                                   // no directory: screen 5
const Walk kToOptions = kToPasscode + Walk{{kPasscode, {KEY_F3}}};
// Same key as `kToPasscode`, but in a world with immediate-assistance providers, F3 on welcome
// starts screen 11 (row s1_f3_immediate_technology).
const Walk kToTechnology = {{kWelcome, {KEY_F3}}};  // Own::kImmediate
// Pressing '1' on the directory selects Directory 1, so this walk ends on screen 8 with entry 1
// chosen.
const Walk kToAboutFromDirectory = kToDirectory + Walk{{kDirectory, {'1'}}};
// Starts with a session already open on screen 12. Escape then 'Y' ends it, and with the user's
// own providers the wizard moves to screen 6.
const Walk kToConnectTo = {{kService, {KEY_ESC, 'Y'}}};  // session 12 with own providers

// Requests of the group by their payload.
Sent Select(uint8_t n) {
  // Payload for selecting directory entry n: U32(4), then the entry's 16-byte identifier, 20 bytes
  // in all. For example, Select(8) carries {0xD0, 8, ...}.
  return {0x09000004, Cat({U32(4), IdBytes(0xD0, n)})};
}
// Payload is the mode, the provider's 16-byte identifier, and the passcode as a FixedText: 4 + 16
// + 82 = 102 bytes. Mode 4 is used for directory entries and mode 1 for the direct provider in the
// rows.
Sent Session(uint32_t mode, const Bytes& id, const std::string& passcode) {
  return {0x09000005, Cat({U32(mode), id, Fixed(passcode)})};
}
// Bytes are 01 00 followed by 80 zero bytes: the length field says 1 although no text is stored.
const Sent kEndSession = {0x09000006, Fixed("", 1)};  // the "0 -> 1" rule
const Sent kCurrentProvider = {0x0900000A, {}};
const Sent kConnectionData = {0x0900000D, {}};

// All defaults: no own providers, directory browsable, not registered, no session, sessions
// connect, network up.
const World kPlain{};
World With(Own own) {
  World w;
  w.own = own;
  return w;
}
// Build turns `directory == false` into a connection-data value of 0. That value is what sends F2
// on passcode and technology screens to screen 5.
World NoDirectory(Own own = Own::kNone) {
  World w = With(own);
  w.directory = false;
  return w;
}
World Registered() {
  World w;
  w.registered = true;
  return w;
}
// `screen` should be 9 or 12. Build treats 9 as a session with Directory 1 and any other non-zero
// value as a session with no current provider.
World SessionOpen(int screen, Own own = Own::kNone) {
  World w = With(own);
  w.session = screen;
  return w;
}
// Build makes only the first 0x09000000 request answer 0x81D. The next check succeeds, which is
// how s0_enter_checks_again sees the screen start again.
World NetworkDown() {
  World w;
  w.networkDown = true;
  return w;
}

// A function-local static, so the table is built once, on first use, and stays alive for ValuesIn
// and every test that reads it.
const std::vector<Transition>& Transitions() {
  static const std::vector<Transition> rows = {
      // 0, the connection problem page.
      {"s0_enter_checks_again", NetworkDown(), {}, {kProblem, {KEY_ENTER}}, 0, {{0x09000000, {}}}},
      {"s0_f3_options", NetworkDown(), {}, {kProblem, {KEY_F3}}, 7},
      {"s0_f4_leaves", NetworkDown(), {}, {kProblem, {KEY_F4}}, kLeaves},
      {"s0_other_key_ignored", NetworkDown(), {}, {kProblem, {'Y'}}, kStays},
      {"s0_options_esc_goes_to_welcome",
       NetworkDown(),
       {{kProblem, {KEY_F3}}},
       {kOptions, {KEY_ESC}},
       1},

      // 1, welcome.
      {"s1_f2_terms", kPlain, kToWelcome, {kWelcome, {KEY_F2}}, 2},
      {"s1_f3_without_providers_passcode",
       kPlain,
       kToWelcome,
       {kWelcome, {KEY_F3}},
       4,
       {kConnectionData}},
      {"s1_f3_immediate_technology", With(Own::kImmediate), kToWelcome, {kWelcome, {KEY_F3}}, 11},
      {"s1_f3_providers_connect_to", With(Own::kPlain), kToWelcome, {kWelcome, {KEY_F3}}, 6},
      {"s1_f4_leaves", kPlain, kToWelcome, {kWelcome, {KEY_F4}}, kLeaves},
      {"s1_esc_ignored", kPlain, kToWelcome, {kWelcome, {KEY_ESC}}, kStays},

      // 2, terms.
      {"s2_esc_welcome", kPlain, {{kWelcome, {KEY_F2}}}, {kTerms, {KEY_ESC}}, 1},
      {"s2_f4_leaves", kPlain, {{kWelcome, {KEY_F2}}}, {kTerms, {KEY_F4}}, kLeaves},
      {"s2_f2_no_next_page", kPlain, {{kWelcome, {KEY_F2}}}, {kTerms, {KEY_F2}}, kStays},

      // 3, the directory (nine entries: a full first page).
      {"s3_digit1_selects_first",
       kPlain,
       kToDirectory,
       {kDirectory, {'1'}},
       8,
       {Select(1)},
       {},
       "You are about to connect to Directory 1"},
      {"s3_digit8_selects_eighth",
       kPlain,
       kToDirectory,
       {kDirectory, {'8'}},
       8,
       {Select(8)},
       {},
       "You are about to connect to Directory 8"},
      {"s3_digit9_beyond_page",
       kPlain,
       kToDirectory,
       {kDirectory, {'9'}},
       kStays,
       {},
       {0x09000004}},
      {"s3_digit0_next_page",
       kPlain,
       kToDirectory,
       {kDirectory, {'0'}},
       3,
       {{0x0900000E, Cat({U32(4), U32(8), U32(8)})}},
       {},
       "1) Directory 9"},
      {"s3_f1_without_providers_stays",
       kPlain,
       kToDirectory,
       {kDirectory, {KEY_F1}},
       kStays,
       {kConnectionData}},
      {"s3_f1_with_providers",
       With(Own::kImmediate),
       kToTechnology + Walk{{kTechnology, {KEY_F2}}},
       {kDirectory, {KEY_F1}},
       6},
      {"s3_f2_passcode", kPlain, kToDirectory, {kDirectory, {KEY_F2}}, 4},
      {"s3_f3_options", kPlain, kToDirectory, {kDirectory, {KEY_F3}}, 7},
      {"s3_options_esc_back",
       kPlain,
       kToDirectory + Walk{{kDirectory, {KEY_F3}}},
       {kOptions, {KEY_ESC}},
       3},
      {"s3_f4_leaves", kPlain, kToDirectory, {kDirectory, {KEY_F4}}, kLeaves},

      // 4, passcode.
      {"s4_enter_empty_reminds",
       kPlain,
       kToPasscode,
       {kPasscode, {KEY_ENTER}},
       kStays,
       {},
       {0x09000015},
       "Please type your passcode, then press ENTER to continue."},
      {"s4_passcode_starts_session",
       kPlain,
       kToPasscode,
       {kPasscode, Keys("D2CODE\r")},
       9,
       {{0x09000015, Fixed("D2CODE")}, Session(4, IdBytes(0xD0, 2), "D2CODE")},
       {},
       "You are connected to  Directory 2"},
      {"s4_f1_without_providers_stays", kPlain, kToPasscode, {kPasscode, {KEY_F1}}, kStays},
      {"s4_f1_with_providers",
       With(Own::kImmediate),
       kToTechnology + Walk{{kTechnology, {KEY_F2}}, {kDirectory, {KEY_F2}}},
       {kPasscode, {KEY_F1}},
       6},
      {"s4_f2_directory", kPlain, kToPasscode, {kPasscode, {KEY_F2}}, 3},
      {"s4_f2_no_directory_tarel", NoDirectory(), kToPasscode, {kPasscode, {KEY_F2}}, 5},
      {"s4_f3_options", kPlain, kToPasscode, {kPasscode, {KEY_F3}}, 7},
      {"s4_options_esc_back", kPlain, kToOptions, {kOptions, {KEY_ESC}}, 4},
      {"s4_f4_leaves", kPlain, kToPasscode, {kPasscode, {KEY_F4}}, kLeaves},
      {"s4_esc_ignored", kPlain, kToPasscode, {kPasscode, {KEY_ESC}}, kStays},

      // 5, find a provider through Tarel.
      {"s5_f1_without_providers_stays", NoDirectory(), kToTarel, {kTarel, {KEY_F1}}, kStays},
      {"s5_f1_with_providers",
       NoDirectory(Own::kImmediate),
       kToTechnology + Walk{{kTechnology, {KEY_F2}}},
       {kTarel, {KEY_F1}},
       6},
      {"s5_f2_passcode", NoDirectory(), kToTarel, {kTarel, {KEY_F2}}, 4},
      {"s5_f3_options", NoDirectory(), kToTarel, {kTarel, {KEY_F3}}, 7},
      {"s5_options_esc_back",
       NoDirectory(),
       kToTarel + Walk{{kTarel, {KEY_F3}}},
       {kOptions, {KEY_ESC}},
       5},
      {"s5_f4_leaves", NoDirectory(), kToTarel, {kTarel, {KEY_F4}}, kLeaves},

      // 6, the user's providers (reached after ending an open session).
      {"s6_digit1_about_to_connect",
       SessionOpen(12, Own::kDirect),
       kToConnectTo,
       {kConnectTo, {'1'}},
       8,
       {},
       {0x09000005},
       "You are about to connect to Northwind Support"},
      {"s6_digit2_direct_session_mode1",
       SessionOpen(12, Own::kDirect),
       kToConnectTo,
       {kConnectTo, {'2'}},
       9,
       {Session(1, IdBytes(0xA3), "")}},
      {"s6_digit3_beyond_list",
       SessionOpen(12, Own::kDirect),
       kToConnectTo,
       {kConnectTo, {'3'}},
       kStays,
       {},
       {0x09000005}},
      {"s6_enter_no_provider_service",
       SessionOpen(12, Own::kDirect),
       kToConnectTo,
       {kConnectTo, {KEY_ENTER}},
       12,
       {kCurrentProvider}},
      {"s6_f2_passcode", SessionOpen(12, Own::kDirect), kToConnectTo, {kConnectTo, {KEY_F2}}, 4},
      {"s6_f3_options", SessionOpen(12, Own::kDirect), kToConnectTo, {kConnectTo, {KEY_F3}}, 7},
      {"s6_options_esc_back",
       SessionOpen(12, Own::kDirect),
       kToConnectTo + Walk{{kConnectTo, {KEY_F3}}},
       {kOptions, {KEY_ESC}},
       6},
      {"s6_f4_leaves",
       SessionOpen(12, Own::kDirect),
       kToConnectTo,
       {kConnectTo, {KEY_F4}},
       kLeaves},

      // 7, options.
      {"s7_1_terms", kPlain, kToOptions, {kOptions, {'1'}}, 2},
      {"s7_2_registered_remove", Registered(), kToOptions, {kOptions, {'2'}}, 10},
      {"s7_2_unregistered_nothing", kPlain, kToOptions, {kOptions, {'2'}}, kStays},
      {"s7_3_proxy", kPlain, kToOptions, {kOptions, {'3'}}, 13, {}, {}, kProxy},
      {"s7_ctrl_e_environments",
       kPlain,
       kToOptions,
       {kOptions, {KEY_CTRL_E}},
       kStays,
       {{0x09000012, {}},
        {0x09000010, U32(1)},
        {0x0900000F, {}},
        {0x09000010, U32(1)},
        {0x09000010, U32(2)}},
       {},
       "1.   Production"},
      {"s7_environment_2_changes",
       kPlain,
       kToOptions + Walk{{kOptions, {KEY_CTRL_E}}},
       {kEnvironments, {'2'}},
       7,
       {kEndSession, {0x09000011, U32(2)}}},
      {"s7_environment_3_beyond_list",
       kPlain,
       kToOptions + Walk{{kOptions, {KEY_CTRL_E}}},
       {kEnvironments, {'3'}},
       kStays,
       {},
       {0x09000011}},
      {"s7_environment_esc_options",
       kPlain,
       kToOptions + Walk{{kOptions, {KEY_CTRL_E}}},
       {kEnvironments, {KEY_ESC}},
       7,
       {},
       {0x09000011}},
      {"s7_environment_f4_leaves",
       kPlain,
       kToOptions + Walk{{kOptions, {KEY_CTRL_E}}},
       {kEnvironments, {KEY_F4}},
       kLeaves},

      // 8, about to connect.
      {"s8_passcode_starts_session",
       kPlain,
       kToAboutFromDirectory,
       {kAbout, Keys("D1CODE\r")},
       9,
       {Session(4, IdBytes(0xD0, 1), "D1CODE")},
       {},
       "You are connected to  Directory 1"},
      {"s8_wrong_passcode_again",
       kPlain,
       kToAboutFromDirectory,
       {kAbout, Keys("D9CODE\r")},
       8,
       {Session(4, IdBytes(0xD0, 1), "D9CODE")},
       {},
       "Error: Invalid passcode type"},
      {"s8_enter_empty_reminds",
       kPlain,
       kToAboutFromDirectory,
       {kAbout, {KEY_ENTER}},
       kStays,
       {},
       {0x09000005},
       "Please type your passcode, then press ENTER to continue."},
      {"s8_esc_back_to_directory", kPlain, kToAboutFromDirectory, {kAbout, {KEY_ESC}}, 3},
      {"s8_esc_back_to_own_list",
       SessionOpen(12, Own::kDirect),
       kToConnectTo + Walk{{kConnectTo, {'1'}}},
       {kAbout, {KEY_ESC}},
       6},
      {"s8_esc_back_to_technology",
       With(Own::kImmediate),
       kToTechnology + Walk{{kTechnology, {'2'}}},
       {kAbout, {KEY_ESC}},
       11},
      {"s8_esc_after_options_still_directory",
       With(Own::kImmediate),
       kToTechnology + Walk{{kTechnology, {KEY_F2}},
                            {kDirectory, {'1'}},
                            {kAbout, {KEY_F3}},
                            {kOptions, {KEY_ESC}}},
       {kAbout, {KEY_ESC}},
       3},
      {"s8_f3_options", kPlain, kToAboutFromDirectory, {kAbout, {KEY_F3}}, 7},
      {"s8_options_esc_back",
       kPlain,
       kToAboutFromDirectory + Walk{{kAbout, {KEY_F3}}},
       {kOptions, {KEY_ESC}},
       8},
      {"s8_f4_leaves", kPlain, kToAboutFromDirectory, {kAbout, {KEY_F4}}, kLeaves},

      // 9, connected to a provider (Directory 1 is in the session).
      {"s9_esc_y_without_providers_passcode",
       SessionOpen(9),
       {},
       {kConnected, {KEY_ESC, 'Y'}},
       4,
       {kEndSession}},
      {"s9_esc_y_with_providers_connect_to",
       SessionOpen(9, Own::kImmediate),
       {},
       {kConnected, {KEY_ESC, 'y'}},
       6,
       {kEndSession}},
      {"s9_esc_n_again", SessionOpen(9), {}, {kConnected, {KEY_ESC, 'N'}}, 9, {}, {0x09000006}},
      {"s9_esc_other_key_asks_again",
       SessionOpen(9),
       {},
       {kConnected, {KEY_ESC, 'x'}},
       kStays,
       {},
       {0x09000006},
       kDisconnectQuestion},
      {"s9_f4_y_leaves", SessionOpen(9), {}, {kConnected, {KEY_F4, 'Y'}}, kLeaves, {kEndSession}},
      {"s9_f3_options", SessionOpen(9), {}, {kConnected, {KEY_F3}}, 7},
      {"s9_options_esc_back", SessionOpen(9), {{kConnected, {KEY_F3}}}, {kOptions, {KEY_ESC}}, 9},

      // 10, remove the configuration.
      {"s10_n_options", Registered(), kToOptions + Walk{{kOptions, {'2'}}}, {kRemove, {'N'}}, 7},
      {"s10_lower_n_options",
       Registered(),
       kToOptions + Walk{{kOptions, {'2'}}},
       {kRemove, {'n'}},
       7},
      {"s10_esc_options",
       Registered(),
       kToOptions + Walk{{kOptions, {'2'}}},
       {kRemove, {KEY_ESC}},
       7},
      {"s10_y_removes_and_leaves",
       Registered(),
       kToOptions + Walk{{kOptions, {'2'}}},
       {kRemove, {'Y'}},
       kLeaves,
       {kEndSession, {0x09000009, {}}}},

      // 11, the Sorvani Technology providers.
      {"s11_digit1_about_to_connect",
       With(Own::kImmediate),
       kToTechnology,
       {kTechnology, {'1'}},
       8,
       {},
       {0x09000005},
       "You are about to connect to Northwind Support"},
      {"s11_digit2_second_provider",
       With(Own::kImmediate),
       kToTechnology,
       {kTechnology, {'2'}},
       8,
       {},
       {},
       "You are about to connect to Fabrikam Help"},
      {"s11_digit3_beyond_list",
       With(Own::kImmediate),
       kToTechnology,
       {kTechnology, {'3'}},
       kStays},
      {"s11_enter_no_provider_service",
       With(Own::kImmediate),
       kToTechnology,
       {kTechnology, {KEY_ENTER}},
       12,
       {kCurrentProvider}},
      {"s11_f2_directory", With(Own::kImmediate), kToTechnology, {kTechnology, {KEY_F2}}, 3},
      {"s11_f2_no_directory_tarel",
       NoDirectory(Own::kImmediate),
       kToTechnology,
       {kTechnology, {KEY_F2}},
       5},
      {"s11_f3_options", With(Own::kImmediate), kToTechnology, {kTechnology, {KEY_F3}}, 7},
      {"s11_options_esc_back",
       With(Own::kImmediate),
       kToTechnology + Walk{{kTechnology, {KEY_F3}}},
       {kOptions, {KEY_ESC}},
       11},
      {"s11_f4_leaves", With(Own::kImmediate), kToTechnology, {kTechnology, {KEY_F4}}, kLeaves},

      // 12, connected to the service without a provider.
      {"s12_enter_still_none",
       SessionOpen(12),
       {},
       {kService, {KEY_ENTER}},
       12,
       {kCurrentProvider}},
      {"s12_esc_y_without_providers_passcode",
       SessionOpen(12),
       {},
       {kService, {KEY_ESC, 'Y'}},
       4,
       {kEndSession}},
      {"s12_esc_n_again", SessionOpen(12), {}, {kService, {KEY_ESC, 'N'}}, 12, {}, {0x09000006}},
      {"s12_f4_y_leaves", SessionOpen(12), {}, {kService, {KEY_F4, 'Y'}}, kLeaves, {kEndSession}},
      {"s12_esc_other_key_asks_again",
       SessionOpen(12),
       {},
       {kService, {KEY_ESC, 'x'}},
       kStays,
       {},
       {0x09000006},
       kDisconnectQuestion},
      {"s12_f3_options", SessionOpen(12), {}, {kService, {KEY_F3}}, 7},
      {"s12_options_esc_back", SessionOpen(12), {{kService, {KEY_F3}}}, {kOptions, {KEY_ESC}}, 12},

      // 13, the proxy server.
      {"s13_enter_sends_proxy",
       kPlain,
       kToOptions + Walk{{kOptions, {'3'}}},
       {kProxy, Keys("proxy.lan:3128\r")},
       1,
       {{0x04000073, Fixed("proxy.lan:3128")}}},
      {"s13_enter_empty_reminds",
       kPlain,
       kToOptions + Walk{{kOptions, {'3'}}},
       {kProxy, {KEY_ENTER}},
       kStays,
       {},
       {0x04000073},
       "Please enter the Proxy address, before pressing ENTER"},
      {"s13_esc_field_again",
       kPlain,
       kToOptions + Walk{{kOptions, {'3'}}},
       {kProxy, {KEY_ESC}},
       kStays,
       {},
       {0x04000073}},
      {"s13_f3_options", kPlain, kToOptions + Walk{{kOptions, {'3'}}}, {kProxy, {KEY_F3}}, 7},
      {"s13_f4_leaves", kPlain, kToOptions + Walk{{kOptions, {'3'}}}, {kProxy, {KEY_F4}}, kLeaves},
  };
  return rows;
}

// Combines the wizard fixture, which supplies the app, key answers, recorded codes and requests,
// with gtest's parameter interface for one Transition per test.
class WizardTransitions : public assist_test::WizardTest,
                          public testing::WithParamInterface<Transition> {};

// Builds the world, queues the walk, then queues the key under test. The callback resets recorded
// codes and notes the request count there, so every later check sees only what followed that key.
TEST_P(WizardTransitions, KeyLeadsToItsScreenWithItsRequests) {
  const Transition& t = GetParam();
  // The state must be built before Run, since the wizard reads it from its first request on.
  assist_test::Build(t.world, app.State());
  for (const Press& p : t.walk)
    Answer(p.on, p.keys);
  size_t mark = 0;
  Answer(t.press.on, t.press.keys, [&] {
    // Clearing here keeps checkpoints from the walk's screens out of `screens`. Otherwise front()
    // would name an earlier screen.
    ForgetCodes();
    // Requests before this index belong to the walk; both the `sent` search and the `notSent`
    // check start from it.
    mark = Requests().size();
  });
  // Makes Run return at the wizard's next wait for a key after the press, instead of blocking.
  StopWhenDone();
  // Run gives 1 when the wizard ends and kStopped when it was halted at a wait.
  const int result = Run();

  std::vector<int> screens;
  // Only checkpoints that map to a screen count; other codes recorded in the same period are
  // skipped.
  for (uint16_t code : Codes())
    if (ScreenOfCheckpoint(code) >= 0) screens.push_back(ScreenOfCheckpoint(code));
  const std::string shown = Screen();
  if (t.next == kLeaves) {
    EXPECT_EQ(result, 1) << "the wizard leaves\n" << shown;
  } else {
    // Asserted because every other outcome assumes the wizard is still running and waiting.
    ASSERT_EQ(result, kStopped) << "the wizard waits for a key after this one";
    if (t.next == kStays || t.next == 13) {
      // The streamed message is built only when the expectation fails, that is when `screens` is
      // non-empty, so front() is valid there.
      EXPECT_TRUE(screens.empty()) << "screen " << screens.front() << " started\n" << shown;
      if (t.next == 13) {
        EXPECT_NE(shown.find(kProxy), std::string::npos) << shown;
      }
    } else {
      // Must be an assertion: front() on the next line is only valid once `screens` is known to be
      // non-empty.
      ASSERT_FALSE(screens.empty()) << "no screen started\n" << shown;
      // Only the first screen started after the key is compared. A screen that starts later on its
      // own is not checked.
      EXPECT_EQ(screens.front(), t.next) << shown;
    }
  }
  // Applies to any outcome, including kLeaves and kStays, whenever the row names a text.
  if (t.shows != nullptr) {
    EXPECT_TRUE(Shown(t.shows)) << "\"" << t.shows << "\" not shown";
  }

  // The requests, each the first of its command after the previous one.
  size_t from = mark;
  // Matches the expected requests as an ordered subsequence: each takes the first request of its
  // command at or after the previous match, with others allowed between. In
  // s7_ctrl_e_environments, the first 0x09000010 after 0x09000012 must carry U32(1). The next two
  // after 0x0900000F must carry U32(1) and then U32(2).
  for (const Sent& s : t.sent) {
    SCOPED_TRACE(testing::Message() << std::hex << "request 0x" << s.command);
    // `found` starts at the list's size as the "none yet" value; the inner loop stops as soon as
    // it changes.
    size_t found = Requests().size();
    for (size_t i = from; i < Requests().size() && found == Requests().size(); ++i)
      if (CommandOf(Requests()[i]) == s.command) found = i;
    // Stops the rest of the search, since later matches would be searched from a position that was
    // never found.
    ASSERT_LT(found, Requests().size()) << "not sent";
    // A payload mismatch is reported but the search still moves past this request. The next
    // expected one is not matched against it again.
    EXPECT_EQ(Payload(Requests()[found]), s.payload);
    // Moving past the match lets a repeated command match successive requests instead of the same
    // one twice.
    from = found + 1;
  }
  for (uint32_t command : t.notSent)
    EXPECT_TRUE(RequestsOf(command, mark).empty()) << std::hex << "0x" << command << " was sent";
}

// Each test is named after its row, so a failure points straight at the screen and key that broke.
INSTANTIATE_TEST_SUITE_P(EveryScreenAndKey, WizardTransitions, testing::ValuesIn(Transitions()),
                         [](const testing::TestParamInfo<Transition>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
