// kelvar-sim: boots the simulated desktop board once with kelvar_main and
// prints the status word the firmware returned as its last line.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/board/boot_frame.h"
#include "sim/board/errors.h"
#include "sim/runner/runner.h"
#include "sim/xcelon/kept_state.h"
#include "sim/xcelon/scenario.h"
#include "tools/cli/output_file.h"
#include "tools/cli/tool_cli.h"
#include "tools/kelvar-sim/bios_log.h"
#include "tools/kelvar-sim/checkpoint_log.h"
#include "tools/kelvar-sim/key_script.h"
#include "tools/kelvar-sim/screen_png.h"
#include "tools/kelvar-sim/session_hint.h"
#include "tools/kelvar-sim/sim_options.h"
#include "tools/kelvar-sim/status_word.h"
#include "tools/kelvar-sim/terminal.h"
#include "tools/kelvar-sim/transcript.h"
#include "tools/kelvar-sim/wire_peer.h"

namespace {

constexpr const char* kName = "kelvar-sim";

std::string Hex32(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// A failure of the run itself, after the command line was accepted (exit 3).
int RunFailure(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kName, message.c_str());
  return 3;
}

// What ended one boot, for the user: the status word spelt out, or why the
// far call never came back.
std::string DescribeBoot(const sim::RunResult& result, const sim::Runner& runner) {
  if (result.completed) return tool::DescribeStatus(result.status);
  if (result.platformReset) return result.error + " before the firmware returned";
  return "the run ended early (" + runner.Name() + " runner): " + result.error;
}

// The continue state asks the platform for a reset (CS_XC_RESET).
bool AsksForReset(const sim::RunResult& result) {
  constexpr uint32_t kCsXcReset = 0x0004;
  return result.completed && (result.status & kCsXcReset) != 0;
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

  // Declared first, so it goes last: the script and the viewer hold on to
  // the board until they go.
  std::unique_ptr<sim::Board> board;
  std::optional<tool::KeyScript> script;
  std::unique_ptr<tool::Terminal> terminal;
  const bool interactive = o.scriptPath.empty() && isatty(0) && isatty(1) && !o.batch;
  std::unique_ptr<sim::Runner> runner = sim::MakeRunner(o.runner, o.imagePath);
  if (interactive) {
    std::fprintf(stderr, "%s\n", tool::SessionHint(o).c_str());
    terminal = std::make_unique<tool::Terminal>();
  } else {
    script = o.scriptPath.empty() ? tool::KeyScript::NoKeys() : tool::KeyScript::Load(o.scriptPath);
  }
  tool::Transcript transcript;
  tool::CheckpointLog checkpoints;
  std::string serial;
  std::ostream* trace = outputs.trace ? &outputs.trace->Stream() : nullptr;

  // A boot that resets the platform boots again, with what the board keeps:
  // without a bound in an interactive run (until the user quits), once in a
  // batch run unless --boots allows more.
  const uint32_t maxBoots = o.boots != 0 ? o.boots : interactive ? 0 : 1;
  if (maxBoots != 1) runner->ExpectReboots();
  const sim::xcelon::Scenario starting = tool::StartingScenario(o);
  sim::xcelon::Scenario scenario = starting;
  sim::BootFrameSetup frame = o.frame;
  std::optional<nlohmann::ordered_json> kept;
  // The provisioning block as the USB key holds it: as given, then as each
  // boot that was handed it wrote it back.
  std::vector<uint8_t> keyBlock = o.frame.provisioningBlock;
  std::vector<std::string> bootLines;  // what each boot but the last ended with
  sim::RunResult result;
  uint32_t boot = 1;
  for (;; ++boot) {
    // The last boot's board goes only once nothing follows it any more.
    if (script) script->Detach();
    board.reset();
    board = std::make_unique<sim::Board>();
    tool::AttachedPlatform platform = tool::AttachPlatform(*board, o, scenario, frame, trace, boot);
    std::shared_ptr<sim::Uart16550> statusUart;
    if (frame.statusCodePort != 0) statusUart = board->AddUart(frame.statusCodePort);
    if (terminal)
      terminal->Attach(*board);
    else
      script->Attach(*board);
    transcript.Attach(*board, boot);
    checkpoints.Attach(*board, statusUart, boot);
    if (outputs.biosLog) tool::AttachBiosLog(*board, outputs.biosLog->Stream());

    const uint32_t frameAddress = sim::PlaceBootFrame(*board, frame);
    result = runner->Boot(*board, frameAddress);
    transcript.Take(result.platformReset ? "reset" : "end");
    if (statusUart) serial += statusUart->Sent();

    // What the platform keeps of this boot: the blocks the BIOS stores back,
    // and the coprocessor's non-volatile store.
    const std::optional<std::vector<uint8_t>> sync = sim::SyncBlockAfterBoot(*board, frame);
    if (auto after = sim::ProvisioningBlockAfterBoot(*board, frame); !after.empty())
      keyBlock = std::move(after);
    if (platform.xcelon)
      kept = sim::xcelon::KeptState(*platform.xcelon, platform.app->State(), sync);

    const bool reset = AsksForReset(result) || result.platformReset;
    if (!reset || (maxBoots != 0 && boot >= maxBoots)) break;
    std::string line = result.completed ? "status: " + Hex32(result.status) : "status: none";
    bootLines.push_back(std::string(kName) + ": boot " + std::to_string(boot) + ": " +
                        DescribeBoot(result, *runner) + "; the platform resets: boot " +
                        std::to_string(boot + 1) + " follows");
    bootLines.push_back(line);
    if (terminal)
      terminal->Notice("boot " + std::to_string(boot) + ": " + line +
                       ", the platform resets (Ctrl-C quits)");
    if (kept)
      scenario = sim::xcelon::ParseScenario(
          kept->dump(), "the state kept by boot " + std::to_string(boot), starting);
    frame = sim::FrameAfterReset(frame, sync, keyBlock);
  }
  if (result.completed && script) {
    try {
      script->CheckFinished();
    } catch (const sim::RunError& e) {
      result.error = e.what();
      result.completed = false;
    }
  }

  const std::string statusLine =
      result.completed ? "status: " + Hex32(result.status) : "status: none";
  const bool interrupted = terminal && terminal->Interrupted();
  if (terminal) {
    terminal->Finish(statusLine);
    terminal.reset();
  }

  // What the run recorded is written whatever the way it ended: the screens
  // up to an early end are what the user needs to see why. The board keeps
  // its state however the run ended, as a real one does when switched off.
  std::string writeError;
  try {
    if (!o.statePath.empty() && kept) sim::xcelon::WriteStateFile(o.statePath, *kept);
    if (outputs.transcript) outputs.transcript->Write(transcript.Text());
    if (outputs.checkpoints) outputs.checkpoints->Write(checkpoints.Text());
    if (outputs.serial) outputs.serial->Write(serial);
    if (outputs.png) {
      auto last = transcript.LastNonEmpty();
      outputs.png->Write(
          tool::ScreenPng(last ? last->page : board->video.Page(board->video.ShownPage())));
    }
    if (outputs.provisioningOut) {
      // The block as the firmware left it, as the platform firmware stores it back.
      std::string block(keyBlock.begin(), keyBlock.end());
      outputs.provisioningOut->Write(block);
    }
    if (outputs.trace) outputs.trace->Stream().flush();
    if (outputs.biosLog) outputs.biosLog->Stream().flush();
  } catch (const std::exception& e) {
    writeError = e.what();
  }

  // A PNG on standard output leaves no room for a text line after it.
  std::FILE* statusOut = outputs.png && outputs.png->IsStandardOutput() ? stderr : stdout;
  for (size_t i = 0; i + 1 < bootLines.size(); i += 2) {
    std::fprintf(stderr, "%s\n", bootLines[i].c_str());
    std::fflush(stderr);
    std::fprintf(statusOut, "%s\n", bootLines[i + 1].c_str());
    std::fflush(statusOut);
  }
  const std::string prefix = boot > 1 ? "boot " + std::to_string(boot) + ": " : "";
  std::string ending = DescribeBoot(result, *runner);
  if (result.platformReset)
    ending = "the run ended early (" + runner->Name() + " runner): " + ending +
             ", and no boot is left (--boots " + std::to_string(maxBoots) + ")";
  std::fprintf(stderr, "%s: %s%s\n", kName, prefix.c_str(), ending.c_str());
  std::fflush(stderr);
  std::fprintf(statusOut, "%s\n", statusLine.c_str());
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
      "kelvar-sim: boot the simulated board with kelvar_main (again after a reset, up to "
      "--boots) and print the status word each boot returns (docs/status-and-options.md "
      "names its values)"};
  tool::AddVersionFlag(app, kName);
  tool::AddSimOptions(app, options);
  if (auto code = tool::ParseCommandLine(app, kName, argc, argv)) return *code;
  try {
    tool::CheckSimOptions(options);
  } catch (const std::exception& e) {
    return tool::UsageError(kName, e.what());
  }
  try {
    if (!options.wirePath.empty()) return tool::RunWirePeer(options);
    return Run(options);
  } catch (const tool::ScriptError& e) {
    return tool::UsageError(kName, e.what());
  } catch (const std::exception& e) {
    std::printf("status: none\n");
    return RunFailure(e.what());
  }
}
