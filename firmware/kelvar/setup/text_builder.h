// A text put together piece by piece from formats, as the long notices of the
// setup are (provisioning record, hash view). Every piece goes through the
// firmware's formatter and is cut at the end of the buffer.
#pragma once

#include <stdint.h>

namespace kelvar {

struct TextBuilder {
  char* text;
  uint32_t size;    // bytes of `text`, the NUL included
  uint32_t length;  // characters so far
};

// Starts an empty text in `buffer`.
TextBuilder StartText(char* buffer, uint32_t size);
// Appends the formatted piece (see FormatText), cut to what is left.
void AppendFormat(TextBuilder* builder, const char* format, ...);

// Appends bytes [first, end) of `bytes` as a row: each byte as two hex
// digits ("%2X"), a '-' before each byte whose index is even and not 0, so
// that the row reads in the groups of four that a digest is typed in.
void AppendByteRow(TextBuilder* builder, const uint8_t* bytes, uint32_t first, uint32_t end);
// Appends the rows of a digest of the given algorithm (1 SHA1, 2 SHA256,
// 3 SHA384): bytes 0-19; SHA256 adds 20-31, SHA384 20-39 and 40-47; each row
// ends with a line feed. Any other algorithm shows the first row only.
void AppendDigestRows(TextBuilder* builder, const uint8_t* digest, uint32_t algorithm);

}  // namespace kelvar
