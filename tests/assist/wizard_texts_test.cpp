// What the wizard shows: texts received from the coprocessor are data (a
// '#' stays a '#', control characters are blanks, each text stays in its
// column), and every failure text appears when its failure happens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelvar/assist/wizard_display.h"
#include "kelvar/platform/keys.h"
#include "tests/assist/wizard_fixture.h"
#include "tests/assist/wizard_world.h"

namespace {

using namespace kelvar;
using assist_test::Own;
using assist_test::WizardTest;
using assist_test::World;

constexpr char kWelcome[] = "F2 Read terms";
constexpr char kErrorText[] =
    "Tarel(R) Remote Assistance Wizard has encountered an error. Please try again.";

class ReceivedTexts : public WizardTest {
 protected:
  // The row of the shown page that holds `text`, or -1.
  int RowOf(const std::string& text) const {
    for (int row = 0; row < 25; ++row)
      if (Row(board.video.ShownPage(), row).find(text) != std::string::npos) return row;
    return -1;
  }
  int ColumnOf(int row, const std::string& text) const {
    return static_cast<int>(Row(board.video.ShownPage(), row).find(text));
  }
};

// A provider's name and phone number with colour mark-up in them are shown
// as they are, in the colours of the text around them; the fixed text after
// them keeps its colours too.
TEST_F(ReceivedTexts, MarkUpInAProviderIsShownLiterally) {
  assist_test::Build(World{}, app.State());
  Service().providers[0].name = "Evil#C00 HIDDEN#C0f Corp";
  Service().providers[0].phone = "#C4f555-0100";
  Answer(kWelcome, {KEY_F3});
  Answer("Please type the passcode provided", {KEY_F2});
  std::string screen;
  int nameRow = -1, phoneRow = -1, footerAttr = -1, hiddenAttr = -1, phoneAttr = -1;
  Answer("Please select a new service provider", {'1'});
  Answer("You are about to connect to", {KEY_F4}, [&] {
    screen = Screen();
    nameRow = RowOf("Evil#C00 HIDDEN#C0f Corp");
    phoneRow = RowOf("#C4f555-0100");
    if (nameRow >= 0)
      hiddenAttr = Attr(board.video.ShownPage(), nameRow, ColumnOf(nameRow, "HIDDEN"));
    if (phoneRow >= 0)
      phoneAttr = Attr(board.video.ShownPage(), phoneRow, ColumnOf(phoneRow, "555"));
    footerAttr = Attr(board.video.ShownPage(), 24, ColumnOf(24, "Press"));
  });
  EXPECT_EQ(Run(), 1);
  ASSERT_GE(nameRow, 0) << screen;
  ASSERT_GE(phoneRow, 0) << screen;
  EXPECT_EQ(hiddenAttr, 0x0F) << "the name in the text's own colours";
  EXPECT_EQ(phoneAttr, 0x0F);
  EXPECT_NE(footerAttr & 0xF0, 0x40) << "the footer is not turned red";
  // The directory listed it literally as well.
  EXPECT_TRUE(Shown("1) Evil#C00 HIDDEN#C0f Corp"));
}

// Environment names: a carriage return or line feed in one is a blank, so
// each name keeps its one row; a '#' is shown as it is.
TEST_F(ReceivedTexts, EnvironmentNamesStayOnTheirRows) {
  Service().environments = {{1, "Prod\r\nuction"}, {2, "Te#C00st"}, {3, "Lab"}};
  Answer(kWelcome, {KEY_F3});
  Answer("Please type the passcode provided", {KEY_F3});
  Answer("Choose an option by pressing its number.", {KEY_CTRL_E});
  std::string screen;
  int first = -1, second = -1, third = -1;
  Answer("Please choose the Environment below to change:", {KEY_F4}, [&] {
    screen = Screen();
    first = RowOf("1.   Prod  uction");
    second = RowOf("2.   Te#C00st");
    third = RowOf("3.   Lab");
  });
  EXPECT_EQ(Run(), 1);
  EXPECT_TRUE(Shown("The current Environment is: Prod  uction")) << screen;
  ASSERT_GE(first, 0) << screen;
  EXPECT_EQ(second, first + 1) << screen;
  EXPECT_EQ(third, first + 2) << screen;
}

// A directory name of 80 characters stays in its half of the row: the
// entry beside it is not overwritten, and the right-hand one ends before
// the last column.
TEST_F(ReceivedTexts, DirectoryNamesStayInTheirColumn) {
  assist_test::Build(World{}, app.State());
  Service().providers[0].name = std::string(80, 'L');
  Service().providers[1].name = std::string(79, 'R') + "Z";
  Answer(kWelcome, {KEY_F3});
  Answer("Please type the passcode provided", {KEY_F2});
  std::string row7;
  Answer("Please select a new service provider", {KEY_F4},
         [&] { row7 = Row(board.video.ShownPage(), 7); });
  EXPECT_EQ(Run(), 1);
  ASSERT_EQ(row7.size(), 79u) << row7;
  EXPECT_EQ(row7.substr(0, 7), "   1) L");
  EXPECT_EQ(row7.find_last_of('L'), 38u) << "the left name ends before column 39";
  EXPECT_EQ(row7.substr(39, 4), " 2) ");
  EXPECT_EQ(row7.substr(43), std::string(36, 'R')) << "cut before column 79";
  EXPECT_EQ(Row(board.video.ShownPage(), 8), "") << "nothing wrapped onto the next row";
}

// The user's providers on the technology screen: a '#' in a name is shown,
// and a long phone number stays in the left half.
TEST_F(ReceivedTexts, OwnProviderListShowsTextsAsData) {
  World w;
  w.own = Own::kImmediate;
  assist_test::Build(w, app.State());
  Service().providers[9].name = "North#C0cwind";
  Service().providers[9].phone = std::string(60, '5');
  std::string screen;
  Answer(kWelcome, {KEY_F3});
  Answer("Please call one of your service providers", {KEY_F4}, [&] { screen = Screen(); });
  EXPECT_EQ(Run(), 1);
  EXPECT_NE(screen.find("1. North#C0cwind"), std::string::npos) << screen;
  EXPECT_NE(screen.find("      " + std::string(33, '5') + "\n"), std::string::npos) << screen;
}

// Every failure text of the wizard, with where it leads.
struct FailureCase {
  const char* name;
  World world;
  std::vector<std::pair<const char*, std::vector<uint16_t>>> walk;
  uint32_t command;  // whose reply is replaced (0: none)
  uint32_t status;
  int32_t replyLength;  // -1: as the reply is
  const char* text;
  int result;  // 0: the error end; 1: the wizard went on and was left
};
void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class FailureTexts : public WizardTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTexts, AreShown) {
  const FailureCase& c = GetParam();
  assist_test::Build(c.world, app.State());
  if (c.command != 0) {
    sim::xcelon::StatusOverride& o = Override(c.command);
    o.status = c.status;
    o.replyLength = c.replyLength;
    o.times = 1;
  }
  for (const auto& [on, keys] : c.walk)
    Answer(on, keys);
  EXPECT_EQ(Run(), c.result);
  EXPECT_TRUE(Shown(c.text)) << "\"" << c.text << "\" was not shown";
  EXPECT_EQ(Shown(kErrorText), c.result == 0);
}

