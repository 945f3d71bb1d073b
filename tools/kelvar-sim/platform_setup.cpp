#include <memory>
#include <ostream>
#include <stdexcept>

#include "sim/board/board_file.h"
#include "sim/xcelon/app_management.h"
#include "sim/xcelon/app_trace.h"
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

void AttachPlatform(sim::Board& board, const SimOptions& o, sim::BootFrameSetup& frame,
                    std::ostream* trace) {
  const sim::BoardDescription description =
      o.boardPath.empty() ? sim::DefaultBoardDescription() : sim::LoadBoardFile(o.boardPath);
  const sim::InventoryPlacement placed = sim::PlaceBoard(board, description);
  frame.smbiosEntryAddress = placed.smbiosEntryPoint;
  frame.rsdtAddress = placed.rsdt;
  frame.fruListAddress = placed.fruList;
  frame.mediaListAddress = placed.mediaList;
  frame.inventoryPresence = placed.presence;
  frame.remoteRequested = description.remoteRequested;
  frame.remoteArgument = description.remoteArgument;
  if (o.maxTimeMs != 0) board.clock.SetLimit(o.maxTimeMs * sim::kMilli);

  if (!o.mailbox) return;  // nothing answers: the function reads all ones
  const sim::xcelon::Scenario scenario = o.scenarioPath.empty()
                                             ? sim::xcelon::DefaultScenario()
                                             : sim::xcelon::LoadScenario(o.scenarioPath);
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
  xcelon->SetClientHandler(sim::xcelon::ManagementApp::SharedHandler(app, board.clock));
  if (trace == nullptr) return;
  gTrace = std::make_unique<sim::xcelon::WireTrace>(*trace);
  *trace << "# Corvex mailbox trace, scenario \"" << scenario.name << "\"";
  if (!scenario.description.empty()) *trace << ": " << scenario.description;
  *trace << "\n#     time    direction kind      message\n";
  xcelon->SetTrace(gTrace.get());
  // A request the application refuses as malformed is marked in the trace:
  // the scenario cases fail on such a line unless the case expects it.
  app->OnRefusal([&board](uint32_t command, const std::string& why) {
    gTrace->Event(board.clock.Now(),
                  "REFUSED " + sim::xcelon::HostIfCommandName(command) + ": " + why);
  });
}

}  // namespace tool
