/*
 * Console output for the harness images: Print writes UTF-16 text through gSystemTable's console,
 * which each entry point sets first; PrintHex prints label, hex value, newline.
 */
#include "drivers/common/memory.h"
#include "drivers/uefi/simple_text.h"
#include "drivers/uefi/system_table.h"
#include "harness.h"

namespace harness {

uefi::SystemTable* gSystemTable;

void Print(const uefi::Char16* text) {
  gSystemTable->conOut->OutputString(gSystemTable->conOut, text);
}

void PrintHex(const uefi::Char16* label, uint64_t value) {
  uefi::Char16 number[70];
  drivers::NumberToWideText(static_cast<int64_t>(value), 16, number);
  Print(label);
  Print(number);
  Print(u"\r\n");
}

}  // namespace harness
