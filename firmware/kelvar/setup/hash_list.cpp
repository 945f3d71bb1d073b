/*
 * Shows and edits a certificate hash table as a list menu. RunHashList first compacts the used
 * slots to the front, moving the saved copies with them, then builds one row per slot. In the
 * list, Enter views a hash, Insert adds one, Delete removes a custom one, and either plus key
 * flips its active flag. Each edit sets kMarkChanged in the table's change word and ends the list
 * at once.
 */
#include "kelvar/setup/hash_list.h"

#include "kelvar/hostif/settings_common.h"
#include "kelvar/platform/keys.h"
#include "kelvar/platform/text.h"
#include "kelvar/setup/feature_texts.h"
#include "kelvar/setup/hash_text.h"
#include "kelvar/setup/text_builder.h"
#include "kelvar/ui/input_buffers.h"
#include "kelvar/ui/menu_tables.h"
#include "kelvar/ui/message_box.h"
#include "kelvar/ui/prompt_input.h"
#include "kelvar/ui/screen_panels.h"

namespace kelvar {

namespace {

const char kHeader[] = "Hash Name                            Active    Default    Algorithm Type";

// The rows of the list, one per used slot, in slot order.
char gHashRows[kHashSlots][kHashRowSize];
// Menu items built over gHashRows, rebuilt on every RunHashList call.
MenuItem gHashItems[kHashSlots];

constexpr uint32_t kViewTextSize = 400;
// View's text is built here through a TextBuilder started with this size.
char gViewText[kViewTextSize];

void SwapSlots(HashSlot* a, HashSlot* b) {
  HashSlot t = *a;
  *a = *b;
  *b = t;
}

// The name is copied up to nameLength, the column width or a NUL, whichever comes first, and
// always ends with a NUL. Default and Active show [*] for 1, [ ] for 0 and UNKNOWN for any other
// value.
void View(const HashSlot& slot) {
  char name[kHashNameColumn + 1];
  uint32_t n = 0;
  for (; n < slot.nameLength && n < kHashNameColumn && slot.name[n] != '\0'; ++n)
    name[n] = slot.name[n];
  name[n] = '\0';
  TextBuilder text = StartText(gViewText, kViewTextSize);
  AppendFormat(&text, "\n%s %s \n", "Hash Name:", name);
  AppendFormat(&text, "%s ", "Hash Data:");
  AppendDigestRows(&text, slot.digest, slot.algorithm);
  const uint32_t isDefault = slot.isDefault, active = slot.active;
  AppendFormat(&text, "%s %s \n", "Default:",
               isDefault == 1   ? "[*]"
               : isDefault == 0 ? "[ ]"
                                : "UNKNOWN");
  AppendFormat(&text, "%s %s \n", "Active:", active == 1 ? "[*]" : active == 0 ? "[ ]" : "UNKNOWN");
  ShowTextBox(gViewText, kNoticeStyle, 10, 9, 65, 8, 0, nullptr);
}

// Asks the three algorithms in turn until one gets an answer of 1, returning 1, 2 or 3. No other
// answer leaves the loop.
uint8_t AskAlgorithm() {
  for (;;) {
    if (MessageBox("SHA1?(Y/N)", kQuestionStyle) == 1) return 1;
    if (MessageBox("SHA256?(Y/N)", kQuestionStyle) == 1) return 2;
    if (MessageBox("SHA384?(Y/N)", kQuestionStyle) == 1) return 3;
    MessageBox("Please Choose a supported Hash Algorithm", kErrorNoticeStyle);
  }
}

// Cleared before each hash prompt so an earlier try's text does not reach the next parse.
void ClearHashEntry() {
  FillBytes(gHashViewBuffer, 0, kHashViewBufferSize);
  FillBytes(gFullHashBuffer, 0, kFullHashBufferSize);
}

void NoRoomNotice() {
  MessageBox("Cannot add another customized hash.\nPlease delete a hash before adding.",
             kNoticeStyle);
}

// Takes the first empty slot. Nothing is written until every answer is in, so an Esc at either
// prompt leaves the slot empty and no change mark set.
void Add(CertificateHashTable* table) {
  HashSlot* slot = nullptr;
  for (uint32_t i = 0; i < kHashSlots && slot == nullptr; ++i)
    if (HashSlotEmpty(table->slots[i])) slot = &table->slots[i];
  if (slot == nullptr) {
    // Every slot is taken (default hashes included): there is nowhere to
    // put another one.
    NoRoomNotice();
    return;
  }

  // Cleared before the prompt. The name is then taken from it up to the first NUL or
  // kHashNameColumn characters.
  FillBytes(&gSharedText, 0, sizeof gSharedText);
  if (PromptInput(INPUT_HASH_NAME, "#C0fEnter Hash Name\n", 0) == KEY_ESC) return;
  char name[kHashNameColumn + 1];
  uint32_t nameLength = 0;
  for (; nameLength < kHashNameColumn && gSharedText.text[nameLength] != '\0'; ++nameLength)
    name[nameLength] = gSharedText.text[nameLength];
  name[nameLength] = '\0';

  const uint8_t algorithm = AskAlgorithm();
  uint8_t digest[kHashDigestArea];
  // Repeats until the parsed digit count equals CertificateDigits for the chosen algorithm.
  // gHashKind is set again before each prompt.
  for (;;) {
    ClearHashEntry();
    gHashKind = algorithm;
    if (PromptInput(INPUT_CERTIFICATE_HASH,
                    "#C0fEnter Certificate (e.g. "
                    "ABCD-1234-ABCD-1234-ABCD-1234-ABCD-1234-ABCD-1234)\n",
                    0) == KEY_ESC)
      return;
    const int32_t digits = ParseCertificateText(gFullHashBuffer, digest, sizeof digest);
    if (digits == static_cast<int32_t>(CertificateDigits(algorithm))) break;
    MessageBox("Invalid Hash Certificate Entered - Try Again", kErrorNoticeStyle);
  }
  // Any answer other than 1 leaves the new hash inactive.
  const int32_t active = MessageBox("Set this hash certificate as active? (Y/N)", kQuestionStyle);

  // Zeroed first so the bytes past the name stay zero. The hash is marked custom and added here,
  // and it gets kHashHandleNew.
  FillBytes(slot, 0, sizeof *slot);
  CopyBytes(slot->name, name, static_cast<uint16_t>(nameLength));
  slot->nameLength = static_cast<uint16_t>(nameLength);
  CopyBytes(slot->digest, digest, kHashDigestArea);
  slot->isDefault = 0;
  slot->addedHere = 1;
  slot->handle = kHashHandleNew;
  slot->active = active == 1 ? 1 : 0;
  slot->algorithm = algorithm;
  table->changeWord |= kMarkChanged;
}

void Delete(CertificateHashTable* table, HashSlot* slot) {
  if (MessageBox("Delete this certificate hash? (Y/N)", kQuestionStyle) == 0) return;
  // Only the table slot is zeroed; its entry among the saved copies keeps the old values.
  FillBytes(slot, 0, sizeof *slot);
  table->changeWord |= kMarkChanged;
}

void ChangeActive(CertificateHashTable* table, HashSlot* slot) {
  if (MessageBox("Change the active state of this hash? (Y/N)", kQuestionStyle) == 0) return;
  slot->active = slot->active == 0 ? 1 : 0;
  table->changeWord |= kMarkChanged;
}

}  // namespace

// Moves every used slot to the front, keeping their order, and returns their count. Example: with
// used slots 0, 2 and 3, slot 2 swaps with empty slot 1, then slot 3 swaps with slot 2, now empty,
// giving 3. Either out pointer may be null.
uint32_t CompactHashTable(CertificateHashTable* table, HashSlot* saved, uint32_t* customised) {
  uint32_t used = 0;
  uint32_t custom = 0;
  for (uint32_t i = 0; i < kHashSlots; ++i) {
    if (HashSlotEmpty(table->slots[i])) continue;
    if (table->slots[i].isDefault == 0) ++custom;
    if (i != used) {
      // The slot changes place together with its saved copy; the empty slot
      // it lands on (and the saved copy beside it, which the save still
      // needs to delete a hash the user removed) move to where it was.
      SwapSlots(&table->slots[used], &table->slots[i]);
      if (saved != nullptr) SwapSlots(&saved[used], &saved[i]);
    }
    ++used;
  }
  if (customised != nullptr) *customised = custom;
  return used;
}

void RunHashList(CertificateHashTable* table, const char* title, Menu* menu) {
  uint32_t customised = 0;
  // After compaction, row i is slot i, so the menu's selected index addresses table->slots
  // directly.
  const uint32_t used = CompactHashTable(table, savedCertificateHashes, &customised);
  // An empty table gets no list: it offers an add and returns whatever the answer.
  if (used == 0) {
    if (MessageBox("There were no hashes detected in the system.\n\nDo you want to add a hash? "
                   "(Y/N)",
                   kQuestionStyle) == 1)
      Add(table);
    return;
  }
  for (uint32_t i = 0; i < used; ++i) {
    const HashSlot& slot = table->slots[i];
    FormatHashRow(gHashRows[i], kHashRowSize, slot.name, slot.nameLength, slot.active,
                  slot.isDefault, slot.algorithm);
    gHashItems[i] = ShownItem(gHashRows[i]);
  }
  gHashListMenu.items = gHashItems;
  gHashListMenu.itemCount = static_cast<int32_t>(used);
  gHashListMenu.header = kHeader;
  gHashListMenu.selected = -1;
  gHashListMenu.highlightRow = 0;

  // Only views, refused adds or deletes and other keys come back round. Every edit returns, so the
  // rows are never shown out of date.
  for (;;) {
    ShowMenuScreen(title, menu, kHashListKeyHelp, PartialUnprovisionNote());
    const uint32_t key = RunMenu(&gHashListMenu);
    const int32_t selected = gHashListMenu.selected;
    // Esc or a selection outside the rows ends the list.
    if (key == KEY_ESC || selected < 0 || selected >= static_cast<int32_t>(used)) return;
    HashSlot* slot = &table->slots[selected];
    switch (key) {
      case KEY_ENTER:
        View(*slot);
        break;
      case KEY_INSERT:
        // Needs both fewer than kMaxCustomHashes custom hashes and a free slot. Add also looks for
        // the empty slot itself.
        if (customised < kMaxCustomHashes && used < kHashSlots) {
          Add(table);
          return;
        }
        NoRoomNotice();
        break;
      case KEY_DELETE:
        // A default hash is refused with a notice, and the list stays open.
        if (slot->isDefault != 0) {
          MessageBox("\nDefault Hashes cannot be deleted - Try again", kNoticeStyle);
          break;
        }
        Delete(table, slot);
        return;
      case KEY_MAIN_PLUS:
      case KEY_KEYPAD_PLUS:
        ChangeActive(table, slot);
        return;
      default:
        break;
    }
  }
}

}  // namespace kelvar
