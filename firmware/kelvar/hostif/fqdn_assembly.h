// The FQDN the network name save sends, put together from the host and
// domain names the user edited (in the XC settings record) and the FQDN as
// the last load read it.
#pragma once

#include <stdint.h>

#include "kelvar/hostif/config_records.h"

namespace kelvar {

struct FqdnParts {
  bool hostEdited;
  bool domainEdited;
  const char* editedHost;     // terminated, at most 80 characters read
  const char* editedDomain;   // terminated, at most 256 characters read
  const char* fqdnAsRead;     // host part, zero, domain part
  uint32_t hostLengthAsRead;  // characters of the host part
  uint32_t fqdnLengthAsRead;  // characters of the whole FQDN as read
};

// Writes the FQDN into `fqdn` (256 bytes, zero-filled behind the text; a
// name of 256 characters fills it without a terminator) and the host-name
// length to send into *hostLength. False, with `fqdn` cleared, when the
// assembled text does not fit in 256 characters: refused, never cut.
bool AssembleFqdn(const FqdnParts& parts, char* fqdn, uint32_t* hostLength);

}  // namespace kelvar
