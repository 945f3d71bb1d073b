// kelvar-sim --bios-log FILE: one line per legacy BIOS service call the
// firmware makes, in the form the reference caller writes under SeaBIOS
// (firmware/bios-caller/interrupts.cpp), so the two can be compared:
//   INT vv EAX EBX ECX EDX ESI EDI -> EAX EBX ECX EDX ESI EDI FL
// (registers as passed and as returned, FL = carry and zero flags, bits 0 and 6).
#pragma once

#include <ostream>

#include "sim/board/board.h"

namespace tool {

// The stream outlives the boot.
void AttachBiosLog(sim::Board& board, std::ostream& out);

}  // namespace tool
