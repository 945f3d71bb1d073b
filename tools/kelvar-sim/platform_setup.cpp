#include <memory>
#include <ostream>
#include <stdexcept>

#include "sim/board/board_file.h"
#include "sim/board/errors.h"
#include "sim/xcelon/app_management.h"
#include "sim/xcelon/app_trace.h"
#include "sim/xcelon/kept_state.h"
#include "sim/xcelon/scenario.h"
#include "sim/xcelon/wire_trace.h"
#include "sim/xcelon/xcelon.h"
#include "tools/kelvar-sim/sim_options.h"

namespace tool {
namespace {

// The trace outlives the boot: the coprocessor writes to it until the
// program ends.
std::unique_ptr<sim::xcelon::WireTrace> gTrace;

}  // namespace

AttachedPlatform AttachPlatform(sim::Board& board, const SimOptions& o,
                                const sim::xcelon::Scenario& scenario, sim::BootFrameSetup& frame,
                                std::ostream* trace, uint32_t boot) {
  const sim::BoardDescription description =
      o.boardPath.empty() ? sim::DefaultBoardDescription() : sim::LoadBoardFile(o.boardPath);
  const sim::InventoryPlacement placed = sim::PlaceBoard(board, description);
  frame.smbiosEntryAddress = placed.smbiosEntryPoint;
  frame.rsdtAddress = placed.rsdt;
  frame.fruListAddress = placed.fruList;
  frame.mediaListAddress = placed.mediaList;
  frame.inventoryPresence = placed.presence;
  // A remote connection the board file asks for is a request of the first
  // boot only (the frame after a reset drops it).
  if (boot == 1) frame.remoteRequested = description.remoteRequested;
  frame.remoteArgument = description.remoteArgument;
  if (scenario.biosSyncData) frame.syncBlock = *scenario.biosSyncData;
  if (o.maxTimeMs != 0) board.clock.SetLimit(o.maxTimeMs * sim::kMilli);

  AttachedPlatform attached;
  if (!o.mailbox) return attached;  // nothing answers: the function reads all ones
  auto xcelon = sim::xcelon::Xcelon::Install(board, o.frame.mailboxDevice, scenario);
  // The manageability application answers the host-interface client; the
  // handler keeps it alive as long as the coprocessor.
  auto app = std::make_shared<sim::xcelon::ManagementApp>(scenario.application);
  // A reset the application asks for comes once its reply is on its way.
  app->OnCoprocessorReset([&board, weak = std::weak_ptr<sim::xcelon::Xcelon>(xcelon)] {
    board.clock.After(sim::kMilli, [weak] {
      if (auto x = weak.lock()) x->ResetCoprocessor();
    });
  });
  xcelon->OnUnconfigured([weak = std::weak_ptr<sim::xcelon::ManagementApp>(app)] {
    if (auto a = weak.lock()) sim::xcelon::ReturnToFactorySettings(a->State());
  });
  // A global reset of the coprocessor takes the platform down: the far call
  // never returns and the board boots again.
  xcelon->OnPlatformReset([] {
    throw sim::PlatformReset("the coprocessor reset the platform (a global reset request)");
  });
  xcelon->SetClientHandler(sim::xcelon::ManagementApp::SharedHandler(app, board.clock));
  attached.xcelon = xcelon;
  attached.app = app;
  if (trace == nullptr) return attached;
  if (!gTrace) {
    gTrace = std::make_unique<sim::xcelon::WireTrace>(*trace, o.traceSecrets);
    *trace << "# Corvex mailbox trace, scenario \"" << scenario.name << "\"";
    if (!scenario.description.empty()) *trace << ": " << scenario.description;
    *trace << "\n#     time    direction kind      message\n";
  }
  if (boot == 1)
    *trace << "# boot 1\n";
  else
    *trace << "# boot " << boot
           << ": the platform was reset; the coprocessor starts again from what it keeps, "
              "virtual time from 0\n";
  xcelon->SetTrace(gTrace.get());
  // The assistance service says in the trace why it refuses a request.
  app->State().onRefusal = [&board](const std::string& why) {
    gTrace->Event(board.clock.Now(), why);
  };
  // A request the application refuses as malformed is marked in the trace:
  // the scenario cases fail on such a line unless the case expects it.
  app->OnRefusal([&board](uint32_t command, const std::string& why) {
    gTrace->Event(board.clock.Now(),
                  "REFUSED " + sim::xcelon::HostIfCommandName(command) + ": " + why);
  });
  return attached;
}

}  // namespace tool
