// Simple text input and output protocols (the console).
#pragma once

#include "drivers/uefi/types.h"

namespace uefi {

struct InputKey {
  uint16_t scanCode;
  Char16 unicodeChar;
};
// Two 16-bit fields make four bytes. ReadKeyStroke fills the caller's InputKey in place, so the
// layout must match exactly.
static_assert(sizeof(InputKey) == 4);

struct SimpleTextInputProtocol {
  Status(EFIAPI* Reset)(SimpleTextInputProtocol* self, bool extendedVerification);
  Status(EFIAPI* ReadKeyStroke)(SimpleTextInputProtocol* self, InputKey* key);
  Event waitForKey;
};
// The two function pointers take 8 bytes each, which puts ReadKeyStroke at 0x08 and the waitForKey
// event at 0x10.
static_assert(offsetof(SimpleTextInputProtocol, ReadKeyStroke) == 0x08);
static_assert(offsetof(SimpleTextInputProtocol, waitForKey) == 0x10);

struct SimpleTextOutputMode {
  int32_t maxMode;
  int32_t mode;
  int32_t attribute;
  int32_t cursorColumn;
  int32_t cursorRow;
  bool cursorVisible;
};
// Five int32 fields take 20 bytes and the bool sits at offset 20. The struct's 4-byte alignment
// then pads it to 24.
static_assert(sizeof(SimpleTextOutputMode) == 24);

struct SimpleTextOutputProtocol {
  Status(EFIAPI* Reset)(SimpleTextOutputProtocol* self, bool extendedVerification);
  Status(EFIAPI* OutputString)(SimpleTextOutputProtocol* self, const Char16* string);
  Status(EFIAPI* TestString)(SimpleTextOutputProtocol* self, const Char16* string);
  // The column and row counts come back through the two out-pointers; the return value carries
  // only the status.
  Status(EFIAPI* QueryMode)(SimpleTextOutputProtocol* self, uint64_t modeNumber, uint64_t* columns,
                            uint64_t* rows);
  Status(EFIAPI* SetMode)(SimpleTextOutputProtocol* self, uint64_t modeNumber);
  Status(EFIAPI* SetAttribute)(SimpleTextOutputProtocol* self, uint64_t attribute);
  Status(EFIAPI* ClearScreen)(SimpleTextOutputProtocol* self);
  Status(EFIAPI* SetCursorPosition)(SimpleTextOutputProtocol* self, uint64_t column, uint64_t row);
  Status(EFIAPI* EnableCursor)(SimpleTextOutputProtocol* self, bool visible);
  // The mode pointer follows nine function pointers, so its offset is 9 × 8 = 0x48, as the
  // assertion below checks.
  SimpleTextOutputMode* mode;
};
// Only the members the drivers call, and the mode pointer, are pinned here. Reordering any slot
// before them makes the build fail.
static_assert(offsetof(SimpleTextOutputProtocol, OutputString) == 0x08);
static_assert(offsetof(SimpleTextOutputProtocol, QueryMode) == 0x18);
static_assert(offsetof(SimpleTextOutputProtocol, SetAttribute) == 0x28);
static_assert(offsetof(SimpleTextOutputProtocol, ClearScreen) == 0x30);
static_assert(offsetof(SimpleTextOutputProtocol, SetCursorPosition) == 0x38);
static_assert(offsetof(SimpleTextOutputProtocol, mode) == 0x48);

// Scan codes of the keys the drivers react to.
constexpr uint16_t kScanUp = 0x01;
constexpr uint16_t kScanDown = 0x02;
constexpr uint16_t kScanRight = 0x03;
constexpr uint16_t kScanLeft = 0x04;
constexpr uint16_t kScanDelete = 0x08;
constexpr uint16_t kScanF11 = 0x15;
constexpr uint16_t kScanEscape = 0x17;

}  // namespace uefi
