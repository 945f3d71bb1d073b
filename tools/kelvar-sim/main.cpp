// kelvar-sim: boots the simulated desktop board once with kelvar_main and
// prints the status word the firmware returned as its last line.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "sim/board/boot_frame.h"
#include "sim/board/errors.h"
#include "sim/runner/runner.h"
#include "tools/cli/output_file.h"
#include "tools/cli/tool_cli.h"
#include "tools/kelvar-sim/checkpoint_log.h"
#include "tools/kelvar-sim/key_script.h"
#include "tools/kelvar-sim/screen_png.h"
#include "tools/kelvar-sim/session_hint.h"
#include "tools/kelvar-sim/sim_options.h"
#include "tools/kelvar-sim/status_word.h"
#include "tools/kelvar-sim/terminal.h"
#include "tools/kelvar-sim/transcript.h"

namespace {

constexpr const char* kName = "kelvar-sim";

// A failure of the run itself, after the command line was accepted (exit 3).
int RunFailure(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kName, message.c_str());
  return 3;
}

int Run(const tool::SimOptions& o) {
  // Every output is opened before the boot: a wrong path costs no boot and
  // names its reason.
  tool::SimOutputs outputs;
  try {
    outputs = tool::OpenSimOutputs(o);
  } catch (const std::exception& e) {
    return tool::UsageError(kName, e.what());
  }

  sim::Board board;
  sim::BootFrameSetup frame = o.frame;
  tool::AttachPlatform(board, o, frame, outputs.trace ? &outputs.trace->Stream() : nullptr);
  std::shared_ptr<sim::Uart16550> statusUart;
  if (o.frame.statusCodePort != 0) statusUart = board.AddUart(o.frame.statusCodePort);

  std::optional<tool::KeyScript> script;
  std::unique_ptr<tool::Terminal> terminal;
  const bool interactive = o.scriptPath.empty() && isatty(0) && isatty(1) && !o.batch;
  std::unique_ptr<sim::Runner> runner = sim::MakeRunner(o.runner, o.imagePath);
  if (interactive) {
    std::fprintf(stderr, "%s\n", tool::SessionHint(o).c_str());
    terminal = std::make_unique<tool::Terminal>();
    terminal->Attach(board);
  } else {
    script = o.scriptPath.empty() ? tool::KeyScript::NoKeys() : tool::KeyScript::Load(o.scriptPath);
    script->Attach(board);
  }
  tool::Transcript transcript;
  transcript.Attach(board);
  tool::CheckpointLog checkpoints;
  checkpoints.Attach(board, statusUart);

  const uint32_t frameAddress = sim::PlaceBootFrame(board, frame);
  sim::RunResult result = runner->Boot(board, frameAddress);
  transcript.Take("end");
  if (result.completed && script) {
    try {
      script->CheckFinished();
    } catch (const sim::RunError& e) {
      result.error = e.what();
      result.completed = false;
    }
  }

  char statusLine[64];
  if (result.completed)
    std::snprintf(statusLine, sizeof statusLine, "status: 0x%08X", result.status);
  else
    std::snprintf(statusLine, sizeof statusLine, "status: none");
  const bool interrupted = terminal && terminal->Interrupted();
  if (terminal) {
    terminal->Finish(statusLine);
    terminal.reset();
  }

  // What the run recorded is written whatever the way it ended: the screens
  // up to an early end are what the user needs to see why.
  std::string writeError;
  try {
    if (outputs.transcript) outputs.transcript->Write(transcript.Text());
    if (outputs.checkpoints) outputs.checkpoints->Write(checkpoints.Text());
    if (outputs.serial) outputs.serial->Write(statusUart ? statusUart->Sent() : "");
    if (outputs.png) {
      auto last = transcript.LastNonEmpty();
      outputs.png->Write(
          tool::ScreenPng(last ? last->page : board.video.Page(board.video.ShownPage())));
    }
    if (outputs.provisioningOut) {
      // The block as the firmware left it, as the platform firmware stores it back.
      std::string block(sim::kProvisioningBlockBytes, '\0');
      for (uint32_t i = 0; i < sim::kProvisioningBlockBytes; ++i)
        block[i] = static_cast<char>(board.memory.Read8(sim::kProvisioningAddress + i));
      outputs.provisioningOut->Write(block);
    }
    if (outputs.trace) outputs.trace->Stream().flush();
  } catch (const std::exception& e) {
    writeError = e.what();
  }

  if (!result.completed)
    std::fprintf(stderr, "%s: the run ended early (%s runner): %s\n", kName, runner->Name().c_str(),
                 result.error.c_str());
  else
    std::fprintf(stderr, "%s: %s\n", kName, tool::DescribeStatus(result.status).c_str());
  std::fflush(stderr);
  // A PNG on standard output leaves no room for a text line after it.
  std::FILE* statusOut = outputs.png && outputs.png->IsStandardOutput() ? stderr : stdout;
  std::fprintf(statusOut, "%s\n", statusLine);
  std::fflush(statusOut);
  if (!writeError.empty()) return RunFailure(writeError);
  if (interrupted) return 130;  // as a shell reports a program ended by Ctrl-C
  if (!result.completed) return result.timeLimit ? 5 : result.halted ? 4 : 3;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  tool::SimOptions options;
  CLI::App app{
      "kelvar-sim: boot the simulated board with kelvar_main once and print the status "
      "word it returns (docs/status-and-options.md names its values)"};
  tool::AddVersionFlag(app, kName);
  tool::AddSimOptions(app, options);
  if (auto code = tool::ParseCommandLine(app, kName, argc, argv)) return *code;
  try {
    tool::CheckSimOptions(options);
  } catch (const std::exception& e) {
    return tool::UsageError(kName, e.what());
  }
  try {
    return Run(options);
  } catch (const tool::ScriptError& e) {
    return tool::UsageError(kName, e.what());
  } catch (const std::exception& e) {
    std::printf("status: none\n");
    return RunFailure(e.what());
  }
}
