/*
 * Each append formats straight into the unused tail of the buffer, and the byte-row helpers build
 * hex digest rows out of repeated appends.
 */
#include "kelvar/setup/text_builder.h"

#include <stdarg.h>

#include "kelvar/platform/format.h"

namespace kelvar {

TextBuilder StartText(char* buffer, uint32_t size) {
  if (size > 0) buffer[0] = '\0';
  return TextBuilder{buffer, size, 0};
}

void AppendFormat(TextBuilder* builder, const char* format, ...) {
  // Once only the NUL's byte is left, further pieces are dropped and the text stays as it is.
  if (builder->length + 1 >= builder->size) return;
  va_list args;
  va_start(args, format);
  const uint32_t written =
      FormatText(builder->text + builder->length, builder->size - builder->length, format, args);
  va_end(args);
  // Moving by written minus one leaves the next piece to start on this piece's NUL.
  if (written > 0) builder->length += written - 1;
}

void AppendByteRow(TextBuilder* builder, const uint8_t* bytes, uint32_t first, uint32_t end) {
  for (uint32_t i = first; i < end; ++i) {
    // Parity is of the absolute index, so the row 20..31 opens with a dash before byte 20.
    if (i % 2 == 0 && i != 0) AppendFormat(builder, "-");
    AppendFormat(builder, "%2X", static_cast<uint32_t>(bytes[i]));
  }
}

void AppendDigestRows(TextBuilder* builder, const uint8_t* digest, uint32_t algorithm) {
  AppendByteRow(builder, digest, 0, 20);
  AppendFormat(builder, "\n");
  if (algorithm == 2) {
    AppendByteRow(builder, digest, 20, 32);
    AppendFormat(builder, "\n");
  } else if (algorithm == 3) {
    AppendByteRow(builder, digest, 20, 40);
    AppendFormat(builder, "\n");
    AppendByteRow(builder, digest, 40, 48);
    AppendFormat(builder, "\n");
  }
}

}  // namespace kelvar
