#include "tools/kelvar-sim/sim_options.h"

namespace tool {

void AttachPlatform(sim::Board& board, const SimOptions& o) {
  if (o.mailbox) {
    // A coprocessor in its normal state with the kernel ready, until the
    // simulated coprocessor stands behind this function.
    auto corvex = std::make_shared<sim::ConfigSpace>();
    corvex->Set16(0x00, 0x1E7A);  // vendor
    corvex->Set16(0x02, 0x0C16);  // device
    corvex->Set32(0x40, 0x00000205);
    board.pci.Attach(o.frame.mailboxDevice, corvex);
  }
}

}  // namespace tool
