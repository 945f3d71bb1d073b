// Placeholder until the network menus are built: shows nothing and returns as
// if the user had left. Replaced (this file deleted) by the real menu.
#include "kelvar/setup/network_setup_menu.h"

namespace kelvar {

int RunNetworkSetupMenu() {
  return 1;
}

}  // namespace kelvar
