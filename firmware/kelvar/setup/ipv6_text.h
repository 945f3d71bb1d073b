// Textual IPv6 addresses as the setup accepts them: the forms of RFC 4291
// section 2.2. Eight groups of one to four hexadecimal digits separated by
// ':'; one "::" may stand for one or more groups of zeros; the last 32 bits
// may be written as a dotted-decimal IPv4 address. No zone index ("%eth0")
// and no prefix length ("/64"): the fields hold an address and nothing else.
#pragma once

#include <stdint.h>

namespace kelvar {

// 1 when `text` is a complete IPv6 address in one of those forms, else 0.
// Upper- and lower-case digits are both accepted.
int IsIpv6Text(const char* text);

}  // namespace kelvar
