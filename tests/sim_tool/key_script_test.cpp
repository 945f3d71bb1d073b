/*
 * Checks how key scripts parse, how key names and typed characters map to BIOS key words, and how
 * a script drives a simulated board. Parsing either yields numbered steps or throws a ScriptError
 * that names the file, the line and the fault. At run time a FakeFirmware prints text and reads
 * keys through the board. The attached script releases each key only after its expect text shows
 * on the visible page and a reaction time has passed on the virtual clock. Timeouts, ended scripts
 * and leftover steps raise errors, and Detach followed by Attach to a new board carries the
 * remaining steps across a platform reset.
 */
#include "tools/kelvar-sim/key_script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "sim/board/errors.h"
#include "tests/sim_tool/fake_firmware.h"

namespace tool {
namespace {

using testing::FakeFirmware;
using ::testing::HasSubstr;

// --- Parsing -----------------------------------------------------------------

struct BadScript {
  // The whole script text given to Parse.
  const char* text;
  // The exact what() text the ScriptError must carry.
  const char* message;
};

class ScriptErrorTest : public ::testing::TestWithParam<BadScript> {};

// The test fails only if Parse returns, or if it throws a ScriptError whose message differs from
// the expected one.
TEST_P(ScriptErrorTest, NamesFileLineAndFault) {
  try {
    KeyScript::Parse(GetParam().text, "boot.keys");
    FAIL() << "no error for: " << GetParam().text;
  } catch (const ScriptError& e) {
    EXPECT_EQ(e.what(), std::string(GetParam().message));
  }
}

INSTANTIATE_TEST_SUITE_P(
    BadLines, ScriptErrorTest,
    ::testing::Values(
        BadScript{"expect \"a\"\n\npress ENTER\n",
                  "boot.keys:3: unknown command 'press' (expect, key, type, wait or reset)"},
        BadScript{"reset now\n", "boot.keys:1: unexpected 'now' after reset"},
        BadScript{"# comment\n   \n\r\n\t# indented comment\nkey CTRL-Q\n",
                  "boot.keys:5: unknown key name 'CTRL-Q'"},
        BadScript{"key\n",
                  "boot.keys:1: key needs a key name (ESC, ENTER, CTRL-P, F1, a, 7, 0x1C0D, ...)"},
        BadScript{"key ESC ENTER\n", "boot.keys:1: unexpected 'ENTER' after the key name"},
        BadScript{"key 0x12345\n", "boot.keys:1: unknown key name '0x12345'"},
        BadScript{"key 0xZZ\n", "boot.keys:1: unknown key name '0xZZ'"},
        BadScript{"key F13\n", "boot.keys:1: unknown key name 'F13'"},
        BadScript{"expect Setup\n", "boot.keys:1: expect needs a text in double quotes"},
        BadScript{"type\n", "boot.keys:1: type needs a text in double quotes"},
        BadScript{"expect \"Setup\n", "boot.keys:1: the quoted text has no closing '\"'"},
        BadScript{"expect \"Setup\\\"\n", "boot.keys:1: the quoted text has no closing '\"'"},
        BadScript{"expect \"a\\tb\"\n",
                  "boot.keys:1: unknown escape '\\t' in the quoted text (use \\\", \\\\ or \\n)"},
        BadScript{"expect \"a\" now\n", "boot.keys:1: unexpected 'now' after the quoted text"},
        BadScript{"expect \"\"\n", "boot.keys:1: expect needs a text that is not empty"},
        BadScript{"type \"caf\xC3\xA9\"\n",
                  "boot.keys:1: no key of a US keyboard types the character 0xC3"},
        BadScript{"wait\n", "boot.keys:1: wait needs a number of milliseconds"},
        BadScript{"wait 1.5\n", "boot.keys:1: bad number of milliseconds '1.5'"},
        BadScript{"wait -3\n", "boot.keys:1: bad number of milliseconds '-3'"},
        BadScript{"wait 99999999999\n",
                  "boot.keys:1: wait of 99999999999 ms is too long (at most 86400000)"},
        BadScript{"wait 10 ms\n",
                  "boot.keys:1: unexpected 'ms' after the number of milliseconds"}));

// Comments and blank lines make no steps, and CRLF endings are accepted. The last line is still
// parsed without a trailing newline.
TEST(KeyScriptParse, ReadsEveryCommandWithEscapesAndLineNumbers) {
  const KeyScript script = KeyScript::Parse(
      "# boot to setup\r\n"
      "expect \"say \\\"hi\\\" \\\\ now\"\r\n"
      "\n"
      "  key CTRL-P\n"
      "type \"aA1+\"\n"
      "wait 250\n"
      "expect \"one\\ntwo\"",
      "s");
  const auto& steps = script.Steps();
  // Seven lines yield five steps: expect, key, type, wait and expect.
  ASSERT_EQ(steps.size(), 5u);
  EXPECT_EQ(steps[0].kind, KeyScript::Step::kExpect);
  EXPECT_EQ(steps[0].text, "say \"hi\" \\ now");
  EXPECT_EQ(steps[0].line, 2);
  EXPECT_EQ(steps[1].keys, std::vector<uint16_t>{0x1910});
  EXPECT_EQ(steps[1].line, 4);
  // Each typed character becomes one key word whose high byte is the scan code and low byte the
  // character. 'A' keeps the scan code 0x1E of 'a', and '+' here differs from the key named PLUS.
  EXPECT_EQ(steps[2].keys, (std::vector<uint16_t>{0x1E61, 0x1E41, 0x0231, 0x0D2B}));
  EXPECT_EQ(steps[3].kind, KeyScript::Step::kWait);
  EXPECT_EQ(steps[3].ms, 250u);
  EXPECT_EQ(steps[4].text, "one\ntwo");
  EXPECT_EQ(steps[4].line, 7);
}

// The error names the path before the fault, as parse errors name the file.
TEST(KeyScriptParse, LoadNamesAnUnreadableFile) {
  try {
    KeyScript::Load("/nonexistent/boot.keys");
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_THAT(e.what(), HasSubstr("/nonexistent/boot.keys: cannot read the key script"));
  }
}

TEST(KeyScriptParse, LoadReadsAFile) {
  const std::string path = ::testing::TempDir() + "load_test.keys";
  std::ofstream(path) << "key ESC\nkey nope\n";
  try {
    KeyScript::Load(path);
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_EQ(e.what(), path + ":2: unknown key name 'nope'");
  }
  std::remove(path.c_str());
}

// --- Key names ---------------------------------------------------------------

struct NamedKey {
  const char* name;
  uint16_t word;
};

class KeyNameTest : public ::testing::TestWithParam<NamedKey> {};

// KeyByName gives the word the firmware reads back from INT 16h, or nullopt for an unknown name.
TEST_P(KeyNameTest, GivesTheKeyWordTheFirmwareCompares) {
  EXPECT_EQ(KeyByName(GetParam().name), std::optional<uint16_t>(GetParam().word))
      << GetParam().name;
}

// Named keys match case-insensitively (esc, Ctrl-P), single characters keep their case ('a' versus
// 'A'), and hex words take lower-case digits and fewer than four digits ("0x7" gives 0x0007).
INSTANTIATE_TEST_SUITE_P(
    Names, KeyNameTest,
    ::testing::Values(NamedKey{"ESC", 0x011B}, NamedKey{"ENTER", 0x1C0D}, NamedKey{"UP", 0x4800},
                      NamedKey{"DOWN", 0x5000}, NamedKey{"LEFT", 0x4B00}, NamedKey{"RIGHT", 0x4D00},
                      NamedKey{"BACKSPACE", 0x0E08}, NamedKey{"TAB", 0x0F09},
                      NamedKey{"SHIFT-TAB", 0x0F00}, NamedKey{"INSERT", 0x5200},
                      NamedKey{"DELETE", 0x5300}, NamedKey{"HOME", 0x4700}, NamedKey{"END", 0x4F00},
                      NamedKey{"PGUP", 0x4900}, NamedKey{"PGDN", 0x5100}, NamedKey{"F1", 0x3B00},
                      NamedKey{"F2", 0x3C00}, NamedKey{"F10", 0x4400}, NamedKey{"F11", 0x8500},
                      NamedKey{"F12", 0x8600}, NamedKey{"CTRL-P", 0x1910},
                      NamedKey{"CTRL-ALT-F1", 0x6800}, NamedKey{"CTRL-E", 0x1205},
                      NamedKey{"PLUS", 0x4E2B}, NamedKey{"+", 0x0D2B}, NamedKey{"SPACE", 0x3920},
                      NamedKey{"esc", 0x011B}, NamedKey{"Ctrl-P", 0x1910}, NamedKey{"a", 0x1E61},
                      NamedKey{"A", 0x1E41}, NamedKey{"y", 0x1579}, NamedKey{"Y", 0x1559},
                      NamedKey{"n", 0x316E}, NamedKey{"N", 0x314E}, NamedKey{"1", 0x0231},
                      NamedKey{"2", 0x0332}, NamedKey{"0", 0x0B30}, NamedKey{"0x1c0d", 0x1C0D},
                      NamedKey{"0x7", 0x0007}));

// Empty, blank and bare "0x" names are refused, and so are hex values over four digits and names
// with extra letters.
TEST(KeyNames, RejectsWhatNoKeyIs) {
  for (const char* name : {"", " ", "CTRL-Q", "F0", "0x", "0x12345", "ENTERX", "\x7F"})
    EXPECT_EQ(KeyByName(name), std::nullopt) << "'" << name << "'";
}

// KeyForChar maps '\n' to the ENTER word, and a byte outside ASCII such as 0x80 has no key.
TEST(KeyNames, TypedCharactersUseUsScanCodes) {
  const std::pair<char, uint16_t> cases[] = {{'z', 0x2C7A}, {'Z', 0x2C5A}, {'.', 0x342E},
                                             {'!', 0x0221}, {' ', 0x3920}, {'\n', 0x1C0D},
                                             {'~', 0x297E}, {'_', 0x0C5F}};
  for (auto [c, word] : cases)
    EXPECT_EQ(KeyForChar(c), std::optional<uint16_t>(word)) << c;
  EXPECT_EQ(KeyForChar('\x80'), std::nullopt);
}

// --- Running a script against the board ------------------------------------------

class KeyScriptRun : public ::testing::Test {
 protected:
  // Uses "t.keys" as the file name that every run-time error quotes.
  void Start(const std::string& text) {
    script_ = KeyScript::Parse(text, "t.keys");
    script_.Attach(board_);
  }
  sim::Nanos Now() const { return board_.clock.Now(); }
  // Turns a thrown sim::RunError into its message and a normal return into "(no error)"; other
  // exceptions pass through.
  std::string RunErrorOf(const std::function<void()>& run) {
    try {
      run();
    } catch (const sim::RunError& e) {
      return e.what();
    }
    return "(no error)";
  }

