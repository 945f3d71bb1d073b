// Diagnostic text for the developers' virtual machines. QEMU's debug console
// (the ISA port OVMF writes its own log to) reads back 0xE9 when it is there;
// on a real board the port may belong to a chipset device, so it is touched
// only when CPUID says a hypervisor runs the machine. Anywhere else the text
// goes nowhere.
#pragma once

#include <stdint.h>

namespace drivers {

constexpr uint16_t kDebugConsolePort = 0x402;
constexpr uint8_t kDebugConsolePresent = 0xE9;   // what the port reads when it is there
constexpr uint32_t kCpuidHypervisor = 1u << 31;  // leaf 1, ECX

// Writes `text` (NUL-terminated) to the debug console when there is one.
void DebugText(const char* text);

}  // namespace drivers
