// Texts of the certificate hash list: the row of one hash, the marks and
// algorithm names, and the reading of a typed certificate digest.
#pragma once

#include <stdint.h>

namespace kelvar {

// Characters of a hash name the list shows; shorter names are padded with
// blanks to this column.
constexpr uint32_t kHashNameColumn = 32;
// A row: the name column, the marks and the algorithm, and the NUL.
constexpr uint32_t kHashRowSize = 80;

// "[*]" for 1, "[ ]" for 0, "N/A" for any other value.
const char* HashMark(uint32_t value);
// "Undefined", "SHA1", "SHA256", "SHA384" for 0 to 3, else "N/A".
const char* HashAlgorithmName(uint32_t algorithm);

// The list row of a hash: its name in a 32-column field, the active and
// default marks and the algorithm name. The name is taken up to its length,
// its first NUL or 32 characters, whichever comes first: a stored name need
// not be terminated.
void FormatHashRow(char* row, uint32_t size, const char* name, uint32_t nameLength, uint32_t active,
                   uint32_t isDefault, uint32_t algorithm);

// Hex digits of a certificate digest (40, 64, 96 for SHA1, SHA256, SHA384;
// 0 for any other algorithm) and the length of its typed form, groups of
// four joined by dashes (49, 79, 119).
uint32_t CertificateDigits(uint32_t algorithm);
uint32_t CertificateTextLength(uint32_t algorithm);

// Reads a typed digest: every fifth position holds '-', every other a hex
// digit (either case). Stores the digits pairwise as bytes into `digest`
// (digestSize bytes, the rest cleared) and returns the number of digits, or
// -1 when a character is out of place or there are more digits than fit.
int32_t ParseCertificateText(const char* text, uint8_t* digest, uint32_t digestSize);

}  // namespace kelvar
