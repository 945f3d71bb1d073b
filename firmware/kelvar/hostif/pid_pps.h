// The pre-shared identity of TLS-PSK provisioning as people type it: a
// provisioning identifier (PID, "ABCD-1234") and a provisioning pass phrase
// (PPS, eight such groups). Letters and digits come in groups of four joined
// by dashes; the last character of a group is a check character over the
// characters before it, so that a typing error is caught before the identity
// reaches the coprocessor. The setup, the USB provisioning and the
// provisioning file tool all read the texts through these functions.
#pragma once

#include <stdint.h>

namespace kelvar {

constexpr uint32_t kPidChars = 8;   // characters of a PID, without dashes
constexpr uint32_t kPpsChars = 32;  // characters of a PPS, without dashes
constexpr uint32_t kPidTextLength = 9;
constexpr uint32_t kPpsTextLength = 39;

enum class PidPpsForm : uint32_t {
  // One check over the whole text: the last character checks all before it.
  PID,
  // A check per group: the last character of each group checks the group.
  PPS,
};

// The check character that follows characters whose codes add up to `sum`:
// sum mod 36 as a base-36 digit, '0'-'9' then 'A'-'Z'.
char PidPpsCheckCharacter(uint32_t sum);

// Reads `text` (NUL-terminated, at most `length` characters of it) in the
// given form into `out`, which holds `outSize` characters (no terminator is
// written). Every fifth position must hold '-', every other a letter or a
// digit; lower-case letters are turned into upper case. Returns the number of
// characters written, or -1 when the text is malformed, a check character is
// wrong, a group is empty or `out` is too small. The caller checks the count
// (kPidChars, kPpsChars).
int32_t ParsePidPps(const char* text, uint32_t length, PidPpsForm form, char* out,
                    uint32_t outSize);

}  // namespace kelvar
