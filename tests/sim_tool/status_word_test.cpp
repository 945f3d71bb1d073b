/*
 * Checks the tool's boot-option parser and status-word describer against fixed cases, and checks
 * that the user's Markdown table of boot options and error states matches the tool's own name
 * tables. ParseBootOptions reads a comma list of names or hexadecimal words and ORs them into one
 * 16-bit word. Any text it cannot read must throw std::invalid_argument. DescribeStatus splits a
 * 32-bit status into an error state and a continue state and names each one. The last test reads
 * the document from KELVAR_SOURCE_DIR and looks for each name's row.
 */
#include "tools/kelvar-sim/status_word.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tool {
namespace {

// Each entry pairs a text with the OR of its parts: "quiet,0x20" gives 0x0008 | 0x0020 = 0x0028. A
// bare word such as "4008" is read as hexadecimal even without "0x". Names match in either letter
// case and with '_' in place of '-'.
TEST(BootOptionList, NamesAndHexadecimalWordsAreOredTogether) {
  const std::pair<const char*, uint16_t> cases[] = {
      {"quiet", 0x0008},
      {"quiet,oem-debug", 0x4008},
      {"OEM_DEBUG,Quiet", 0x4008},
      {"BO_PASS_THROUGH", 0x0020},
      {"4008", 0x4008},
      {"0x4008", 0x4008},
      {"0XFFFF", 0xFFFF},
      {"0", 0x0000},
      {"unconfigure,unconfigure-no-prompt", 0x8040},
      {"firmware-request,enter-setup,offer-choice", 0x0007},
      {"quiet,0x20", 0x0028},
  };
  for (auto [text, word] : cases)
    EXPECT_EQ(ParseBootOptions(text), word) << text;
}

// Refused forms: empty text, a misspelled name, an empty item from a leading, trailing or doubled
// comma, a bare "0x", a space inside a name, and words above 0xFFFF. "12345" read as hexadecimal
// is 0x12345, which does not fit in 16 bits.
TEST(BootOptionList, RefusesWhatIsNeitherANameNorA16BitWord) {
  for (const char* text : {"", "quite", "quiet,", ",quiet", "quiet,,oem-debug", "0x10000", "12345",
                           "0x", "oem debug", "bo_"}) {
    try {
      ParseBootOptions(text);
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const std::invalid_argument& e) {
      // Every refusal message must contain a quote character, so the rejected text can be shown
      // quoted.
      EXPECT_NE(std::string(e.what()).find('\''), std::string::npos) << e.what();
    }
  }
}

// The upper 16 bits are the error state and the lower 16 the continue state: 0x03030021 splits
// into 0x0303 and 0x0021. In 0x0021 the 0x0020 bit is named on its own, on top of CS_CONTINUE
// (0x0001). Values missing from the tables are printed as numbers with the "not one the firmware
// returns" note.
TEST(StatusWord, NamesTheErrorStateAndTheContinueState) {
  const std::pair<uint32_t, const char*> cases[] = {
      {0x00000001,
       "error state 0x0000 ES_NONE (no error), continue state 0x0001 CS_CONTINUE (continue the "
       "boot)"},
      {0x03030021,
       "error state 0x0303 ES_RECOVERY (the coprocessor is in its recovery state), continue "
       "state 0x0021 CS_CONTINUE (continue the boot) with the pass-through bit"},
      {0x00000004,
       "error state 0x0000 ES_NONE (no error), continue state 0x0004 CS_XC_RESET (reset the "
       "platform before the boot goes on)"},
      {0x01230002,
       "error state 0x0123 (not one the firmware returns), continue state 0x0002 (not one the "
       "firmware returns)"},
  };
  for (auto [status, text] : cases)
    EXPECT_EQ(DescribeStatus(status), text);
}

// The user's table of boot options and error states says what the tool says.
TEST(StatusWord, TheDocumentListsEveryNameWithItsValue) {
  std::ifstream in(std::string(KELVAR_SOURCE_DIR) + "/docs/status-and-options.md");
  // Stops this test when the document cannot be opened, so the row checks never run on empty text.
  ASSERT_TRUE(in);
  std::stringstream doc;
  doc << in.rdbuf();
  const std::string text = doc.str();
  // Returns true when some line of the document holds both a and b. It tries every occurrence of a
  // and cuts out that line. On the first line rfind gives npos, and npos + 1 wraps to 0. On the
  // last line find gives npos, and substr then takes the rest of the text.
  auto rowWith = [&](const std::string& a, const std::string& b) {
    for (size_t at = text.find(a); at != std::string::npos; at = text.find(a, at + 1)) {
      const size_t start = text.rfind('\n', at) + 1, end = text.find('\n', at);
      if (text.substr(start, end - start).find(b) != std::string::npos) return true;
    }
    return false;
  };
  char hex[16];
  for (const ErrorStateName& e : ErrorStateNames()) {
    // An error state must appear as a table cell like "| 0x0303 |" on the same row as its
    // backquoted constant. Ten characters plus the terminator fit in hex[16].
    std::snprintf(hex, sizeof hex, "| 0x%04X |", e.value);
    EXPECT_TRUE(rowWith(hex, std::string("`") + e.constant + "`")) << e.constant;
  }
  // Two separate checks: one row with the option's name and its constant, and one row with the
  // name and its bit written as "(0x0008)".
  for (const BootOptionName& o : BootOptionNames()) {
    std::snprintf(hex, sizeof hex, "(0x%04X)", o.bit);
    EXPECT_TRUE(rowWith(std::string("`") + o.name + "`", std::string("`") + o.constant + "`") &&
                rowWith(std::string("`") + o.name + "`", hex))
        << o.name;
  }
}

}  // namespace
}  // namespace tool
