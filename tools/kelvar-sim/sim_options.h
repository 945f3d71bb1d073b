// kelvar-sim's command line: what the platform firmware puts in the parameter
// frame, what the board carries, and where the run's records go.
#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "sim/board/board.h"
#include "sim/board/boot_frame.h"
#include "sim/runner/runner.h"
#include "tools/cli/output_file.h"

namespace tool {

struct SimOptions {
  sim::BootFrameSetup frame;
  bool mailbox = true;       // a Corvex device answers at the frame's address
  std::string scenarioPath;  // the simulated coprocessor; "" = the healthy board
  std::string boardPath;     // the board file (docs/board.md); "" = the default desktop
  uint64_t maxTimeMs = 0;    // a cap on virtual time; 0 = none
  // Outputs: "" = not written, "-" = standard output.
  std::string tracePath;  // the decoded mailbox conversation
  std::string runner;     // "native", "image"; "" = image when imagePath is given, else native
  std::string imagePath;
  std::string scriptPath;
  bool batch = false;  // never interactive, even on a terminal
  std::string transcriptPath;
  std::string checkpointsPath;
  std::string serialPath;
  std::string pngPath;
  std::string provisioningPath;     // a 1024-byte provisioning block for the frame
  std::string provisioningOutPath;  // the block as the firmware left it, after the run
};

// The run's records, opened before the boot. A new output is a path in
// SimOptions, its add_option, a member here opened by OpenSimOutputs, and its
// write at the end of the run (main.cpp).
struct SimOutputs {
  std::unique_ptr<OutputFile> trace, transcript, checkpoints, serial, png, provisioningOut;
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
// Puts the devices the options ask for on the board (platform_setup.cpp): the
// board file's processor, chipset and inventory sources (their addresses go
// into the KTR data of `frame`), the simulated coprocessor of the scenario at
// the frame's mailbox address, with its wire trace on `trace` when given (the
// stream outlives the run), and the cap on virtual time. Throws
// std::runtime_error when the board file or the scenario cannot be used.
void AttachPlatform(sim::Board& board, const SimOptions& options, sim::BootFrameSetup& frame,
                    std::ostream* trace);

}  // namespace tool
