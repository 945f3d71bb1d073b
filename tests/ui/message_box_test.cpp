/*
 * Checks the popup message box in each style: which keys answer a question or acknowledge a
 * notice, what the box returns, how it draws its title and text, and that closing it restores the
 * screen beneath. MessageTest reads the panel's interior rows back as trimmed text for the
 * assertions. The failure-report tests set the active feature set, trigger a report once to read
 * its lines, and trigger it again with queued keys to check its answer. The FailureItemText tests
 * pin the item name that each failure class, index and service code maps to.
 */
#include "kelvar/ui/message_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelvar/ui/failure_report.h"
#include "kelvar/ui/popup.h"
#include "tests/ui/ui_fixture.h"

namespace {

using namespace kelvar;
using ui_test::UiTest;

// The message panel's interior lines (columns 9-70), blanks trimmed at both ends.
class MessageTest : public UiTest {
 protected:
  // Reads 62 cells from column 9. An all-blank row comes back empty: find_first_not_of returns
  // npos, so the first erase clears the string, and the second erase then starts at npos + 1,
  // which wraps to 0.
  std::string BoxLine(int row) const {
    std::string s = ShownText(row, 9, 62);
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
  // Keeps only the non-empty rows from 18 to 20, so a one-line message gives one entry and a blank
  // panel gives an empty list.
  std::vector<std::string> BoxLines() const {
    std::vector<std::string> lines;
    for (int row = 18; row <= 20; ++row)
      if (!BoxLine(row).empty()) lines.push_back(BoxLine(row));
    return lines;
  }
};

// The style bits, the queued keys, and the value MessageBox must return: 1 for yes or an
// acknowledgement, 0 for no.
struct AnswerCase {
  uint32_t style;
  std::vector<uint32_t> keys;  // the last one answers
  int32_t answer;
};

class WaitYesNoTest : public MessageTest, public ::testing::WithParamInterface<AnswerCase> {};

// An empty keyboard afterwards shows that the box ended only on the last key, and the screen must
// match what was there before the box opened.
TEST_P(WaitYesNoTest, OnlyItsKeysAnswer) {
  const AnswerCase& c = GetParam();
  ShowSampleMenuScreen();
  const sim::TextPage before = Shown();
  Keys(c.keys);
  EXPECT_EQ(MessageBox("Question? (Y/N)", c.style), c.answer);
  EXPECT_TRUE(board.keyboard.Empty());
  EXPECT_TRUE(ui_test::SameCells(Shown(), before)) << "closing must restore the screen";
}

// A question (style 0) passes over Enter, Esc and x and answers 1 on Y. An error notice ignores q
// and answers 0 on n.
INSTANTIATE_TEST_SUITE_P(
    Styles, WaitYesNoTest,
    ::testing::Values(
        // a question ignores Enter and Esc until Y or N
        AnswerCase{0, {KEY_ENTER, KEY_ESC, 'x', KEY_UPPER_Y}, 1},
        AnswerCase{0, {KEY_ESC, KEY_LOWER_Y}, 1}, AnswerCase{0, {KEY_ENTER, KEY_UPPER_N}, 0},
        AnswerCase{0, {KEY_LOWER_N}, 0}, AnswerCase{MB_ERROR, {KEY_ENTER, KEY_LOWER_N}, 0},
        AnswerCase{MB_CONFIRM_EXIT, {KEY_ESC, KEY_UPPER_Y}, 1},
        // notices: Enter and Esc acknowledge
        AnswerCase{kNoticeStyle, {KEY_ENTER}, 1}, AnswerCase{kErrorNoticeStyle, {KEY_ESC}, 1},
        AnswerCase{kErrorNoticeStyle, {'q', KEY_LOWER_N}, 0},
        // no-wait is only honoured without the error and confirm bits
        AnswerCase{MB_ERROR | MB_NO_WAIT, {KEY_UPPER_Y}, 1}));

// The style and text for one reference screen, which is looked up by name.
struct StyleScreen {
  const char* name;
  uint32_t style;
  const char* text;
};

class MessageScreenTest : public MessageTest, public ::testing::WithParamInterface<StyleScreen> {};

TEST_P(MessageScreenTest, ShowsTheStylesTitleAndText) {
  const StyleScreen& c = GetParam();
  ShowSampleMenuScreen();
  // The progress style returns 0 without waiting, so it is called directly; the other styles wait
  // for a key and are run through RunUntilWaiting.
  if (c.style == kProgressStyle) {
    EXPECT_EQ(MessageBox(c.text, c.style), 0);
  } else {
    RunUntilWaiting([&] { MessageBox(c.text, c.style); });
  }
  // The reference screen is named message_ followed by the case name, such as message_notice.
  ExpectScreen(std::string("message_") + c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, MessageScreenTest,
    ::testing::Values(
        StyleScreen{"question", kQuestionStyle, "Delete this certificate hash? (Y/N)"},
        StyleScreen{"error_question", kErrorQuestionStyle,
                    "Tarel(R) XC Error - Password update failed\n"
                    "Do you want to change this setting? (Y/N)"},
        StyleScreen{"confirm_exit", kConfirmExitStyle, "ignored"},
        StyleScreen{"notice", kNoticeStyle,
                    "Cannot add another customized hash.\nPlease delete a hash before adding."},
        StyleScreen{"error_notice", kErrorNoticeStyle, "Invalid IP Address Entered - Try Again"},
        StyleScreen{"progress", kProgressStyle, "#C1bLoading Tarel(R) KTR Settings..."}),
    [](const ::testing::TestParamInfo<StyleScreen>& info) { return std::string(info.param.name); });

// The text passed in is not shown; the confirm-exit style prints its own question and a [CONFIRM
// EXIT] title on row 17.
TEST_F(MessageTest, ConfirmExitShowsItsOwnQuestion) {
  RunUntilWaiting([] { MessageBox("ignored", kConfirmExitStyle); });
  EXPECT_EQ(BoxLines(), std::vector<std::string>{"Are you sure you want to exit?(Y/N):"});
  EXPECT_NE(ShownRow(17).find("[CONFIRM EXIT]"), std::string::npos);
}

// The progress box stays on screen after MessageBox returns 0 and goes away only when ClosePopup
// restores the saved screen. Its #C1b code colours the text 0x1B.
TEST_F(MessageTest, ProgressMessageStaysUntilClosed) {
  ShowSampleMenuScreen();
  const sim::TextPage before = Shown();
  EXPECT_EQ(MessageBox("#C1bSaving...", kProgressStyle), 0);
  EXPECT_EQ(BoxLines(), std::vector<std::string>{"Saving..."});
  EXPECT_EQ(ShownAttr(19, 36), 0x1B);
  ClosePopup();
  EXPECT_TRUE(ui_test::SameCells(Shown(), before));
}

// ShowTextBox takes the box's position and size, a placement flag and an optional title. In a
// waiting style it returns 1 on Enter and restores the screen, while MB_NO_WAIT returns 0 and
// leaves the box drawn.
TEST_F(MessageTest, TextBoxWaitsAndCloses) {
  ShowSampleMenuScreen();
  const sim::TextPage before = Shown();
  Keys({KEY_ENTER});
  EXPECT_EQ(ShowTextBox("\nHash Name: Sample \nDefault: [*] \n", kNoticeStyle, 10, 9, 65, 8,
                        PF_LEFT, "#C1f[Hash]"),
            1);
  EXPECT_TRUE(ui_test::SameCells(Shown(), before));
  // The title may be null, and the box stays on screen because nothing waits for a key.
  EXPECT_EQ(ShowTextBox("Summary", MB_NO_WAIT, 10, 9, 65, 8, PF_LEFT, nullptr), 0);
  EXPECT_EQ(ShownText(9, 10, 8), "Summary\xCD");  // text on the top row, over the frame
}

// One report case: which function to call, the failure code, the feature set active at the time,
// the answering keys, and the expected return value and panel lines.
struct ReportCase {
  const char* name;
  bool update;  // ReportUpdateFailure, else ReportMessageFailure
  FailureCode code;
  FeatureSet featureSet;
  std::vector<uint32_t> keys;
  uint32_t returned;
  std::vector<std::string> lines;
};

class FailureReportTest : public MessageTest, public ::testing::WithParamInterface<ReportCase> {};

// The report is shown twice. The first call has no key queued, so its lines and the [ERROR] title
// on row 17 can be read; the second call gets the keys, and its last key must end it.
TEST_P(FailureReportTest, ShowsTheStandardMessage) {
  const ReportCase& c = GetParam();
  // The global feature set changes the title text, so it is set before either call.
  gActiveFeatureSet = c.featureSet;
  auto report = [&] {
    return c.update ? ReportUpdateFailure(c.code) : ReportMessageFailure(c.code);
  };
  RunUntilWaiting(report);
  EXPECT_EQ(BoxLines(), c.lines);
  EXPECT_NE(ShownRow(17).find("[ERROR]"), std::string::npos);
  Keys(c.keys);
  EXPECT_EQ(report(), c.returned);
  EXPECT_TRUE(board.keyboard.Empty());
}

// The second line of every update report that asks whether to change the setting.
const std::string kQ = "Do you want to change this setting? (Y/N)";

// Update reports that ask the question return 1 on Y and 0 on N. General and mailbox failures show
// one line and return 0, and so does an unknown class 5, whose panel is empty even when Y is
// pressed. Message reports return 0 even for y. An item past the table, or XC item 0, leaves the
// name empty, hence the two spaces. With some feature sets the title takes a line of its own, and
// item 21 is titled with another feature set's name.
INSTANTIATE_TEST_SUITE_P(
    Reports, FailureReportTest,
    ::testing::Values(ReportCase{"UpdateXc",
                                 true,
                                 MakeFailure(FAILURE_XC, 1),
                                 FeatureSet::KTR,
                                 {KEY_ENTER, KEY_UPPER_Y},
                                 1,
                                 {"Tarel(R) XC Error - Password update failed", kQ}},
                      ReportCase{"UpdateFeatureKtr",
                                 true,
                                 MakeFailure(FAILURE_FEATURE, 17),
                                 FeatureSet::KTR,
                                 {KEY_LOWER_N},
                                 0,
                                 {"Tarel(R) KTR Error - Delete Cert. Hash update failed", kQ}},
                      ReportCase{"UpdateFeatureLumora",
                                 true,
                                 0x20028,
                                 FeatureSet::Lumora,
                                 {KEY_LOWER_Y},
                                 1,
                                 {"Tarel(R) Lumora Error -", "VLAN update failed", kQ}},
                      ReportCase{"UpdateFeatureDravik",
                                 true,
                                 0x20033,  // IPv6 write status 2505
                                 FeatureSet::Dravik,
                                 {KEY_UPPER_N},
                                 0,
                                 {"Tarel(R) Dravik Upgrade Error -",
                                  "IPV6 DNS Address update failed", kQ}},
                      ReportCase{"UpdateFeatureSorvaniNamesKtr",
                                 true,
                                 MakeFailure(FAILURE_FEATURE, 21),
                                 FeatureSet::Sorvani,
                                 {KEY_UPPER_Y},
                                 1,
                                 {"Tarel(R) KTR Error - Domian Name update failed", kQ}},
                      ReportCase{"UpdateItemBeyondTheTable",
                                 true,
                                 MakeFailure(FAILURE_FEATURE, 53),
                                 FeatureSet::KTR,
                                 {KEY_UPPER_Y},
                                 1,
                                 {"Tarel(R) KTR Error -  update failed", kQ}},
                      ReportCase{"UpdateGeneral",
                                 true,
                                 MakeFailure(FAILURE_GENERAL, 2),
                                 FeatureSet::KTR,
                                 {KEY_ENTER},
                                 0,
                                 {"Firmware connection failure"}},
                      ReportCase{"UpdateMailbox",
                                 true,
                                 MakeFailure(FAILURE_MAILBOX, 9),
                                 FeatureSet::KTR,
                                 {KEY_ESC},
                                 0,
                                 {"Tarel(R) XCI failure"}},
                      ReportCase{"UpdateUnknownClassIsEmpty",
                                 true,
                                 MakeFailure(5, 1),
                                 FeatureSet::KTR,
                                 {KEY_UPPER_Y},
                                 0,
                                 {}},
                      ReportCase{"MessageXc",
                                 false,
                                 MakeFailure(FAILURE_XC, 3),
                                 FeatureSet::Lumora,
                                 {KEY_ENTER},
                                 0,
                                 {"Tarel(R) XC Error - XC Platform State message failed:"}},
                      ReportCase{"MessageFeatureLumora",
                                 false,
                                 MakeFailure(FAILURE_FEATURE, 1),
                                 FeatureSet::Lumora,
                                 {KEY_ENTER},
                                 0,
                                 {"Tarel(R) Lumora Error", "Idle Timeout message failed:"}},
                      ReportCase{"MessageFeatureDravik",
                                 false,
                                 MakeFailure(FAILURE_FEATURE, 1),
                                 FeatureSet::Dravik,
                                 {KEY_ESC},
                                 0,
                                 {"Tarel(R) Dravik Upgrade Error", "Idle Timeout message failed:"}},
                      ReportCase{"MessageFeatureKtr",
                                 false,
                                 MakeFailure(FAILURE_FEATURE, 3),
                                 FeatureSet::KTR,
                                 {KEY_LOWER_Y},
                                 0,
                                 {"Tarel(R) KTR Error - TCP/IP Settings message failed:"}},
                      ReportCase{"MessageGeneral",
                                 false,
                                 MakeFailure(FAILURE_GENERAL, 1),
                                 FeatureSet::KTR,
                                 {KEY_ENTER},
                                 0,
                                 {"Change Rejected"}},
                      ReportCase{"MessageMailbox",
                                 false,
                                 MakeFailure(FAILURE_MAILBOX, 0),
                                 FeatureSet::Dravik,
                                 {KEY_ENTER},
                                 0,
                                 {"Tarel(R) XCI failure"}},
                      ReportCase{"MessageXcIndexZero",
                                 false,
                                 MakeFailure(FAILURE_XC, 0),
                                 FeatureSet::KTR,
                                 {KEY_ENTER},
                                 0,
                                 {"Tarel(R) XC Error -  message failed:"}}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.name); });

// The report is formatted, so its first line ends in a carriage return that
// counts in the centring: 51 characters and the return in 64 columns.
TEST_F(MessageTest, FormattedReportLinesAreCentredWithTheirCarriageReturn) {
  // The 51-character first line starts at column 14, and the 41-character question, which has no
  // carriage return, starts at column 20.
  RunUntilWaiting([] { ReportUpdateFailure(MakeFailure(FAILURE_XC, 3)); });
  EXPECT_EQ(ShownText(18, 14, 51), "Tarel(R) XC Error - XC Platform State update failed");
  EXPECT_EQ(ShownText(19, 20, 41), kQ);
}

// Each class has its own table. An index past its end, or item 0 of the feature table, gives an
// empty string, and every feature-class name up to item 53 fits in 29 characters.
TEST(FailureItemText, EveryClassHasItsTable) {
  EXPECT_STREQ(FailureItemText(MakeFailure(FAILURE_GENERAL, 3)), "Firmware disconnect failure");
  EXPECT_STREQ(FailureItemText(MakeFailure(FAILURE_GENERAL, 4)), "");
  EXPECT_STREQ(FailureItemText(MakeFailure(FAILURE_XC, 6)), "Power Policy");
  EXPECT_STREQ(FailureItemText(MakeFailure(FAILURE_XC, 7)), "");
  EXPECT_STREQ(FailureItemText(MakeFailure(FAILURE_FEATURE, 0)), "");
  EXPECT_STREQ(FailureItemText(MakeFailure(FAILURE_FEATURE, 45)), "TCP/IP Settings");
  EXPECT_STREQ(FailureItemText(0x30000), "Tarel(R) XCI failure");
  EXPECT_STREQ(FailureItemText(0x40001), "");
  // Item 53 lies past the end of the feature table, as UpdateItemBeyondTheTable shows, so the loop
  // also covers the empty result.
  for (uint32_t i = 0; i <= 53; ++i)
    EXPECT_LE(std::string(FailureItemText(MakeFailure(FAILURE_FEATURE, i))).size(), 29u);
}

// The codes the settings services return name the setting whose command
// failed; from 0x2002E on they stand one place above the item of that name.
TEST(FailureItemText, EachServiceCodeNamesItsSetting) {
  const struct {
    FailureCode code;
    const char* item;
  } cases[] = {
      {0x20013, "TCP/IP Settings"},       // the TCP/IP read
      {0x2002C, "Feature Unavailable"},   // last code below the shift
      {0x2002D, "TCP/IP Settings"},       // the item the shift starts from
      {0x2002E, "TCP/IP Settings"},       // an untranslated TCP/IP write
      {0x2002F, "Get Redirection Mode"},  // the legacy redirection read
      {0x20030, "IPV6 Interface ID"},     // IPv6 write status 2502
      {0x20031, "IPV6 Static Address"},   // 2503
      {0x20032, "IPV6 Router Address"},   // 2504
      {0x20033, "IPV6 DNS Address"},      // 2505
      {0x20034, "KVM State"},             // the KVM state read
      {0x20035, ""},
  };
  // Streaming std::hex prints the failing code in hexadecimal in the assertion message.
  for (const auto& c : cases)
    EXPECT_STREQ(FailureItemText(c.code), c.item) << std::hex << c.code;
}

}  // namespace
