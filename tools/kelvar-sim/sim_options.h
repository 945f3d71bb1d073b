// kelvar-sim's command line: what the platform firmware puts in the parameter
// frame, what the board carries, and where the run's records go.
#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <optional>
#include <string>

#include "sim/board/board.h"
#include "sim/board/boot_frame.h"
#include "sim/runner/runner.h"
#include "sim/xcelon/app_management.h"
#include "sim/xcelon/scenario.h"
#include "sim/xcelon/xcelon.h"
#include "tools/cli/output_file.h"

namespace tool {

struct SimOptions {
  sim::BootFrameSetup frame;
  bool mailbox = true;       // a Corvex device answers at the frame's address
  std::string scenarioPath;  // the simulated coprocessor; "" = the healthy board
  std::string boardPath;     // the board file (docs/board.md); "" = the default desktop
  uint64_t maxTimeMs = 0;    // a cap on virtual time; 0 = none
  // Outputs: "" = not written, "-" = standard output.
  std::string tracePath;      // the decoded mailbox conversation
  bool traceSecrets = false;  // the trace shows secrets in clear, not their lengths
  std::string runner;         // "native", "image"; "" = image when imagePath is given, else native
  std::string imagePath;
  std::string scriptPath;
  bool batch = false;  // never interactive, even on a terminal
  std::string transcriptPath;
  std::string checkpointsPath;
  std::string serialPath;
  std::string pngPath;
  std::string provisioningPath;     // a 1024-byte provisioning block for the frame
  std::string provisioningOutPath;  // the block as the firmware left it, after the run
  // What the board keeps across power cycles (kept_state.h): read at the
  // start when the file exists, written back at the end. "" = nothing kept.
  std::string statePath;
  // Boots a run may make: a boot that resets the platform boots again until
  // this many have run. 0 = not given: one in a batch run, no bound in an
  // interactive one (it boots until the user quits).
  uint32_t boots = 0;
  std::string biosLogPath;  // every legacy BIOS service call (bios_log.h)
  std::string wirePath;     // serve the Corvex on this Unix socket instead of booting (wire_peer.h)
};

// The run's records, opened before the boot. A new output is a path in
// SimOptions, its add_option, a member here opened by OpenSimOutputs, and its
// write at the end of the run (main.cpp).
struct SimOutputs {
  std::unique_ptr<OutputFile> trace, transcript, checkpoints, serial, png, provisioningOut, biosLog;
};

// Registers every option on `app`; hexadecimal values and option names are
// checked as they are parsed. Each option is one add_option call here.
void AddSimOptions(CLI::App& app, SimOptions& options);
// Checks what single options cannot and reads the provisioning block into the
// frame setup (throws std::invalid_argument with a clear message).
void CheckSimOptions(SimOptions& options);
// Opens every output the options name; throws std::runtime_error naming the
// output, the path and the reason.
SimOutputs OpenSimOutputs(const SimOptions& options);
// The coprocessor the run starts with: --scenario (or the healthy board) with
// the state file laid over it when the file exists. Throws std::runtime_error
// naming the file and the field at fault.
sim::xcelon::Scenario StartingScenario(const SimOptions& options);

// The coprocessor and its application on one boot's board (none with
// --no-mailbox).
struct AttachedPlatform {
  std::shared_ptr<sim::xcelon::Xcelon> xcelon;
  std::shared_ptr<sim::xcelon::ManagementApp> app;
};
// Puts the devices the options ask for on the board of boot number `boot`
// (platform_setup.cpp): the board file's processor, chipset and inventory
// sources (their addresses go into the KTR data of `frame`), the simulated
// coprocessor of `scenario` at the frame's mailbox address, with its wire
// trace on `trace` when given (the stream outlives the run; each boot after
// the first is marked in it), and the cap on virtual time. A global reset
// request of the coprocessor throws sim::PlatformReset out of the boot.
// Throws std::runtime_error when the board file cannot be used.
AttachedPlatform AttachPlatform(sim::Board& board, const SimOptions& options,
                                const sim::xcelon::Scenario& scenario, sim::BootFrameSetup& frame,
                                std::ostream* trace, uint32_t boot);

}  // namespace tool
