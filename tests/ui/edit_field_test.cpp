/*
 * Drives the firmware's edit field through PromptInput and EditText with key presses queued on the
 * simulated board. Each test then checks the returned key, the buffer that was edited and what the
 * screen shows. Each input type edits its own global buffer. Numbers and IPv4 addresses use
 * gNumberBuffer; other texts use gSharedText. A password puts one star per character in
 * gSharedText and the typed characters in gPasswordText. A certificate hash keeps the whole text
 * in gFullHashBuffer and the visible part in gHashViewBuffer. Keys are always queued before the
 * prompt runs. RunUntilWaiting is used where the keys do not end the input, so the open prompt's
 * screen can be read.
 */
#include "kelvar/ui/edit_field.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelvar/ui/input_buffers.h"
#include "kelvar/ui/prompt_input.h"
#include "tests/ui/ui_fixture.h"

namespace {

using namespace kelvar;
using ui_test::UiTest;

// A key script entry: a key word, or (key 0) a run of typed characters.
struct K {
  // A key word; it is pushed onto the board's keyboard as 16 bits.
  uint32_t key;
  const char* typed = nullptr;
  // The constructors are implicit, so a braced list of K can mix key constants and string
  // literals.
  K(uint32_t k) : key(k) {}
  K(const char* text) : key(0), typed(text) {}
};

class EditTest : public UiTest {
 protected:
  // Queues the entries in order. A text goes in through Type, and a key word is pushed as it is.
  void Script(const std::vector<K>& keys) {
    for (const K& k : keys) {
      if (k.typed != nullptr) {
        Type(k.typed);
      } else {
        board.keyboard.Push(static_cast<uint16_t>(k.key));
      }
    }
  }
};

struct FieldCase {
  const char* name;
  uint32_t type;
  const char* initial;
  std::vector<K> keys;  // must end the input
  uint32_t returned;
  const char* text;
};

class FieldKeyTest : public EditTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(FieldKeyTest, EditsTheBufferOfItsType) {
  const FieldCase& c = GetParam();
  char* buffer =
      c.type == INPUT_NUMBER || c.type == INPUT_IPV4_ADDRESS ? gNumberBuffer : gSharedText.text;
  std::strcpy(buffer, c.initial);
  Script(c.keys);
  // "#C0f" is a colour code on the prompt line, not part of the field.
  EXPECT_EQ(PromptInput(c.type, "#C0fValue\n", 0), c.returned);
  EXPECT_STREQ(buffer, c.text);
  // No key may be left over, so each script has to end the input exactly on its last key.
  EXPECT_TRUE(board.keyboard.Empty()) << "the input ended before its last key";
}

// The field opens with its value highlighted: the first typed character replaces the whole value,
// Backspace or Delete clears it, and an arrow key keeps it. The first Esc after a change restores
// the start value, and a second Esc leaves. On a full field each further character overwrites the
// last column. In a 15-wide field, 17 characters end as the first 14 followed by 'Y'. In a 6-wide
// number, "1234567" ends as "12345" followed by '7'. Enter on a text of spaces only is refused,
// and the field opens again.
INSTANTIATE_TEST_SUITE_P(
    Keys, FieldKeyTest,
    ::testing::Values(
        FieldCase{"TypingReplacesTheHighlightedValue",
                  INPUT_HASH_NAME,
                  "abc",
                  {"x", KEY_ENTER},
                  KEY_ENTER,
                  "x"},
        FieldCase{"ArrowEndsTheHighlightAndTypingOverwrites",
                  INPUT_HASH_NAME,
                  "abc",
                  {KEY_RIGHT, "x", KEY_ENTER},
                  KEY_ENTER,
                  "axc"},
        FieldCase{"FirstEscRestoresSecondLeaves",
                  INPUT_HASH_NAME,
                  "abc",
                  {"x", KEY_ESC, KEY_ESC},
                  KEY_ESC,
                  "abc"},
        FieldCase{
            "EscOnAnUnchangedFieldLeavesAtOnce", INPUT_HASH_NAME, "abc", {KEY_ESC}, KEY_ESC, "abc"},
        FieldCase{"EditAfterRestoreKeepsGoing",
                  INPUT_HASH_NAME,
                  "abc",
                  {"x", KEY_ESC, KEY_LEFT, "Z", KEY_ENTER},
                  KEY_ENTER,
                  "Zbc"},
        FieldCase{"BackspaceRemovesTheHighlight",
                  INPUT_HASH_NAME,
                  "abc",
                  {KEY_BACKSPACE, "z", KEY_ENTER},
                  KEY_ENTER,
                  "z"},
        FieldCase{"DeleteRemovesTheHighlight",
                  INPUT_HASH_NAME,
                  "abc",
                  {KEY_DELETE, "q", KEY_ENTER},
                  KEY_ENTER,
                  "q"},
        FieldCase{"DeleteAtTheCursor",
                  INPUT_HASH_NAME,
                  "abc",
                  {KEY_LEFT, KEY_DELETE, KEY_ENTER},
                  KEY_ENTER,
                  "bc"},
        FieldCase{"BackspaceBeforeTheCursor",
                  INPUT_HASH_NAME,
                  "abc",
                  {KEY_RIGHT, KEY_RIGHT, KEY_BACKSPACE, KEY_ENTER},
                  KEY_ENTER,
                  "ac"},
        FieldCase{"BackspaceInColumnZeroDoesNothing",
                  INPUT_HASH_NAME,
                  "abc",
                  {KEY_LEFT, KEY_BACKSPACE, KEY_ENTER},
                  KEY_ENTER,
                  "abc"},
        FieldCase{"RightStopsAtTheEndOfTheText",
                  INPUT_HASH_NAME,
                  "ab",
                  {KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, "x", KEY_ENTER},
                  KEY_ENTER,
                  "abx"},
        FieldCase{"WidthFifteenOverwritesTheLastColumn",
                  INPUT_IPV4_ADDRESS,
                  "",
                  {"123456789012345XY", KEY_ENTER},
                  KEY_ENTER,
                  "12345678901234Y"},
        FieldCase{
            "WidthSixOfANumber", INPUT_NUMBER, "4094", {"1234567", KEY_ENTER}, KEY_ENTER, "123457"},
        FieldCase{"ControlAndEightBitCharactersAreIgnored",
                  INPUT_HASH_NAME,
                  "",
                  {"a", KEY_TAB, KEY_SHIFT_TAB, KEY_F2, 0x0001, 0x007F, 0x00E9, "b", KEY_ENTER},
                  KEY_ENTER,
                  "ab"},
        FieldCase{"TextIsTrimmed", INPUT_HASH_NAME, "", {"  a b  ", KEY_ENTER}, KEY_ENTER, "a b"},
        FieldCase{"EscOnAnEmptyFieldIsNotRefused", INPUT_HASH_NAME, "", {KEY_ESC}, KEY_ESC, ""},
        FieldCase{"OnlySpacesAreRefusedAndTheFieldOpensAgain",
                  INPUT_HASH_NAME,
                  "",
                  {"   ", KEY_ENTER, KEY_ENTER, "ok", KEY_ENTER},
                  KEY_ENTER,
                  "ok"}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

TEST_F(EditTest, OnlySpacesShowInputRequired) {
  Script({"   ", KEY_ENTER});
  RunUntilWaiting([] { PromptInput(INPUT_HASH_NAME, "#C0fEnter Hash Name\n", 0); });
  // The error box is drawn at a fixed place on the screen, rows 17 and 19.
  EXPECT_EQ(ShownText(17, 37, 7), "[ERROR]");
  EXPECT_EQ(ShownText(19, 33, 14), "Input Required");
}

TEST_F(EditTest, MaskedFieldEchoesStarsAndKeepsTheCharacters) {
  // Draws a menu behind the prompt so the golden screen shows the prompt over it.
  ShowSampleMenuScreen();
  Script({"secret", KEY_BACKSPACE, KEY_BACKSPACE, "x"});
  RunUntilWaiting([] { PromptInput(INPUT_PASSWORD, "#C0fTarel(R) XC Password\n", 0); });
  // "secret" minus two Backspaces plus "x" is five characters, so five stars show, followed by a
  // blank.
  EXPECT_EQ(ShownText(20, 24, 6), "***** ");
  EXPECT_STREQ(gSharedText.text, "*****");
  EXPECT_STREQ(gPasswordText.text, "secrx");
  // The mask flag is still set while the prompt waits for a key.
  EXPECT_TRUE(gEditField.flags & PF_MASKED);
  ExpectScreen("prompt_masked");
}

TEST_F(EditTest, MaskedFieldEnterLeavesBothTextsAndClearsTheMask) {
  Script({"pass word", KEY_ENTER});
  EXPECT_EQ(PromptInput(INPUT_PASSWORD, "#C0fTarel(R) XC Password\n", 0), KEY_ENTER);
  // After Enter the stars stay in the shared text and the characters stay in the hidden text, but
  // the mask flag is cleared.
  EXPECT_STREQ(gSharedText.text, "*********");
  EXPECT_STREQ(gPasswordText.text, "pass word");
  EXPECT_FALSE(gEditField.flags & PF_MASKED);
}

TEST_F(EditTest, MaskedFieldEscAfterTypingClearsBothTexts) {
  // The first Esc restores the start value, which is empty, and the second Esc leaves. Both texts
  // end empty.
  Script({"abc", KEY_ESC, KEY_ESC});
  EXPECT_EQ(PromptInput(INPUT_PASSWORD, "#C0fTarel(R) XC Password\n", 0), KEY_ESC);
  EXPECT_STREQ(gSharedText.text, "");
  EXPECT_STREQ(gPasswordText.text, "");
}

// The hidden text is cleared whole, not just ended: a shorter password typed
// after Esc leaves no character of the abandoned one behind its end.
TEST_F(EditTest, MaskedFieldEscClearsTheHiddenTextWhole) {
  Script({"P@ssw0rd-secret", KEY_ESC, "P@ssw0rd", KEY_ENTER});
  EXPECT_EQ(PromptInput(INPUT_PASSWORD, "#C0fTarel(R) XC Password\n", 0), KEY_ENTER);
  // The whole hidden buffer is compared, so every byte after the 8-character password must be
  // zero, not just a terminator.
  EXPECT_EQ(std::string(gPasswordText.text, sizeof gPasswordText.text),
            "P@ssw0rd" + std::string(sizeof gPasswordText.text - 8, '\0'));
}

TEST_F(EditTest, PromptOpensWithTheValueHighlighted) {
  ShowSampleMenuScreen();
  // gNumberBuffer holds the start value, since IPv4 fields edit that buffer.
  std::strcpy(gNumberBuffer, "192.168.0.1");
  RunUntilWaiting([] { PromptInput(INPUT_IPV4_ADDRESS, "#C0fIP address\n", 0); });
  EXPECT_EQ(ShownText(18, 35, 10), "IP address");
  // The 11-character value starts at column 33 of the 15-column field, which ends at column 47.
  EXPECT_EQ(ShownText(20, 33, 11), "192.168.0.1");
  EXPECT_EQ(ShownAttr(20, 33), kHighlightAttribute);
  EXPECT_EQ(ShownAttr(20, 43), kHighlightAttribute);
  // Columns 44 to 47 are the empty rest of the field, drawn in the active attribute.
  EXPECT_EQ(ShownAttr(20, 44), kActiveFieldAttribute);
  EXPECT_EQ(ShownAttr(20, 47), kActiveFieldAttribute);
  EXPECT_EQ(ShownAttr(20, 48), 0x00);  // past the 15 columns
  EXPECT_EQ(ShownRow(24).substr(10),
            "[ESC]=Exit                                     [ENTER]=Submit");
  // The editing cursor shape, compared with the hidden shape 0x0100 after the input ends.
  EXPECT_EQ(board.video.CursorShape(), 0x0607);
  ExpectScreen("prompt_highlighted");
}

TEST_F(EditTest, FieldIsDrawnInactiveAfterTheInput) {
  std::strcpy(gNumberBuffer, "  42 ");
  Script({KEY_ENTER});
  EXPECT_EQ(PromptInput(INPUT_NUMBER, "#C0fNumber\n", 0), KEY_ENTER);
  // The value is trimmed on Enter: "  42 " becomes "42".
  EXPECT_STREQ(gNumberBuffer, "42");
  // After the input the 6-column number field is redrawn in 0x7F, with the trimmed value padded by
  // blanks.
  EXPECT_EQ(ShownText(20, 37, 6), "42    ");
  EXPECT_EQ(ShownAttr(20, 37), 0x7F);
  EXPECT_EQ(ShownAttr(20, 42), 0x7F);
  EXPECT_EQ(board.video.CursorShape(), 0x0100);  // hidden
}

TEST_F(EditTest, DisabledAndDrawOnlyFieldsAreOnlyDrawn) {
  std::strcpy(gSharedText.text, "fixed");
  // Points the field at the shared text directly, with no prompt around it.
  gEditField.text = gSharedText.text;
  gEditField.flags |= PF_DISABLED;
  // A disabled field returns 0 without reading any key and is drawn in 0x77.
  EXPECT_EQ(EditText(&gEditControl), 0u);
  Present();
  EXPECT_EQ(ShownText(20, 24, 5), "fixed");
  EXPECT_EQ(ShownAttr(20, 24), 0x77);
  // Draw-only instead of disabled: it still returns 0, but is drawn in 0x7F.
  gEditField.flags = (gEditField.flags & ~PF_DISABLED) | PF_DRAW_ONLY;
  EXPECT_EQ(EditText(&gEditControl), 0u);
  Present();
  EXPECT_EQ(ShownAttr(20, 24), 0x7F);
  // Neither call used up a key.
  EXPECT_TRUE(board.keyboard.Empty());
}

// Typing "#Cxy" at the start again and again and then a character at the end
// never makes a text longer than its field (read as colour codes, such runs
// would take no column and let the bytes grow past the buffer).
struct ColourCodeCase {
  const char* name;
  uint32_t type;
  int width;
  // Returns the buffer that must stay within the width. It is a function because a lambda without
  // captures converts to a plain function pointer.
  char* (*buffer)();  // the text that must stay within the field
};

class ColourCodeTest : public EditTest, public ::testing::WithParamInterface<ColourCodeCase> {};

TEST_P(ColourCodeTest, TypedColourCodesNeverMakeTheTextLongerThanTheField) {
  const ColourCodeCase& c = GetParam();
  // Each round moves to the start, types "#C12" there, moves to the end and types "x". After 3 ×
  // width rounds the field has been over-filled several times.
  for (int round = 0; round < 3 * c.width; ++round) {
    for (int i = 0; i < c.width; ++i)
      board.keyboard.Push(KEY_LEFT);
    Type("#C12");
    for (int i = 0; i < c.width; ++i)
      board.keyboard.Push(KEY_RIGHT);
    Type("x");
  }
  board.keyboard.Push(KEY_ENTER);
  EXPECT_EQ(PromptInput(c.type, "#C0fValue\n", 0), KEY_ENTER);
  // Both the type's own buffer and the field's displayed text must stay within the width.
  EXPECT_LE(std::strlen(c.buffer()), static_cast<size_t>(c.width));
  EXPECT_LE(std::strlen(gEditField.text), static_cast<size_t>(c.width));
}

INSTANTIATE_TEST_SUITE_P(
    Fields, ColourCodeTest,
    ::testing::Values(ColourCodeCase{"Number", INPUT_NUMBER, 6, [] { return gNumberBuffer; }},
                      ColourCodeCase{"Fqdn", INPUT_FQDN, 70, [] { return gSharedText.text; }},
                      // the hidden text of a password counts its positions on its own
                      ColourCodeCase{"PasswordHiddenText", INPUT_PASSWORD, 32,
                                     [] { return gPasswordText.text; }}),
    [](const ::testing::TestParamInfo<ColourCodeCase>& info) {
      return std::string(info.param.name);
    });

struct PositionCase {
  // The start text, at most 31 characters, so it fits the test buffer.
  const char* text;
  // True selects PutCharAt, false DeleteCharAt.
  bool put;
  uint32_t position;
  char character;
  const char* result;
};

class TextPositionTest : public ::testing::TestWithParam<PositionCase> {};

TEST_P(TextPositionTest, EveryCharacterIsOnePosition) {
  const PositionCase& c = GetParam();
  // The buffer is zeroed, so a character put at the end is followed by a terminator.
  char buffer[32] = {};
  std::strcpy(buffer, c.text);
  if (c.put) {
    PutCharAt(c.position, buffer, c.character);
  } else {
    DeleteCharAt(c.position, buffer);
  }
  EXPECT_STREQ(buffer, c.result);
}

// Positions count characters one by one and never skip a "#C" run: deleting position 0 of
// "#C1fabc" removes only the '#'. A put beyond the end appends at the end: "ab" with 'x' at
// position 4 gives "abx".
INSTANTIATE_TEST_SUITE_P(
    Positions, TextPositionTest,
    ::testing::Values(PositionCase{"abc", false, 1, 0, "ac"},
                      PositionCase{"#C1fabc", false, 0, 0, "C1fabc"},  // typed, not a code
                      PositionCase{"abc", false, 3, 0, "abc"},         // past the end: nothing
                      PositionCase{"abc", true, 1, 'X', "aXc"},
                      PositionCase{"a#C0cbc", true, 4, 'X', "a#C0Xbc"},
                      PositionCase{"ab", true, 2, 'x', "abx"},  // at the end the text grows
                      PositionCase{"", true, 0, 'x', "x"},
                      // beyond the end: appended, the text ends after it
                      PositionCase{"ab", true, 4, 'x', "abx"}));

// Typed text is kept exactly as typed, "#C" and all, in the hidden text of a
// password (one star per character) and in a plain field, and the field shows
// it as typed: no colour code is read from it.
TEST_F(EditTest, TypedMarkUpIsKeptAndShownAsTyped) {
  Script({"ab#Cdefg", KEY_ENTER});
  EXPECT_EQ(PromptInput(INPUT_PASSWORD, "#C0fTarel(R) XC Password\n", 0), KEY_ENTER);
  // The hidden text keeps "#C" as typed, and the star text has one star for each of its 8
  // characters.
  EXPECT_STREQ(gPasswordText.text, "ab#Cdefg");
  EXPECT_STREQ(gSharedText.text, "********");

  // After "x#C1fy" the cursor is at the end; two Lefts put it on 'f', and Backspace removes the
  // '1' before it, giving "x#Cfy".
  Script({"x#C1fy", KEY_LEFT, KEY_LEFT, KEY_BACKSPACE, KEY_ENTER});
  EXPECT_EQ(PromptInput(INPUT_HASH_NAME, "#C0fEnter Hash Name\n", 0), KEY_ENTER);
  EXPECT_STREQ(gSharedText.text, "x#Cfy");
  EXPECT_EQ(ShownText(20, 24, 6), "x#Cfy ");
  // Column 26 holds the 'C' of the typed "#C", drawn in the field's own attribute.
  EXPECT_EQ(ShownAttr(20, 26), 0x7F) << "the field's own colours, no code read";

  // Empties the shared text so the next prompt opens with an empty field.
  gSharedText.text[0] = '\0';
  ShowSampleMenuScreen();
  Script({"#C4e#C"});
  RunUntilWaiting([] { PromptInput(INPUT_HASH_NAME, "#C0fEnter Hash Name\n", 0); });
  EXPECT_EQ(ShownText(20, 24, 7), "#C4e#C ");
  // Column 28 holds the second '#', still in the active field attribute while the prompt waits.
  EXPECT_EQ(ShownAttr(20, 28), kActiveFieldAttribute);
}

// The certificate hash field with M = 79 (hash kind 2).
class LongTextTest : public EditTest {
 protected:
  // Distinct printable characters, so every position can be told apart.
  static std::string Sample(size_t n) {
    // Cycles through 75 characters starting at '0', so any text up to 75 long has no repeats.
    std::string s;
    for (size_t i = 0; i < n; ++i)
      s += static_cast<char>('0' + i % 75);
    return s;
  }
  uint32_t Run(uint32_t kind, const std::vector<K>& keys) {
    // The hash kind is set before the prompt, since it decides the length limit.
    gHashKind = kind;
    Script(keys);
    const uint32_t key = PromptInput(INPUT_CERTIFICATE_HASH, "#C0fEnter Certificate\n", 0);
    // The keys must be used up exactly, as in the other field tests.
    EXPECT_TRUE(board.keyboard.Empty());
    return key;
  }
  static std::string Full() { return gFullHashBuffer; }
  static std::string View() { return gHashViewBuffer; }
};

TEST_F(LongTextTest, TheFortyNinthCharacterFillsTheLastColumnWithoutScrolling) {
  // The window is 49 columns wide, so 49 characters fill it exactly and the view is the whole
  // text.
  const std::string text = Sample(49);
  Run(2, {text.c_str(), KEY_ENTER});
  EXPECT_EQ(Full(), text);
  EXPECT_EQ(View(), text);
}

TEST_F(LongTextTest, TheFiftiethCharacterMovesTheWindowByOne) {
  // The 50th character moves the window to start at 1, and the cursor rests on the last column, 16
  // + 48.
  const std::string text = Sample(50);
  Script({text.c_str()});
  gHashKind = 2;
  RunUntilWaiting([] { PromptInput(INPUT_CERTIFICATE_HASH, "#C0fEnter Certificate\n", 0); });
  EXPECT_EQ(Full(), text);
  EXPECT_EQ(View(), text.substr(1));
  EXPECT_EQ(ShownText(20, 16, 49), text.substr(1));
  EXPECT_EQ(Shown().cursorColumn, 16 + 48);
}

TEST_F(LongTextTest, TextStopsGrowingAtSeventyNineAndTheLastCharacterIsReplaced) {
  // The full text stops at 79 characters: the first 78 are kept and each further character
  // replaces the last one, so the text ends with the 85th character. The view starts at 79 - 49 =
  // 30.
  const std::string text = Sample(85);
  EXPECT_EQ(Run(2, {text.c_str(), KEY_ENTER}), KEY_ENTER);
  EXPECT_EQ(Full(), text.substr(0, 78) + text.back());
  EXPECT_EQ(View(), Full().substr(30));
}

TEST_F(LongTextTest, LimitFollowsTheHashKind) {
  const std::string text = Sample(130);
  // Kind 1 allows 49 characters and kind 3 allows 119.
  Run(1, {text.c_str(), KEY_ENTER});
  EXPECT_EQ(Full().size(), 49u);
  // Both buffers are cleared between runs, because Full and View read up to the first zero byte.
  std::memset(gFullHashBuffer, 0, sizeof gFullHashBuffer);
  std::memset(gHashViewBuffer, 0, sizeof gHashViewBuffer);
  Run(3, {text.c_str(), KEY_ENTER});
  EXPECT_EQ(Full().size(), 119u);
}

// The character count follows the text length exactly: after scrolling back
// to the start, Right scrolls the window until the last character shows in
// the last column (a count trailing by one would stop a character short).
TEST_F(LongTextTest, RightScrollsBackToTheVeryEnd) {
  const std::string text = Sample(60);
  std::vector<K> keys = {text.c_str()};
  // After 60 characters the window starts at 11. 48 Lefts reach column 0, and 11 more scroll the
  // window back to 0.
  for (int i = 0; i < 48 + 11; ++i)
    keys.push_back(KEY_LEFT);
  keys.push_back(KEY_ENTER);
  Run(2, keys);
  EXPECT_EQ(View(), text.substr(0, 49));

  std::memset(gFullHashBuffer, 0, sizeof gFullHashBuffer);
  std::memset(gHashViewBuffer, 0, sizeof gHashViewBuffer);
  keys = {text.c_str()};
  for (int i = 0; i < 48 + 11; ++i)
    keys.push_back(KEY_LEFT);
  // 48 Rights reach column 48, and 11 more scroll the window back to 11, on the last character;
  // the rest change nothing.
  for (int i = 0; i < 48 + 20; ++i)
    keys.push_back(KEY_RIGHT);  // extra Rights change nothing
  keys.push_back("Z");          // on the last character in the last column: appended
  keys.push_back(KEY_ENTER);
  Run(2, keys);
  EXPECT_EQ(Full(), text + "Z");
  // Appending makes 61 characters, so the window moves to 12.
  EXPECT_EQ(View(), (text + "Z").substr(12));
}

TEST_F(LongTextTest, TypingInsideTheTextOverwrites) {
  const std::string text = Sample(60);
  std::vector<K> keys = {text.c_str()};
  for (int i = 0; i < 48 + 11; ++i)
    keys.push_back(KEY_LEFT);
  for (int i = 0; i < 48; ++i)
    keys.push_back(KEY_RIGHT);
  // With the window at 0, column 48 is position 48, which is inside the text, so 'Z' overwrites
  // it.
  keys.push_back("Z");  // column 48 of the window at 0: position 48
  keys.push_back(KEY_ENTER);
  Run(2, keys);
  std::string expected = text;
  expected[48] = 'Z';
  EXPECT_EQ(Full(), expected);
}

TEST_F(LongTextTest, BackspaceWithTheWindowMovedKeepsTheCursorOnTheFollowingCharacter) {
  // With 55 characters the window starts at 55 - 49 = 6.
  const std::string text = Sample(55);  // window at 6, cursor on the last character
  Run(2, {text.c_str(), KEY_BACKSPACE, "Y", KEY_ENTER});
  // the 54th character went; the window moved back, the cursor stays on the 55th
  // character, which "Y" then follows at the end
  EXPECT_EQ(Full(), text.substr(0, 53) + text[54] + "Y");
}

TEST_F(LongTextTest, BackspaceAtTheStartAndDeleteIgnored) {
  // Only the Backspace changes the text, removing the 'c'; the Delete has no effect.
  Run(2, {"abcd", KEY_LEFT, KEY_BACKSPACE, KEY_DELETE, KEY_ENTER});
  EXPECT_EQ(Full(), "abd");
  EXPECT_EQ(View(), "abd");
}

TEST_F(LongTextTest, EscKeepsWhatWasTyped) {
  // Esc returns KEY_ESC and leaves the typed text in the full buffer.
  EXPECT_EQ(Run(2, {"AB", KEY_ESC}), KEY_ESC);
  EXPECT_EQ(Full(), "AB");
}

}  // namespace
