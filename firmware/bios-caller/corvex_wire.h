// The Corvex over a wire: with the wire setting on, the caller gives the image
// a Corvex whose configuration space and registers are those of a coprocessor
// on the far end of COM2 (kelvar-sim --wire). See docs/real-bios.md.
#pragma once

#include <stdint.h>

#include "caller.h"

// Before the far call: checks that the far end answers, reads where the
// register block lies and maps that page not-present, so the image's
// accesses to it fault into CorvexWirePageFault. False when the wire is off.
bool CorvexWireStart();
// After the far call: paging off, the far end told that the boot ended.
void CorvexWireEnd(uint32_t status);

// INT 1Ah: a PCI BIOS configuration access to the Corvex's address, answered
// over the wire. False for anything else (the BIOS serves it).
bool CorvexWireServesPci(BiosRegs& r);

// A page fault at the register page: the faulting instruction (one 8- or
// 32-bit move through FS) is carried out over the wire and skipped. `regs`
// are the interrupted general registers in PUSHAD order (EDI first).
// False when the fault is not the register page's.
bool CorvexWirePageFault(uint32_t cs, uint32_t* eip, uint32_t* regs);
