#include "kelvar/hostif/fqdn_assembly.h"

#include "kelvar/platform/text.h"

namespace kelvar {
namespace {

constexpr uint32_t kEditedHostArea = 80;  // host name text of the XC settings record

// Characters of a text area up to its terminator or its end.
uint32_t BoundedLength(const char* text, uint32_t area) {
  uint32_t n = 0;
  while (n < area && text[n] != 0)
    ++n;
  return n;
}

// Appends `n` characters to the FQDN being built; false when they would
// not fit in its 256-byte area (the length sent beside it makes a terminator
// unnecessary, so a name read with 256 characters is written back whole).
bool Append(char* fqdn, uint32_t* used, const char* text, uint32_t n) {
  if (*used + n > kFqdnSize) return false;
  CopyBytes(fqdn + *used, text, static_cast<uint16_t>(n));
  *used += n;
  return true;
}

}  // namespace

bool AssembleFqdn(const FqdnParts& parts, char* fqdn, uint32_t* hostLength) {
  FillBytes(fqdn, 0, kFqdnSize);
  const uint32_t readLength = parts.fqdnLengthAsRead;
  const uint32_t readHost =
      parts.hostLengthAsRead <= readLength ? parts.hostLengthAsRead : readLength;
  const bool readDomainExists = readLength != 0 && readLength != readHost;
  const char* readDomain = parts.fqdnAsRead + readHost + 1;
  const uint32_t readDomainLength = readDomainExists ? readLength - readHost - 1 : 0;
  const uint32_t editedHostLength = BoundedLength(parts.editedHost, kEditedHostArea);

  uint32_t used = 0;
  bool fits = true;
  if (parts.hostEdited) {
    fits = Append(fqdn, &used, parts.editedHost, editedHostLength) && Append(fqdn, &used, ".", 1);
    if (parts.domainEdited)
      fits = fits &&
             Append(fqdn, &used, parts.editedDomain, BoundedLength(parts.editedDomain, kFqdnSize));
    else if (readDomainExists)
      fits = fits && Append(fqdn, &used, readDomain, readDomainLength);
    *hostLength = editedHostLength;
  } else {
    if (parts.domainEdited) {
      fits = Append(fqdn, &used, parts.fqdnAsRead, readHost) && Append(fqdn, &used, ".", 1) &&
             Append(fqdn, &used, parts.editedDomain, BoundedLength(parts.editedDomain, kFqdnSize));
    } else if (readLength != 0) {
      fits = Append(fqdn, &used, parts.fqdnAsRead, readHost);
      if (readDomainExists)
        fits = fits && Append(fqdn, &used, ".", 1) &&
               Append(fqdn, &used, readDomain, readDomainLength);
    }
    *hostLength = readHost;
  }
  if (!fits) FillBytes(fqdn, 0, kFqdnSize);
  return fits;
}

}  // namespace kelvar
