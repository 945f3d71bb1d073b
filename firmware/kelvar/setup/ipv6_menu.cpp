// The IPv6 configuration of the wired and the wireless interface. Edits go
// into a working copy that replaces the record's block when the menu is left
// with a change, so a visit without a change writes nothing back.
#include "kelvar/hostif/feature_settings.h"
#include "kelvar/hostif/link_services.h"
#include "kelvar/hostif/settings_common.h"
#include "kelvar/platform/keys.h"
#include "kelvar/platform/text.h"
#include "kelvar/setup/chooser.h"
#include "kelvar/setup/feature_state.h"
#include "kelvar/setup/ipv6_text.h"
#include "kelvar/setup/network_menus.h"
#include "kelvar/ui/input_buffers.h"
#include "kelvar/ui/menu_function.h"
#include "kelvar/ui/menu_tables.h"
#include "kelvar/ui/message_box.h"
#include "kelvar/ui/prompt_input.h"

namespace kelvar {

namespace {

// Set in an interface's IPv6 mark word when its block holds edits; it also decides whether the
// next visit reloads the block.
constexpr uint32_t kChanged = 1u << 1;
constexpr uint32_t kIpv6Selector = 0x20000;
// The interfaceIdType for a manual ID; it matches index 2, " [ ] Manual ID", in the chooser texts.
constexpr uint32_t kManualId = 2;
// The interface ID field is 17 bytes with its terminator.
constexpr uint32_t kInterfaceIdChars = sizeof(Ipv6Settings::interfaceId) - 1;

// Rows 3 to 6 are the four address fields that AddressFieldOf maps. The wireless menu has only
// rows 0 to 2 and Previous Menu.
enum Ipv6Item : int32_t {
  ITEM_FEATURE = 0,
  ITEM_ID_TYPE = 1,
  ITEM_ID = 2,
  ITEM_ADDRESS = 3,
  ITEM_ALTERNATE_DNS = 6,
};

// The state of one menu visit, handed to the update and action callbacks as their context. working
// is the copy being edited, workingFlags is the mark word to write back, and changed decides
// whether anything is copied back on exit.
struct Ipv6Visit {
  uint32_t interfaceSelector;
  Ipv6Settings* record;
  uint32_t workingFlags;
  Ipv6Settings working;
  bool changed;
};

// Compares as C strings within size bytes: equal through a shared NUL, or through all size bytes
// when neither ends earlier.
bool SameText(const char* a, const char* b, uint32_t size) {
  for (uint32_t i = 0; i < size; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == '\0') return true;
  }
  return true;
}

// Stores `text` into a zero-padded field of `size` bytes, clearing what a
// longer earlier text left behind.
void StoreText(char* field, uint32_t size, const char* text) {
  FillBytes(field, 0, static_cast<uint16_t>(size));
  // A text of size characters or more fills the field with no terminator.
  for (uint32_t i = 0; i < size && text[i] != '\0'; ++i)
    field[i] = text[i];
}

// Copies a zero-padded field into an input buffer with its terminator.
void LoadText(char* buffer, uint32_t bufferSize, const char* field, uint32_t size) {
  // The buffer is cleared first and the copy stops at bufferSize-1, so the buffer always ends with
  // a NUL, even when the field is full.
  FillBytes(buffer, 0, static_cast<uint16_t>(bufferSize));
  for (uint32_t i = 0; i < size && i + 1 < bufferSize && field[i] != '\0'; ++i)
    buffer[i] = field[i];
}

bool ToggleIpv6(Ipv6Visit& visit) {
  uint32_t state = visit.record->enabled;
  // The toggle starts from the record's state, not from the working copy, and state is read back
  // afterwards as the new state. A nonzero result is a refusal and counts as no change.
  if (ToggleFeatureState(kIpv6Selector, state, visit.interfaceSelector) != 0) {
    MessageBox("Error - IPV6 change rejected", kErrorNoticeStyle);
    return false;
  }
  // A toggle that lands on the working copy's state is not a change.
  if (state == visit.working.enabled) return false;
  visit.working.enabled = state;
  visit.record->enabled = state;  // the next toggle starts from the new state
  return true;
}

bool ChooseIdType(Ipv6Visit& visit) {
  static const char* const kTexts[] = {" [ ] Random ID", " [ ] Tarel ID", " [ ] Manual ID"};
  Choices choices;
  const int32_t current = static_cast<int32_t>(visit.working.interfaceIdType);
  const int32_t chosen = RunChooser(choices, kTexts, 3, current);
  // Esc (kNoChoice) or choosing the current type again changes nothing.
  if (chosen == kNoChoice || chosen == current) return false;
  visit.working.interfaceIdType = static_cast<uint32_t>(chosen);
  return true;
}

bool EditInterfaceId(Ipv6Visit& visit) {
  char* field = visit.working.interfaceId;
  const uint32_t size = sizeof visit.working.interfaceId;
  // One byte larger than the 17-byte field, so a full field still copies with a NUL for SameText.
  char before[sizeof visit.working.interfaceId + 1];
  LoadText(before, sizeof before, field, size);
  for (;;) {
    LoadText(gSharedText.text, sizeof gSharedText.text, field, size);
    if (PromptInput(INPUT_IPV6_INTERFACE_ID, "#C0fInterface ID\n", 0) == KEY_ESC) return false;
    // An unchanged ID leaves as no change before its length is checked.
    if (SameText(gSharedText.text, before, sizeof before)) return false;
    if (TextLength(gSharedText.text) <= kInterfaceIdChars) break;
    // The field takes 17 characters, the record 16 and its terminator.
    MessageBox("Interface ID too long (at most 16 characters) - Try Again", kErrorNoticeStyle);
  }
  // Input of 16 characters or fewer leaves the 17th byte of the field as its terminator.
  StoreText(field, size, gSharedText.text);
  return true;
}

bool EditAddress(char* field) {
  LoadText(gIpv6AddressBuffer, kIpv6AddressBufferSize, field, kIpv6TextSize);
  if (PromptInput(INPUT_IPV6_ADDRESS,
                  "#C0fIPV6 address (e.g. 2001:db8::1428:57ab or any other valid IPV6 address)\n",
                  0) == KEY_ESC)
    return false;
  // An entry equal to the field returns without being validated.
  if (SameText(gIpv6AddressBuffer, field, kIpv6TextSize)) return false;
  // An invalid address leaves the field as it was; unlike the interface ID, the prompt is not
  // repeated.
  if (IsIpv6Text(gIpv6AddressBuffer) == 0) {
    MessageBox("Invalid IPV6 Address", kErrorNoticeStyle);
    return false;
  }
  StoreText(field, kIpv6TextSize, gIpv6AddressBuffer);
  return true;
}

// Rows 3 to 6 give the address, default router, preferred DNS and alternate DNS fields; any other
// index falls to alternateDns.
char* AddressFieldOf(Ipv6Settings& settings, int32_t index) {
  switch (index) {
    case ITEM_ADDRESS:
      return settings.address;
    case ITEM_ADDRESS + 1:
      return settings.defaultRouter;
    case ITEM_ADDRESS + 2:
      return settings.preferredDns;
    default:
      return settings.alternateDns;
  }
}

void UpdateIpv6Menu(Menu* menu, void* context) {
  const Ipv6Visit& visit = *static_cast<Ipv6Visit*>(context);
  const bool enabled = visit.working.enabled == 1;
  // Every row between the feature row and Previous Menu shows only while the working copy has
  // enabled == 1. Because the bound is itemCount, the loop serves both the wired menu and the
  // shorter wireless one.
  for (int32_t i = ITEM_ID_TYPE; i < menu->itemCount - 1; ++i)
    ShowMenuItem(menu, i, enabled);
  // The ID row also needs the manual ID type in the working copy.
  ShowMenuItem(menu, ITEM_ID, enabled && visit.working.interfaceIdType == kManualId);
}

MenuActionResult Ipv6Action(int32_t index, void* context) {
  Ipv6Visit& visit = *static_cast<Ipv6Visit*>(context);
  bool changed = false;
  switch (index) {
    case ITEM_FEATURE:
      changed = ToggleIpv6(visit);
      break;
    case ITEM_ID_TYPE:
      changed = ChooseIdType(visit);
      break;
    case ITEM_ID:
      changed = EditInterfaceId(visit);
      break;
    default:
      changed = EditAddress(AddressFieldOf(visit.working, index));
      break;
  }
  // A change sets kChanged in the mark word copy and sets the flag that makes RunIpv6Menu write
  // the working copy back.
  if (changed) {
    visit.workingFlags |= kChanged;
    visit.changed = true;
  }
  return MENU_STAY;
}

}  // namespace

