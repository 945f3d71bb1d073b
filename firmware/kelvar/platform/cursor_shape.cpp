#include "kelvar/platform/cursor_shape.h"

#include "kelvar/port/port.h"

namespace kelvar {

void SetCursorShape(uint8_t startLine, uint8_t endLine) {
  port::BiosRegs r{};
  r.eax = 0x0100;  // INT 10h AH = 0x01: CH = start line, CL = end line
  r.ecx = static_cast<uint32_t>(startLine) << 8 | endLine;
  port::CallBios(0x10, r);
}

}  // namespace kelvar