World Session(int screen) {
  World w;
  w.session = screen;
  return w;
}
World OwnDirect(int session = 0) {
  World w;
  w.own = Own::kDirect;
  w.session = session;
  return w;
}

INSTANTIATE_TEST_SUITE_P(
    Wizard, FailureTexts,
    testing::Values(
        FailureCase{"current_provider_internal_error",
                    Session(9),
                    {},
                    0x0900000A,
                    1,
                    -1,
                    "Internal Error occured when getting Current Service Provider info",
                    0},
        FailureCase{"connection_data_status_0",
                    World{},
                    {{kWelcome, {KEY_F3}}},
                    0x0900000D,
                    0,
                    4,
                    "ERROR when trying to access the user's data from FW: GetDataForConnV2",
                    0},
        FailureCase{"own_provider_session_refused",
                    OwnDirect(12),
                    {{"Tarel Sorvanity Service.", {KEY_ESC, 'Y'}},
                     {"Connect to a service provider", {'2'}}},
                    0x09000005,
                    16,
                    -1,
                    "ERROR when Starting a Session: ReactiveSessionStart",
                    0},
        FailureCase{"automatic_session_internal_error",
                    OwnDirect(),
                    {{kWelcome, {KEY_F3}}},
                    0x09000005,
                    1,
                    -1,
                    "ERROR when Starting a Session: ReactiveSessionStart",
                    0},
        FailureCase{"automatic_session_invalid_passcode",
                    OwnDirect(),
                    {{kWelcome, {KEY_F3}}},
                    0x09000005,
                    0x806,
                    -1,
                    "ERROR Invalid Passcode",
                    0},
        FailureCase{"service_type_mismatch",
                    World{},
                    {{kWelcome, {KEY_F3}},
                     {"Please type the passcode provided", {KEY_F2}},
                     {"Please select a new service provider", {'1'}},
                     {"You are about to connect to", {'D', '1', 'C', 'O', 'D', 'E', '\r'}},
                     {"You are about to connect to", {KEY_F4}}},
                    0x09000005,
                    0x818,
                    -1,
                    "Service Type doesn't match MSP ID.",
                    1},
        FailureCase{"network_not_ready",
                    World{},
                    {{kWelcome, {KEY_F4}}},
                    0x09000000,
                    2,
                    -1,
                    "Network Connection Not Ready. Please Wait...",
                    1},
        FailureCase{"network_down",
                    World{},
                    {{"to try connecting again", {KEY_F4}}},
                    0x09000000,
                    0x81D,
                    -1,
                    "Tarel(R) Sorvani Wizard cannot connect to the internet.",
                    1},
        FailureCase{"network_check_internal_error", World{}, {}, 0x09000000, 1, -1, kErrorText, 0},
        FailureCase{"passcode_of_another_kind",
                    World{},
                    {{kWelcome, {KEY_F3}},
                     {"Please type the passcode provided", {'D', '1', 'C', 'O', 'D', 'E', '\r'}},
                     {"Please type the passcode provided", {KEY_F4}}},
                    0x09000015,
                    0x806,
                    -1,
                    "Error: Invalid passcode type",
                    1},
        FailureCase{"removal_refused",
                    [] {
                      World w;
                      w.registered = true;
                      return w;
                    }(),
                    {{kWelcome, {KEY_F3}},
                     {"Please type the passcode provided", {KEY_F3}},
                     {"Choose an option by pressing its number.", {'2'}},
                     {"you will remove all", {'Y'}}},
                    0x09000009,
                    16,
                    -1,
                    kErrorText,
                    0}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

}  // namespace