  sim::Board board_;
  // Holds a reference to board_, so it must be declared after it.
  FakeFirmware fw_{board_};
  KeyScript script_;  // after the board: goes first
};

// The key must come between kReactionTime and 2 ms after it, measured from when the prompt was
// printed.
TEST_F(KeyScriptRun, KeyFollowsTheExpectedTextAfterTheReactionTime) {
  Start("expect \"Press 1\"\nkey 1\n");
  fw_.DelayMs(500);
  fw_.Print("Press 1 to enter setup");
  const sim::Nanos shown = Now();
  uint16_t key = 0;
  // Each empty poll moves the virtual clock 1 ms, which bounds how late the key can be seen.
  while ((key = fw_.PollKey()) == 0)
    fw_.DelayMs(1);
  EXPECT_EQ(key, 0x0231);
  EXPECT_GE(Now() - shown, KeyScript::kReactionTime);
  EXPECT_LE(Now() - shown, KeyScript::kReactionTime + 2 * sim::kMilli);
  EXPECT_TRUE(script_.Finished());
}

// Through 1000 ms of polling with no matching text, no key is queued.
TEST_F(KeyScriptRun, NoKeyBeforeTheTextAppears) {
  Start("expect \"Ready\"\nkey ESC\n");
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(fw_.PollKey(), 0) << "at " << i << " ms";
    fw_.DelayMs(1);
  }
  fw_.Print("Ready");
  EXPECT_EQ(fw_.ReadKey(), 0x011B);
}

// Flush spends no virtual time, so it returns before the reaction time has passed and leaves the
// answer for ReadKey.
TEST_F(KeyScriptRun, FlushRightAfterThePromptKeepsTheAnswer) {
  Start("expect \"Press <CTRL-P>\"\nkey CTRL-P\n");
  fw_.Print("Press <CTRL-P> to enter Setup");
  fw_.Flush();
  EXPECT_EQ(fw_.ReadKey(), 0x1910);
}

// A \n in the expect text matches a row break on screen, wherever the text starts.
TEST_F(KeyScriptRun, ExpectMatchesAcrossRows) {
  Start("expect \"first line\\nsecond\"\nkey ENTER\n");
  fw_.MoveTo(3, 0);
  fw_.Print("first line\nsecond line");
  EXPECT_EQ(fw_.ReadKey(), 0x1C0D);
}

// AX 0x0501 selects display page 1 while Print writes to page 0, so the text never shows and the
// blocking read times out.
TEST_F(KeyScriptRun, ExpectLooksAtTheShownPageOnly) {
  Start("expect \"hidden\"\nkey ENTER\n");
  kelvar::port::BiosRegs r{};
  r.eax = 0x0501;  // show page 1; the text goes to page 0
  board_.Interrupt(0x10, r);
  fw_.Print("hidden");
  EXPECT_EQ(RunErrorOf([&] { fw_.ReadKey(); }),
            "t.keys:1: expected text \"hidden\" did not appear within 60 s of virtual time");
}

// The second key is released once at least 250 ms of virtual time has passed, and no later than
// 251 ms.
TEST_F(KeyScriptRun, WaitLetsVirtualTimePass) {
  Start("key a\nwait 250\nkey b\n");
  EXPECT_EQ(fw_.ReadKey(), 0x1E61);
  EXPECT_EQ(fw_.ReadKey(), 0x3062);
  EXPECT_GE(Now(), 250 * sim::kMilli);
  EXPECT_LE(Now(), 251 * sim::kMilli);
}

// All eight characters of the type step are queued together, not one per reaction time.
TEST_F(KeyScriptRun, TypeQueuesEveryKeyAtOnce) {
  Start("type \"10.0.0.1\"\n");
  EXPECT_EQ(board_.keyboard.Size(), 8u);
  EXPECT_EQ(fw_.ReadKey(), 0x0231);
  EXPECT_EQ(fw_.ReadKey(), 0x0B30);
  EXPECT_EQ(fw_.ReadKey(), 0x342E);
}

TEST_F(KeyScriptRun, ExpectTimesOutWhileTheFirmwareBlocks) {
  Start("key ENTER\n\nexpect \"never \\\"shown\\\"\"\nkey ESC\n");
  EXPECT_EQ(fw_.ReadKey(), 0x1C0D);
  EXPECT_EQ(
      RunErrorOf([&] { fw_.ReadKey(); }),
      "t.keys:3: expected text \"never \\\"shown\\\"\" did not appear within 60 s of virtual time");
  EXPECT_GE(Now(), 60 * sim::kSecond);
  EXPECT_LE(Now(), 61 * sim::kSecond);
}

// SetExpectTimeout is called before Attach. The message prints 2500 ms as "2.5 s", and the 10 ms
// poll step allows up to 2520 ms.
TEST_F(KeyScriptRun, ExpectTimesOutWhileTheFirmwarePolls) {
  script_ = KeyScript::Parse("expect \"Done\"\nkey ENTER\n", "t.keys");
  script_.SetExpectTimeout(2500 * sim::kMilli);
  script_.Attach(board_);
  EXPECT_EQ(RunErrorOf([&] {
              for (;;) {
                fw_.PollKey();
                fw_.DelayMs(10);
              }
            }),
            "t.keys:1: expected text \"Done\" did not appear within 2.5 s of virtual time");
  EXPECT_GE(Now(), 2500 * sim::kMilli);
  EXPECT_LE(Now(), 2520 * sim::kMilli);
}

// The text shows at 900 ms, inside the 1 s timeout, so the later 5000 ms delay raises nothing.
TEST_F(KeyScriptRun, TextThatComesInTimeCancelsTheTimeout) {
  script_ = KeyScript::Parse("expect \"Done\"\n", "t.keys");
  script_.SetExpectTimeout(1 * sim::kSecond);
  script_.Attach(board_);
  fw_.DelayMs(900);
  fw_.Print("Done");
  EXPECT_EQ(RunErrorOf([&] { fw_.DelayMs(5000); }), "(no error)");
  EXPECT_NO_THROW(script_.CheckFinished());
}

TEST_F(KeyScriptRun, BlockingReadAfterTheScriptEndedFails) {
  Start("key ENTER\n# the end\n");
  EXPECT_EQ(fw_.ReadKey(), 0x1C0D);
  EXPECT_EQ(RunErrorOf([&] { fw_.ReadKey(); }),
            "the firmware waits for a key but the key script has ended (after t.keys:1); the "
            "screen is blank");
}

// A script with no steps is named as such instead of pointing after a line.
TEST_F(KeyScriptRun, EmptyScriptFailsOnTheFirstBlockingRead) {
  Start("# nothing\n");
  EXPECT_EQ(RunErrorOf([&] { fw_.ReadKey(); }),
            "the firmware waits for a key but the key script has ended (t.keys has no steps); "
            "the screen is blank");
}

// The message quotes the last three rows that hold text, so "first" is dropped. The row of only
// frame glyphs and the empty row are skipped; the ║ borders and the run of blanks inside the last
// row read as single blanks that end up trimmed; and quotes inside the text are escaped.
TEST_F(KeyScriptRun, NoScriptSaysWhatTheWaitingFirmwareShows) {
  // The last three rows with text, frame glyphs and blank runs read as one blank.
  script_ = KeyScript::NoKeys();
  script_.Attach(board_);
  fw_.Print("first\n\xC9\xCD\xCD\xBB\nsecond row\nthird \"q\"\n\n\xBA  Enter    Password: \xBA");
  EXPECT_EQ(RunErrorOf([&] { fw_.ReadKey(); }),
            "the firmware waits for a key but no key script was given (--batch, or no terminal), "
            "so no key comes; the screen shows \"second row / third \\\"q\\\" / Enter "
            "Password:\"");
}

// The script ends on a matched expect, so the 2650 ms of key-less polling stays under the
// endless-polling limit and raises nothing.
TEST_F(KeyScriptRun, HotKeyWindowWithAnEndedScriptRunsOut) {
  Start("expect \"Press\"\n");
  fw_.Print("Press <CTRL-P> to enter Setup");
  EXPECT_EQ(RunErrorOf([&] {
              for (int i = 0; i < 2650; ++i) {
                ASSERT_EQ(fw_.PollKey(), 0);
                fw_.DelayMs(1);
              }
            }),
            "(no error)");
  EXPECT_NO_THROW(script_.CheckFinished());
}

// After the last key is used, polling fails only after 60 to 61 s of virtual time.
TEST_F(KeyScriptRun, EndlessPollingAfterTheScriptEndedFails) {
  Start("key ESC\n");
  EXPECT_EQ(fw_.ReadKey(), 0x011B);
  EXPECT_EQ(RunErrorOf([&] {
              for (;;) {
                fw_.PollKey();
                fw_.DelayMs(1);
              }
            }),
            "the firmware keeps polling for a key but the key script has ended (after t.keys:1); "
            "the screen is blank");
  EXPECT_GE(Now(), 60 * sim::kSecond);
  EXPECT_LE(Now(), 61 * sim::kSecond);
}

// --- Across a platform reset ---------------------------------------------------

TEST_F(KeyScriptRun, StepsAfterAResetActOnTheNextBoot) {
  // The first boot shows the prompt the second will show again: the expect
  // after the reset must wait for the second boot's screen, and its key must
  // reach the second boot's keyboard.
  Start("expect \"Press <CTRL-P>\"\nkey ESC\nreset\nexpect \"Press <CTRL-P>\"\nkey CTRL-P\n");
  // The first boot shows the prompt and gets ESC. The steps after the reset must not act on this
  // boot.
  fw_.Print("Press <CTRL-P> to enter Setup");
  EXPECT_EQ(fw_.ReadKey(), 0x011B);
  for (int i = 0; i < 500; ++i) {
    ASSERT_EQ(fw_.PollKey(), 0) << "a key of the next boot came on this one, at " << i << " ms";
    fw_.DelayMs(1);
  }
  // Detach ends this boot; attaching to a new board counts as the reset.
  script_.Detach();

  sim::Board next;
  FakeFirmware fw2(next);
  script_.Attach(next);
  // The expect and the key after the reset are still pending.
  EXPECT_FALSE(script_.Finished());
  fw2.DelayMs(300);
  // The text printed on the first board does not satisfy the expect; only the new board's screen
  // counts.
  EXPECT_EQ(fw2.PollKey(), 0) << "the expect matched before the screen showed the text";
  fw2.Print("Press <CTRL-P> to enter Setup");
  EXPECT_EQ(fw2.ReadKey(), 0x1910);
  EXPECT_TRUE(script_.Finished());
  EXPECT_NO_THROW(script_.CheckFinished());
  script_.Detach();
}

// Detach cuts a running 5000 ms wait short, so the next boot gets b at virtual time 0.
TEST_F(KeyScriptRun, AWaitUnderWayEndsWithTheBoot) {
  Start("key a\nwait 5000\nkey b\n");
  EXPECT_EQ(fw_.ReadKey(), 0x1E61);
  fw_.DelayMs(100);
  script_.Detach();
  sim::Board next;
  FakeFirmware fw2(next);
  script_.Attach(next);
  EXPECT_EQ(fw2.ReadKey(), 0x3062);
  EXPECT_EQ(next.clock.Now(), 0u) << "the wait went on into the next boot";
  script_.Detach();
}

TEST_F(KeyScriptRun, AResetThatNeverComesTimesOut) {
  Start("reset\nkey ENTER\n");
  EXPECT_EQ(RunErrorOf([&] { fw_.ReadKey(); }),
            "t.keys:1: the platform did not reset within 60 s of virtual time");
  EXPECT_GE(Now(), 60 * sim::kSecond);
  EXPECT_LE(Now(), 61 * sim::kSecond);
}

// CheckFinished fails when a reset step never ran because no further boot was attached.
TEST_F(KeyScriptRun, CheckFinishedReportsAResetLeftOver) {
  Start("key ENTER\nreset\n");
  EXPECT_EQ(fw_.ReadKey(), 0x1C0D);
  EXPECT_EQ(RunErrorOf([&] { script_.CheckFinished(); }),
            "t.keys:2: the platform never reset (the run made no further boot)");
}

TEST_F(KeyScriptRun, CheckFinishedReportsAnExpectLeftOver) {
  Start("expect \"A\"\nkey ENTER\nexpect \"B\"\nkey ESC\n");
  fw_.Print("A");
  EXPECT_EQ(fw_.ReadKey(), 0x1C0D);
  EXPECT_EQ(RunErrorOf([&] { script_.CheckFinished(); }),
            "t.keys:3: expected text \"B\" never appeared");
}

// Queued keys that were not read still count as done: only "x" (0x2D78) is taken, and
// CheckFinished passes.
TEST_F(KeyScriptRun, CheckFinishedAcceptsKeysLeftInTheQueue) {
  Start("expect \"A\"\ntype \"xyz\"\n");
  fw_.Print("A");
  EXPECT_EQ(fw_.ReadKey(), 0x2D78);
  EXPECT_NO_THROW(script_.CheckFinished());
}

// The handler set before Attach must still be called, and expect matching must still work
// alongside it.
TEST_F(KeyScriptRun, KeepsTheVideoHandlerItFound) {
  int changes = 0;
  board_.video.onChange = [&] { ++changes; };
  Start("expect \"B\"\nkey ENTER\n");
  fw_.Print("AB");
  EXPECT_GT(changes, 0);
  EXPECT_EQ(fw_.ReadKey(), 0x1C0D);
}

// The script is destroyed while the board lives on. The later print and the 120 s clock advance,
// which is past both the 10 ms wait and a 60 s expect timeout, must not call into the destroyed
// script.
TEST(KeyScriptLifetime, BoardHooksOutliveTheScript) {
  sim::Board board;
  FakeFirmware fw(board);
  {
    KeyScript script = KeyScript::Parse("wait 10\nexpect \"x\"\n", "t.keys");
    script.Attach(board);
  }
  fw.Print("x");  // the chained video hook must not reach the script
  board.clock.Advance(120 * sim::kSecond);
  SUCCEED();
}

}  // namespace
}  // namespace tool
