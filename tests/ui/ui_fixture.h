// A console opened on a fresh simulated board, as the setup runs it (scrolling
// off, screen panels made), with every static record of the toolkit put back
// to what the image stores, plus key and screen helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "kelvar/platform/console.h"
#include "kelvar/platform/keys.h"
#include "kelvar/ui/choice_list.h"
#include "kelvar/ui/edit_field.h"
#include "kelvar/ui/feature_set.h"
#include "kelvar/ui/input_buffers.h"
#include "kelvar/ui/message_box.h"
#include "kelvar/ui/panel.h"
#include "kelvar/ui/screen_panels.h"
#include "sim/board/errors.h"
#include "tests/support/board_fixture.h"
#include "tests/support/screen_capture.h"

namespace ui_test {

// The toolkit's static records as the image stores them, taken before any test runs.
struct PristineUi {
  kelvar::Panel editField = kelvar::gEditField;
  kelvar::EditControl editControl = kelvar::gEditControl;
  kelvar::Panel messagePanel = kelvar::gMessagePanel;
  kelvar::Panel bannerBar = kelvar::gBannerBar;
  kelvar::Panel menuFrame = kelvar::gMenuFrame;
  kelvar::Menu choiceList = kelvar::ChoiceList;
};
inline const PristineUi kPristine;

// Banner of the test screens: product and version, then the maker's notice.
inline constexpr char kTestBanner[] =
    "Tarel(R) Xcelon BIOS Extension v7.0.0.0033/Tarel(R) XC v11.8.50.3425\n"
    "Copyright (C) Tarel Corporation. All rights reserved.\n";

// Same characters and attributes in every cell.
inline bool SameCells(const sim::TextPage& a, const sim::TextPage& b) {
  for (size_t i = 0; i < a.cells.size(); ++i)
    if (a.cells[i].ch != b.cells[i].ch || a.cells[i].attr != b.cells[i].attr) return false;
  return true;
}

class UiTest : public testing_support::BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    kelvar::gEditField = kPristine.editField;
    kelvar::gEditControl = kPristine.editControl;
    kelvar::gMessagePanel = kPristine.messagePanel;
    kelvar::gBannerBar = kPristine.bannerBar;
    kelvar::gMenuFrame = kPristine.menuFrame;
    kelvar::ChoiceList = kPristine.choiceList;
    kelvar::gActiveFeatureSet = kelvar::FeatureSet::KTR;
    kelvar::gTitleMode = false;
    kelvar::gHashKind = 0;
    std::memset(&kelvar::gSharedText, 0, sizeof kelvar::gSharedText);
    std::memset(&kelvar::gPasswordText, 0, sizeof kelvar::gPasswordText);
    std::memset(kelvar::gNumberBuffer, 0, sizeof kelvar::gNumberBuffer);
    std::memset(kelvar::gHostNameBuffer, 0, sizeof kelvar::gHostNameBuffer);
    std::memset(kelvar::gDomainNameBuffer, 0, sizeof kelvar::gDomainNameBuffer);
    std::memset(kelvar::gIpv6AddressBuffer, 0, sizeof kelvar::gIpv6AddressBuffer);
    std::memset(kelvar::gHashViewBuffer, 0, sizeof kelvar::gHashViewBuffer);
    std::memset(kelvar::gFullHashBuffer, 0, sizeof kelvar::gFullHashBuffer);
    std::strcpy(kelvar::gBannerText, kTestBanner);

    kelvar::OpenConsole();
    kelvar::gConsole.scrollEnabled = 0;  // the setup runs with scrolling off
    kelvar::InitScreenPanels();
  }

  void Keys(std::initializer_list<uint32_t> keys) {
    for (uint32_t k : keys)
      board.keyboard.Push(static_cast<uint16_t>(k));
  }
  void Keys(const std::vector<uint32_t>& keys) {
    for (uint32_t k : keys)
      board.keyboard.Push(static_cast<uint16_t>(k));
  }
  // Printable characters as the keyboard reports them (only the character
  // byte matters to the fields).
  void Type(const std::string& text) {
    for (char c : text)
      board.keyboard.Push(static_cast<uint8_t>(c));
  }

  const sim::TextPage& Shown() const { return board.video.Page(board.video.ShownPage()); }
  std::string ShownRow(int row) const { return Row(board.video.ShownPage(), row); }
  uint8_t ShownAttr(int row, int column) const {
    return Attr(board.video.ShownPage(), row, column);
  }
  // The characters of a stretch of a shown row.
  std::string ShownText(int row, int column, int count) const {
    return Shown().RowText(row).substr(column, count);
  }

  // Runs a key loop until it waits for a key that was never pressed; the
  // screen then shows what the user sees at that moment.
  template <typename F>
  void RunUntilWaiting(F loop) {
    EXPECT_THROW(loop(), sim::RunError) << "the loop ended instead of waiting for a key";
  }

  // The main menu screen of the setup with its five items, as a background.
  void ShowSampleMenuScreen() {
    static kelvar::MenuItem items[] = {
        kelvar::ShownItem("Tarel(R) XC General Settings     \x10"),
        kelvar::ShownItem("Tarel(R) KTR Configuration       \x10"),
        kelvar::ShownItem("Tarel(R) OEM Debug Configuration      \x10"),
        kelvar::ShownItem("System Summary"),
        kelvar::ShownItem("Exit"),
    };
    sampleMenu = kelvar::StandardMenu(24, 3, 55, 8, 0, items, 5);
    kelvar::ShowMenuScreen(kelvar::kMainMenuTitle, &sampleMenu, kelvar::kMenuKeyHelp, nullptr);
  }
  kelvar::Menu sampleMenu{};

  void ExpectScreen(const std::string& name) {
    const std::string diff =
        testing_support::CompareWithGolden(Shown(), "tests/ui/golden/" + name + ".txt");
    if (!diff.empty()) ADD_FAILURE() << diff;
  }
};

}  // namespace ui_test
