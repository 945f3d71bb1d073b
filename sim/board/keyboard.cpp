#include "sim/board/keyboard.h"

#include "sim/board/errors.h"

namespace sim {

using kelvar::port::High8;
using kelvar::port::kZeroFlag;
using kelvar::port::WithLow16;

void Keyboard::Int16(kelvar::port::BiosRegs& r) {
  if (source_) source_->Poll(*this);
  switch (High8(r.eax)) {
    case 0x00:  // wait for a key and remove it
      while (queue_.empty()) {
        if (onIdle) onIdle();
        if (source_ == nullptr)
          throw RunError("the firmware waits for a key and no key source is attached");
        source_->Idle();
        source_->WaitForKey(*this);
      }
      r.eax = WithLow16(r.eax, queue_.front());
      queue_.pop_front();
      break;
    case 0x01:  // is a key waiting? ZF set when not; the key stays queued
      if (queue_.empty()) {
        r.eflags |= kZeroFlag;
        if (onIdle) onIdle();
        if (source_) source_->Idle();
      } else {
        r.eflags &= ~kZeroFlag;
        r.eax = WithLow16(r.eax, queue_.front());
      }
      break;
    default:
      break;
  }
}

}  // namespace sim
