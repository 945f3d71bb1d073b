#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "sim/board/board_file.h"
#include "sim/xcelon/app_management.h"
#include "sim/xcelon/scenario.h"
#include "sim/xcelon/wire_trace.h"
#include "sim/xcelon/xcelon.h"
#include "tools/kelvar-sim/sim_options.h"

namespace tool {
namespace {

// The trace outlives the boot: the coprocessor writes to it until the
// program ends.
std::unique_ptr<std::ofstream> gTraceFile;
std::unique_ptr<sim::xcelon::WireTrace> gTrace;

}  // namespace

void AttachPlatform(sim::Board& board, const SimOptions& o, sim::BootFrameSetup& frame) {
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
  xcelon->SetClientHandler(sim::xcelon::ManagementApp::SharedHandler(
      std::make_shared<sim::xcelon::ManagementApp>(scenario.application), board.clock));
  if (o.tracePath.empty()) return;
  std::ostream* out = &std::cout;
  if (o.tracePath != "-") {
    gTraceFile = std::make_unique<std::ofstream>(o.tracePath);
    if (!*gTraceFile) throw std::runtime_error("cannot write " + o.tracePath);
    out = gTraceFile.get();
  }
  gTrace = std::make_unique<sim::xcelon::WireTrace>(*out);
  *out << "# Corvex mailbox trace, scenario \"" << scenario.name << "\"";
  if (!scenario.description.empty()) *out << ": " << scenario.description;
  *out << "\n#     time    direction kind      message\n";
  xcelon->SetTrace(gTrace.get());
}

}  // namespace tool
