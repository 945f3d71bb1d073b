/*
 * Defines the input dialog's buffers as static-storage globals: each starts zeroed, so texts start
 * empty and gHashKind 0 allows 119 characters.
 */
#include "kelvar/ui/input_buffers.h"

namespace kelvar {

TextRecord gSharedText;
TextRecord gPasswordText;
char gNumberBuffer[kNumberBufferSize];
char gHostNameBuffer[kNameBufferSize];
char gDomainNameBuffer[kNameBufferSize];
char gIpv6AddressBuffer[kIpv6AddressBufferSize];
char gHashViewBuffer[kHashViewBufferSize];
char gFullHashBuffer[kFullHashBufferSize];
uint32_t gHashKind;

}  // namespace kelvar
