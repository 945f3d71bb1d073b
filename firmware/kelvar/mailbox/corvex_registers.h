// The Corvex register block and the framing of its circular buffers.
//
// Four 32-bit registers at the memory base: two windows (a write to the host
// window appends one slot to the host-to-coprocessor buffer, a read of the
// coprocessor window removes one slot from the coprocessor-to-host buffer) and
// a control word for each side. Every message travels as fragments: one
// header slot, then the payload in ceil(length / 4) slots.
#pragma once

#include <stdint.h>

namespace kelvar {

constexpr uint32_t kHostWindow = 0x0;
constexpr uint32_t kHostControl = 0x4;
constexpr uint32_t kCoprocessorWindow = 0x8;
constexpr uint32_t kCoprocessorControl = 0xC;

// Control word bits (same layout on both sides).
constexpr uint32_t kCtlLinkUp = 1u << 0;  // coprocessor side: link reset finished
constexpr uint32_t kCtlEventPending =
    1u << 1;  // set by the coprocessor; the host writes 1 to acknowledge
constexpr uint32_t kCtlNotify = 1u << 2;  // "I wrote or consumed slots"
constexpr uint32_t kCtlReady = 1u << 3;
constexpr uint32_t kCtlReset = 1u << 4;

constexpr uint8_t CtlReadPointer(uint32_t c) {
  return static_cast<uint8_t>(c >> 8);
}
constexpr uint8_t CtlWritePointer(uint32_t c) {
  return static_cast<uint8_t>(c >> 16);
}
constexpr uint8_t CtlDepth(uint32_t c) {
  return static_cast<uint8_t>(c >> 24);
}
// Pointers run modulo 256.
constexpr uint32_t CtlFilled(uint32_t c) {
  return static_cast<uint8_t>(CtlWritePointer(c) - CtlReadPointer(c));
}
constexpr uint32_t CtlFree(uint32_t c) {
  return CtlFilled(c) >= CtlDepth(c) ? 0 : CtlDepth(c) - CtlFilled(c);
}

// CorvexHeader: the first slot of every fragment.
constexpr uint32_t kHeaderComplete = 1u << 31;
constexpr uint32_t CorvexHeader(uint8_t coprocessorAddress, uint8_t hostAddress) {
  return coprocessorAddress | static_cast<uint32_t>(hostAddress) << 8;
}
constexpr uint32_t HeaderLength(uint32_t h) {
  return (h >> 16) & 0x1FF;
}
constexpr uint32_t WithHeaderLength(uint32_t h, uint32_t length) {
  return (h & ~(0x1FFu << 16)) | (length & 0x1FF) << 16;
}
constexpr bool HeaderComplete(uint32_t h) {
  return (h & kHeaderComplete) != 0;
}

}  // namespace kelvar
