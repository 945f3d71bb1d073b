// kelvar-sim: boots the simulated desktop board once with kelvar_main and
// prints the status word the firmware returned as its last line.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "sim/board/boot_frame.h"
#include "sim/board/errors.h"
#include "sim/runner/runner.h"
#include "tools/kelvar-sim/checkpoint_log.h"
#include "tools/kelvar-sim/key_script.h"
#include "tools/kelvar-sim/screen_png.h"
#include "tools/kelvar-sim/sim_options.h"
#include "tools/kelvar-sim/terminal.h"
#include "tools/kelvar-sim/transcript.h"

namespace {

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream f(path, std::ios::binary);
  if (!f || !f.write(data.data(), static_cast<std::streamsize>(data.size())))
    throw std::runtime_error("cannot write " + path);
}

int Run(const tool::SimOptions& o) {
  sim::Board board;
  sim::BootFrameSetup frame = o.frame;
  tool::AttachPlatform(board, o, frame);
  std::shared_ptr<sim::Uart16550> statusUart;
  if (o.frame.statusCodePort != 0) statusUart = board.AddUart(o.frame.statusCodePort);

  std::optional<tool::KeyScript> script;
  std::unique_ptr<tool::Terminal> terminal;
  const bool interactive = o.scriptPath.empty() && isatty(0) && isatty(1) && !o.batch;
  if (interactive) {
    terminal = std::make_unique<tool::Terminal>();
    terminal->Attach(board);
  } else {
    script = o.scriptPath.empty() ? tool::KeyScript::Parse("", "(no script)")
                                  : tool::KeyScript::Load(o.scriptPath);
    script->Attach(board);
  }
  tool::Transcript transcript;
  transcript.Attach(board);
  tool::CheckpointLog checkpoints;
  checkpoints.Attach(board, statusUart);

  const uint32_t frameAddress = sim::PlaceBootFrame(board, frame);
  std::unique_ptr<sim::Runner> runner = sim::MakeRunner(o.runner, o.imagePath);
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

  if (!o.transcriptPath.empty()) transcript.Write(o.transcriptPath);
  if (!o.checkpointsPath.empty()) checkpoints.Write(o.checkpointsPath);
  if (!o.serialPath.empty()) WriteFile(o.serialPath, statusUart ? statusUart->Sent() : "");
  if (!o.pngPath.empty()) {
    auto last = transcript.LastNonEmpty();
    tool::WriteScreenPng(last ? last->page : board.video.Page(board.video.ShownPage()), o.pngPath);
  }

  char statusLine[64];
  if (result.completed)
    std::snprintf(statusLine, sizeof statusLine, "status: 0x%08X", result.status);
  else
    std::snprintf(statusLine, sizeof statusLine, "status: none");
  if (terminal) {
    terminal->Finish(statusLine);
    terminal.reset();
  }
  if (!result.completed) {
    std::fprintf(stderr, "kelvar-sim: the run ended early (%s runner): %s\n",
                 runner->Name().c_str(), result.error.c_str());
    if (result.timeLimit) return 5;
    return result.halted ? 4 : 3;
  }
  std::printf("%s\n", statusLine);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  tool::SimOptions options;
  CLI::App app{"kelvar-sim: boot the simulated board with kelvar_main"};
  tool::AddSimOptions(app, options);
  try {
    app.parse(argc, argv);
    tool::CheckSimOptions(options);
  } catch (const CLI::ParseError& e) {
    // --help and --version end with 0; every bad option with 2.
    const int code = app.exit(e);
    return code == 0 ? 0 : 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kelvar-sim: %s\n", e.what());
    return 2;
  }
  try {
    return Run(options);
  } catch (const tool::ScriptError& e) {
    std::fprintf(stderr, "kelvar-sim: %s\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kelvar-sim: %s\n", e.what());
    return 3;
  }
}
