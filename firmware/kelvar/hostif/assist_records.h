// Records of the remote-assistance commands (group 0x09). On the wire a text
// is a `WireText`: a 16-bit length and that many bytes, no terminator, the
// next field right behind it. Unpacked, a text is a 16-bit length and an
// area of fixed size; the length is stored as received and the area takes
// the bytes that fit (see assist_commands.h).
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace kelvar {

constexpr uint16_t kAssistTextArea = 80;
constexpr uint16_t kAssistIdSize = 16;
constexpr uint16_t kShortEntries = 8;
constexpr uint16_t kLongEntries = 5;
constexpr uint16_t kLongEntryText2Cut = 35;  // characters of a long entry's second text kept
constexpr uint16_t kEnvironmentSlots = 11;
constexpr uint16_t kProviderSlots = 8;

#pragma pack(push, 1)

// The head of a text on the wire; `length` bytes follow.
struct WireText {
  uint16_t length;
};
static_assert(sizeof(WireText) == 2);

// A text as requests carry it, and as records hold it once unpacked.
struct FixedText {
  uint16_t length;
  char text[kAssistTextArea];
};
static_assert(sizeof(FixedText) == 82);
static_assert(offsetof(FixedText, text) == 2);

struct ProviderRecord {
  uint8_t id[kAssistIdSize];
  FixedText name;
  FixedText phone;
  FixedText third;  // carried, not used
};
static_assert(sizeof(ProviderRecord) == 262);
static_assert(offsetof(ProviderRecord, phone) == 98);

struct AssistanceShortEntry {
  uint32_t value;
  FixedText text;
};
static_assert(sizeof(AssistanceShortEntry) == 86);

struct AssistanceLongEntry {
  FixedText text1;
  uint32_t flags;  // bit 1: the three values are on the wire
  uint8_t id[kAssistIdSize];
  FixedText text2;  // at most 35 characters kept
  FixedText text3;
  FixedText text4;
  uint32_t value;
  FixedText text5;
  uint32_t extra[3];
};
static_assert(sizeof(AssistanceLongEntry) == 446);
static_assert(offsetof(AssistanceLongEntry, flags) == 82);
static_assert(offsetof(AssistanceLongEntry, text2) == 102);
static_assert(offsetof(AssistanceLongEntry, value) == 348);
static_assert(offsetof(AssistanceLongEntry, extra) == 434);

struct AssistanceConnectionData {
  uint8_t firstId[kAssistIdSize];
  FixedText textA;
  uint32_t valueA;
  FixedText textB;
  uint32_t shortCount;  // as received; at most 8 entries are unpacked
  AssistanceShortEntry shortEntries[kShortEntries];
  uint8_t secondId[kAssistIdSize];
  FixedText textC;
  uint32_t longCount;  // as received; at most 5 entries are unpacked
  AssistanceLongEntry longEntries[kLongEntries];
};
static_assert(offsetof(AssistanceConnectionData, valueA) == 98);
static_assert(offsetof(AssistanceConnectionData, shortCount) == 184);
static_assert(offsetof(AssistanceConnectionData, shortEntries) == 188);
static_assert(offsetof(AssistanceConnectionData, secondId) == 876);
static_assert(offsetof(AssistanceConnectionData, longCount) == 974);
static_assert(offsetof(AssistanceConnectionData, longEntries) == 978);
static_assert(sizeof(AssistanceConnectionData) == 3208);

#pragma pack(pop)

}  // namespace kelvar
