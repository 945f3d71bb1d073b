/*
 * Checks that a Transcript attached to a simulated board takes a screen when the firmware waits
 * for a key, just before the video clears, and when Take is called. A blank screen, or one equal
 * to the last screen taken, is not taken. The transcript is written as UTF-8 text with trailing
 * blanks cut. FakeFirmware drives the board's console, timer and keyboard as firmware would.
 * NoKeys gives the keyboard a source with no keys, so a poll returns at once.
 */
#include "tools/kelvar-sim/transcript.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/sim_tool/fake_firmware.h"

namespace tool {
namespace {

using testing::FakeFirmware;
using ::testing::HasSubstr;

// Keys come from nowhere; a blocking read would fail, polls find nothing.
class NoKeys : public sim::KeySource {
 public:
  void Poll(sim::Keyboard&) override {}
  // A blocking wait throws, so a firmware path that waits for a key fails the test instead of
  // hanging it.
  void WaitForKey(sim::Keyboard&) override { throw std::logic_error("no key"); }
};

class TranscriptTest : public ::testing::Test {
 protected:
  TranscriptTest() {
    // The key source is set before Attach, so the keyboard has a source when the transcript's
    // hooks first run.
    board_.keyboard.SetSource(&keys_);
    transcript_.Attach(board_);
  }
  // The expected text of a page whose only text is on row one: "top" is that row with its newline,
  // and 24 more newlines are the empty rows.
  static std::string Rows(const std::string& top) { return top + std::string(24, '\n'); }

  sim::Board board_;
  NoKeys keys_;
  // fw_ is declared after board_ and keys_, so its initializer gets a board that is already built.
  FakeFirmware fw_{board_};
  Transcript transcript_;
};

// The first key wait takes "Hello" at time 0 with its trailing blanks cut. The second key wait
// sees the same screen and adds nothing. DelayMs moves the virtual clock, so the screen taken
// before the clear is stamped 1.500 s. After the clear the page is blank, so the last key wait and
// Take("end") add nothing.
TEST_F(TranscriptTest, TakesScreensAtKeyWaitsClearsAndTheEndWithoutRepeats) {
  fw_.Print("Hello   ");
  fw_.PollKey();  // key wait: taken
  fw_.PollKey();  // the same screen: not taken again
  fw_.DelayMs(1500);
  fw_.Print("\nWorld");
  fw_.SetMode();            // about to clear: taken
  fw_.PollKey();            // blank: not taken
  transcript_.Take("end");  // blank: not taken
  ASSERT_EQ(transcript_.Screens().size(), 2u);
  // Screen 2 has two text rows and 23 empty rows, 25 in all.
  EXPECT_EQ(transcript_.Text(), "=== screen 1 at 0.000 s (key wait) ===\n" + Rows("Hello\n") +
                                    "=== screen 2 at 1.500 s (clear) ===\n" + "Hello\nWorld\n" +
                                    std::string(23, '\n'));
  ASSERT_TRUE(transcript_.LastNonEmpty());
  EXPECT_EQ(transcript_.LastNonEmpty()->reason, "clear");
}

// The same text in another attribute counts as a new screen. The third Take sees the same
// characters and attributes as the second and is skipped.
TEST_F(TranscriptTest, AChangeOfColourAloneIsANewScreen) {
  fw_.Print("Item", 0x07);
  transcript_.Take("end");
  fw_.MoveTo(0, 0);
  fw_.Print("Item", 0x70);
  transcript_.Take("end");
  transcript_.Take("end");
  ASSERT_EQ(transcript_.Screens().size(), 2u);
  EXPECT_EQ(transcript_.Screens()[1].page.At(0, 0).attr, 0x70);
}

TEST_F(TranscriptTest, WritesFramesAsUtf8) {
  // Code page 437 bytes must come out as the UTF-8 characters in the expected line.
  fw_.Print("\xC9\xCD\xBB \xB0\xB1\xB2 \x10");
  transcript_.Take("end");
  EXPECT_THAT(transcript_.Text(), HasSubstr("\n╔═╗ ░▒▓ ►\n"));
}

// Handlers set on the board before Attach still run once each, and the transcript also takes its
// own screen at those points.
TEST(TranscriptHooks, KeepTheHandlersTheyFind) {
  sim::Board board;
  NoKeys keys;
  board.keyboard.SetSource(&keys);
  int clears = 0, idles = 0;
  board.video.onBeforeClear = [&] { ++clears; };
  board.keyboard.onIdle = [&] { ++idles; };
  Transcript transcript;
  transcript.Attach(board);
  FakeFirmware fw(board);
  fw.Print("x");
  fw.PollKey();
  fw.SetMode();
  EXPECT_EQ(clears, 1);
  EXPECT_EQ(idles, 1);
  EXPECT_EQ(transcript.Screens().size(), 1u);
}

TEST(TranscriptFile, WritesTheTextAndNamesAFileItCannotWrite) {
  sim::Board board;
  Transcript transcript;
  transcript.Attach(board);
  // No key source is set here, and nothing in this test waits for a key.
  FakeFirmware(board).Print("Boot");
  transcript.Take("end");
  EXPECT_FALSE(transcript.LastNonEmpty() == std::nullopt);
  const std::string path = ::testing::TempDir() + "transcript_test.txt";
  // The file must hold exactly what Text() returns.
  transcript.Write(path);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), transcript.Text());
  std::remove(path.c_str());
  try {
    // A path in a folder that does not exist must throw std::runtime_error, and the message must
    // name the path.
    transcript.Write("/nonexistent/dir/t.txt");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("/nonexistent/dir/t.txt: cannot write the transcript"));
  }
}

// With nothing ever printed, Take finds a blank page and records nothing.
TEST(TranscriptEmpty, HasNoScreen) {
  sim::Board board;
  Transcript transcript;
  transcript.Attach(board);
  transcript.Take("end");
  EXPECT_EQ(transcript.LastNonEmpty(), std::nullopt);
  EXPECT_EQ(transcript.Text(), "");
}

}  // namespace
}  // namespace tool
