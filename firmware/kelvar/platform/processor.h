// The processor itself: its identification (brand string and signature) and
// the halt that stops the machine for good.
#pragma once

#include <stdint.h>

namespace kelvar {

constexpr uint32_t kBrandLength = 48;

// Reads identification leaves 0 and 1 and the three brand-string leaves
// 0x80000002-0x80000004 (EAX, EBX, ECX, EDX of each, in that order). The
// brand is 48 characters, not terminated; the signature is EAX of leaf 1.
void ReadProcessorIdentity(char* brand, uint32_t* signature);

// The machine stays in an idle loop until it is switched off.
[[noreturn]] void HaltSystem();

}  // namespace kelvar
