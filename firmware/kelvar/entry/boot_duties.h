// The duties the boot flow carries out at fixed points, each in a file of its
// own: the processor brand (processor_brand.cpp), unconfiguration
// (unconfigure.cpp), the processor-change dialog (processor_change.cpp), the
// remote connection at boot (remote_connect.cpp), the user-consent code
// screen (user_consent.cpp) and the diagnostic screen (diagnostics.cpp).
#pragma once

#include <stdint.h>

#include "kelvar/state/frame.h"

namespace kelvar {

// Brand codes told to the kernel with the processor brand message.
enum : uint8_t {
  kBrandNone = 0,
  kBrandMainstream = 1,  // Brava or Velox
  kBrandSpecialX = 2,    // Brava or Velox, special model, "X" in the brand
  kBrandQuintar = 3,
  kBrandSelvane = 4,
  kBrandSpecialPlain = 5,  // Brava or Velox, special model, no "X"
};

// `brand` is the 48 characters of the brand string (not terminated). The
// special-model test reads bit 23 of register 0xE4 of the host bridge.
uint8_t ClassifyProcessor(const char* brand, uint32_t signature);
// Checkpoint 0x1014, the identification reads and ClassifyProcessor.
uint8_t ReadProcessorBrandCode();

enum : int {
  kUnconfigureDeclined = 1,
  kUnconfigureRan = 2,
};
// With `request`: asks (unless `noQuestion`) and sends the request; then
// follows the kernel's unconfiguration state for up to 60 s.
int Unconfigure(bool request, bool noQuestion);

// The capabilities changed with the processor brand: the user confirms the
// new processor (the XC reset flag, or error state 0x106 when the kernel
// refuses it) or declines, and the system halts after telling the user to
// put the old processor back.
void ProcessorChangeDialog(uint8_t brandCode);

// The tunnel to the management service provider's host at boot. `timeout`:
// 0 = 60 s, 0xFF = no limit, else seconds. False only when talking to the
// application failed.
bool RemoteConnectAtBoot(uint8_t timeout);

// The consent screen the coprocessor supplies, until it or the user ends it.
int ShowUserConsent();
// Kind 0 first drawing (with the highlight), 1 redraw. 0 when the block
// could not be fetched.
int DrawConsentScreen(uint32_t kind);

// The OEM debug screen: frame and blocks, chipset registers, capabilities,
// and after an error the states (then waits for a key). `states` holds the
// continue state in bits 0-15 and the error state in bits 16-31.
void ShowDiagnostics(const ParameterFrame* frame, uint32_t states);
// "Size" line and the bytes as hexadecimal, 16 a line.
void DumpBytes(const void* address, uint32_t size);

}  // namespace kelvar
