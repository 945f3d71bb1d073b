// Dotted-decimal IPv4 addresses as the setup shows and reads them. The 32-bit
// value holds the first number of the dotted form in its most significant byte.
#pragma once

#include <stdint.h>

namespace kelvar {

// "a.b.c.d", most significant byte first, into `text` (at most `size` bytes
// with the NUL; 16 always suffice).
void FormatIpv4(char* text, uint32_t size, uint32_t value);

// Four decimal numbers of at most 255, each at least one digit, separated by
// single dots, and nothing after the fourth. Returns 1 with the value, or 0
// after telling the user "Invalid IP Address Entered - Try Again".
int ParseIpv4(const char* text, uint32_t& value);

// The same check without a message, for texts that may be another kind of
// address (the provisioning server accepts IPv4 or IPv6).
int ParseIpv4Silent(const char* text, uint32_t& value);

}  // namespace kelvar
