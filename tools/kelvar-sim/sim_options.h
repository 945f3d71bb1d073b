// kelvar-sim's command line: what the platform firmware puts in the parameter
// frame, what the board carries, and where the run's records go.
#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "sim/board/board.h"
#include "sim/board/boot_frame.h"
#include "sim/runner/runner.h"

namespace tool {

struct SimOptions {
  sim::BootFrameSetup frame;
  bool mailbox = true;       // a Corvex device answers at the frame's address
  std::string scenarioPath;  // the simulated coprocessor; "" = the healthy board
  std::string boardPath;     // the board file (docs/board.md); "" = the default desktop
  uint64_t maxTimeMs = 0;    // a cap on virtual time; 0 = none
  std::string tracePath;     // the decoded mailbox conversation; "-" = standard output
  std::string runner = "native";
  std::string imagePath;
  std::string scriptPath;
  bool batch = false;  // never interactive, even on a terminal
  std::string transcriptPath;
  std::string checkpointsPath;
  std::string serialPath;
  std::string pngPath;
};

// Registers every option on `app`; hexadecimal values are checked as they are parsed.
void AddSimOptions(CLI::App& app, SimOptions& options);
// Checks what single options cannot (throws std::invalid_argument with a clear message).
void CheckSimOptions(const SimOptions& options);
// Puts the devices the options ask for on the board (platform_setup.cpp): the
// board file's processor, chipset and inventory sources (their addresses go
// into the KTR data of `frame`), the simulated coprocessor of the scenario at
// the frame's mailbox address, with its wire trace when one is asked for, and
// the cap on virtual time. Throws std::runtime_error when the board file, the
// scenario or the trace file cannot be used.
void AttachPlatform(sim::Board& board, const SimOptions& options, sim::BootFrameSetup& frame);

}  // namespace tool
