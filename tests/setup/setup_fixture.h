// The setup's screens on a simulated board with the simulated coprocessor
// behind the mailbox: the console opened as the setup runs it, every static
// record of the toolkit and of the settings put back to what the image
// stores, and a key source that feeds keys one at a time, noting the screen
// the user saw each time the firmware waited for a key.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "kelvar/hostif/feature_settings.h"
#include "kelvar/hostif/general_settings.h"
#include "kelvar/hostif/xc_settings.h"
#include "kelvar/platform/keys.h"
#include "kelvar/setup/setup_state.h"
#include "kelvar/ui/choice_list.h"
#include "kelvar/ui/edit_field.h"
#include "kelvar/ui/feature_set.h"
#include "kelvar/ui/input_buffers.h"
#include "kelvar/ui/message_box.h"
#include "kelvar/ui/screen_panels.h"
#include "sim/board/errors.h"
#include "sim/board/keyboard.h"
#include "tests/hostif/hostif_fixture.h"

namespace setup_test {

// Keys handed out one per wait; the screen of every wait is kept.
class ScriptedKeys : public sim::KeySource {
 public:
  explicit ScriptedKeys(sim::Board& board) : board_(board) {}
  void Poll(sim::Keyboard&) override {}
  void WaitForKey(sim::Keyboard& keyboard) override {
    std::string screen;
    const sim::TextPage& page = board_.video.Page(board_.video.ShownPage());
    for (int row = 0; row < 25; ++row)
      screen += page.RowText(row) + "\n";
    screens.push_back(screen);
    if (keys.empty()) throw sim::RunError("the firmware waits for a key the test did not give");
    keyboard.Push(keys.front());
    keys.pop_front();
  }
  std::deque<uint16_t> keys;
  std::vector<std::string> screens;

 private:
  sim::Board& board_;
};

// The toolkit's static records as the image stores them.
struct PristineRecords {
  kelvar::Panel editField = kelvar::gEditField;
  kelvar::EditControl editControl = kelvar::gEditControl;
  kelvar::Panel messagePanel = kelvar::gMessagePanel;
  kelvar::Panel bannerBar = kelvar::gBannerBar;
  kelvar::Panel menuFrame = kelvar::gMenuFrame;
  kelvar::Menu choiceList = kelvar::ChoiceList;
};
inline const PristineRecords kPristine;

class SetupTest : public testing_support::HostIfTest {
 protected:
  void SetUp() override {
    HostIfTest::SetUp();
    kelvar::gEditField = kPristine.editField;
    kelvar::gEditControl = kPristine.editControl;
    kelvar::gMessagePanel = kPristine.messagePanel;
    kelvar::gBannerBar = kPristine.bannerBar;
    kelvar::gMenuFrame = kPristine.menuFrame;
    kelvar::ChoiceList = kPristine.choiceList;
    kelvar::gActiveFeatureSet = kelvar::FeatureSet::KTR;
    kelvar::gTitleMode = false;
    std::memset(&kelvar::gSharedText, 0, sizeof kelvar::gSharedText);
    std::memset(&kelvar::gPasswordText, 0, sizeof kelvar::gPasswordText);
    std::memset(kelvar::gNumberBuffer, 0, sizeof kelvar::gNumberBuffer);
    std::memset(kelvar::gHostNameBuffer, 0, sizeof kelvar::gHostNameBuffer);
    std::memset(kelvar::gDomainNameBuffer, 0, sizeof kelvar::gDomainNameBuffer);
    std::memset(kelvar::gIpv6AddressBuffer, 0, sizeof kelvar::gIpv6AddressBuffer);
    std::memset(&kelvar::gFeatureSettings, 0, sizeof kelvar::gFeatureSettings);
    std::memset(&kelvar::gXcSettings, 0, sizeof kelvar::gXcSettings);
    std::memset(&kelvar::gGeneralSettings, 0, sizeof kelvar::gGeneralSettings);
    kelvar::gSetup = kelvar::SetupState{};
    kelvar::gSetup.frame = &frame;
    kelvar::ResetFeatureSettingsState();
    kelvar::ResetGeneralSettingsState();
    std::strcpy(kelvar::gBannerText,
                "Tarel(R) Xcelon BIOS Extension v7.0.0.0033/Tarel(R) XC v7.0.0.1033\n"
                "Copyright (C) Tarel Corporation. All rights reserved.\n\n");

    board.keyboard.SetSource(&source);
    kelvar::OpenConsole();
    kelvar::gConsole.scrollEnabled = 0;
    kelvar::InitScreenPanels();
  }
  void TearDown() override {
    board.keyboard.SetSource(nullptr);
    HostIfTest::TearDown();
  }

  void Keys(std::initializer_list<uint32_t> keys) {
    for (uint32_t k : keys)
      source.keys.push_back(static_cast<uint16_t>(k));
  }
  // Printable characters, then Enter.
  void Enter(const std::string& text) {
    for (char c : text)
      source.keys.push_back(static_cast<uint8_t>(c));
    source.keys.push_back(kelvar::KEY_ENTER);
  }
  // Down `n` times, then Enter: picks the n-th shown item of a menu or chooser.
  void Pick(int n) {
    for (int i = 0; i < n; ++i)
      source.keys.push_back(kelvar::KEY_DOWN);
    source.keys.push_back(kelvar::KEY_ENTER);
  }

  // Whether any screen the user waited on showed `text`.
  bool Saw(const std::string& text) const {
    for (const std::string& s : source.screens)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  // The screen of the last wait.
  const std::string& LastScreen() const { return source.screens.back(); }
  bool AllKeysUsed() const { return source.keys.empty(); }

  kelvar::ParameterFrame frame{};
  ScriptedKeys source{board};
};

}  // namespace setup_test
