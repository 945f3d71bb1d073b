/*
 * Builds the texts of the certificate hash list and reads typed digests back. FormatHashRow cuts a
 * stored name into a fixed column and appends the active and default marks and the algorithm name.
 * ParseCertificateText walks a dash-grouped hex text and packs its digits into bytes. It checks
 * only where characters sit and whether they fit, and returns the digit count, which is not
 * compared with CertificateDigits here.
 */
#include "kelvar/setup/hash_text.h"

#include "kelvar/setup/text_builder.h"

namespace kelvar {

namespace {

// Returns 0 to 15 for a hex digit of either case; -1 makes the parser refuse the text.
int32_t HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

const char* HashMark(uint32_t value) {
  return value == 1 ? "[*]" : value == 0 ? "[ ]" : "N/A";
}

const char* HashAlgorithmName(uint32_t algorithm) {
  switch (algorithm) {
    case 0:
      return "Undefined";
    case 1:
      return "SHA1";
    case 2:
      return "SHA256";
    case 3:
      return "SHA384";
    default:
      return "N/A";
  }
}

void FormatHashRow(char* row, uint32_t size, const char* name, uint32_t nameLength, uint32_t active,
                   uint32_t isDefault, uint32_t algorithm) {
  // Room for 32 characters and the NUL. The copy stops at nameLength, the column width or a NUL,
  // whichever comes first, so an unterminated name is never read past its length.
  char shown[kHashNameColumn + 1];
  uint32_t n = 0;
  for (; n < nameLength && n < kHashNameColumn && name[n] != '\0'; ++n)
    shown[n] = name[n];
  shown[n] = '\0';
  TextBuilder builder = StartText(row, size);
  // %32s pads a shorter name with leading blanks, so every name ends at column 32.
  AppendFormat(&builder, "%32s       %s       %s           %7s", shown, HashMark(active),
               HashMark(isDefault), HashAlgorithmName(algorithm));
}

uint32_t CertificateDigits(uint32_t algorithm) {
  return algorithm == 1 ? 40 : algorithm == 2 ? 64 : algorithm == 3 ? 96 : 0;
}

uint32_t CertificateTextLength(uint32_t algorithm) {
  // Digits plus one dash between each group of four: 40+9=49, 64+15=79, 96+23=119.
  return algorithm == 1 ? 49 : algorithm == 2 ? 79 : algorithm == 3 ? 119 : 0;
}

int32_t ParseCertificateText(const char* text, uint8_t* digest, uint32_t digestSize) {
  for (uint32_t i = 0; i < digestSize; ++i)
    digest[i] = 0;
  int32_t digits = 0;
  for (uint32_t p = 0; text[p] != '\0'; ++p) {
    // Zero-based positions 4, 9, 14 and so on are the dashes, because p+1 is then a multiple of 5.
    if ((p + 1) % 5 == 0) {
      if (text[p] != '-') return -1;
      continue;
    }
    const int32_t value = HexValue(text[p]);
    if (value < 0) return -1;
    const uint32_t byte = static_cast<uint32_t>(digits) / 2;
    if (byte >= digestSize) return -1;
    // An even count starts a new byte with the high nibble and an odd count ORs in the low one, so
    // "ab" gives 0xA0 and then 0xAB. An odd total leaves the last byte with only its high nibble.
    digest[byte] = static_cast<uint8_t>(digits % 2 == 0 ? value << 4 : digest[byte] | value);
    ++digits;
  }
  return digits;
}

}  // namespace kelvar