int RunIpv6Menu(uint32_t interfaceSelector) {
  const bool wired = interfaceSelector == kWiredInterface;
  FeatureSettings& f = gFeatureSettings;
  // The record is packed: its mark words are read and written by name.
  const uint32_t flags = wired ? f.wiredIpv6Mark : f.wirelessIpv6Mark;
  Ipv6Settings& block = wired ? f.wiredIpv6 : f.wirelessIpv6;

  if ((flags & kChanged) == 0) {
    // Nothing edited since the record was loaded: read what the coprocessor holds.
    Ipv6Status& status = wired ? f.wiredIpv6Status : f.wirelessIpv6Status;
    // Both are cleared before the read. If the read fails, the menu is not run and the cleared
    // block stays.
    FillBytes(&block, 0, sizeof block);
    FillBytes(&status, 0, sizeof status);
    if (ReadIpv6Configuration(interfaceSelector, &status, &block) != 0) {
      MessageBox("Tarel(R) Error - IPV6 Interface Settings failed", kErrorNoticeStyle);
      return 1;
    }
  }

  // Its address is the context that RunMenuFunction hands to UpdateIpv6Menu and Ipv6Action.
  static Ipv6Visit visit;  // one IPv6 menu at a time
  visit.interfaceSelector = interfaceSelector;
  visit.record = &block;
  visit.workingFlags = flags;
  // Edits go only to this copy until the menu returns.
  CopyBytes(&visit.working, &block, sizeof block);
  visit.changed = false;

  Menu* menu = wired ? &gWiredIpv6Menu : &gWirelessIpv6Menu;
  if (wired) {
    static const char* const kItems[] = {"IPV6 Feature Selection",     "IPV6 Interface ID Type",
                                         "IPV6 Interface ID",          "IPV6 Address",
                                         "IPV6 Default Router",        "Preferred DNS IPV6 Address",
                                         "Alternate DNS IPV6 Address", "Previous Menu"};
    SetMenuItemTexts(menu, kItems);
  } else {
    static const char* const kItems[] = {"IPV6 Feature Selection", "IPV6 Interface ID Type",
                                         "IPV6 Interface ID", "Previous Menu"};
    SetMenuItemTexts(menu, kItems);
  }
  ShowMenuItem(menu, ITEM_FEATURE, true);
  // The last row, Previous Menu, shows in both menus whatever the state.
  ShowMenuItem(menu, menu->itemCount - 1, true);
  const MenuFunction function = {wired ? "#C0f[#C09WIRED LAN IPV6 CONFIGURATION#C0f]"
                                       : "#C0f[#C09WIRELESS LAN IPV6 CONFIGURATION#C0f]",
                                 menu,
                                 nullptr,
                                 UpdateIpv6Menu,
                                 Ipv6Action,
                                 false};
  RunMenuFunction(function, &visit);

  // Only a visit with a change writes the block and its mark word back. The kChanged mark then
  // keeps the next visit from reloading the block over the edits.
  if (visit.changed) {
    CopyBytes(&block, &visit.working, sizeof block);
    if (wired)
      f.wiredIpv6Mark = visit.workingFlags;
    else
      f.wirelessIpv6Mark = visit.workingFlags;
  }
  // Returns 1 on every path, including a failed read.
  return 1;
}

}  // namespace kelvar
