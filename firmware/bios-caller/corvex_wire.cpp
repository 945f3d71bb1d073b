#include "corvex_wire.h"

bool CorvexWireStart() {
  return false;
}
void CorvexWireEnd(uint32_t) {}
bool CorvexWireServesPci(BiosRegs&) {
  return false;
}
bool CorvexWirePageFault(uint32_t, uint32_t*, uint32_t*) {
  return false;
}
