/*
 * Hooks the board's interrupt callback to write one formatted line per BIOS service call, first
 * calling any handler that was already installed.
 */
#include "tools/kelvar-sim/bios_log.h"

#include <cstdio>

namespace tool {

void AttachBiosLog(sim::Board& board, std::ostream& out) {
  auto previous = std::move(board.onInterrupt);
  board.onInterrupt = [&out, previous](uint8_t vector, const kelvar::port::BiosRegs& in,
                                       const kelvar::port::BiosRegs& r) {
    if (previous) previous(vector, in, r);
    char line[160];
    std::snprintf(line, sizeof line,
                  "INT %02X %08X %08X %08X %08X %08X %08X -> %08X %08X %08X %08X %08X %08X %02X\n",
                  vector, in.eax, in.ebx, in.ecx, in.edx, in.esi, in.edi, r.eax, r.ebx, r.ecx,
                  r.edx, r.esi, r.edi, r.eflags & 0x41);
    out << line;
  };
}

}  // namespace tool
