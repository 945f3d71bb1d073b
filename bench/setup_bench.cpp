// Real time of a scripted setup run on the native runner: power-on, the
// hot-key prompt, the login, three menus (general settings with the power
// control and an idle timeout edit, the feature-set branch, the system
// summary) and the save on leaving. Each run is a fresh child process, as
// every boot is a fresh copy of the image; the figures are wall-clock times of
// the far call and the virtual time the board's clock reached.
// Run: build/host/bench/setup_bench [RUNS]   (default 20)
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/board/boot_frame.h"
#include "sim/runner/runner.h"
#include "tools/kelvar-sim/key_script.h"
#include "tools/kelvar-sim/sim_options.h"

namespace {

constexpr char kScript[] = R"script(
expect "Press <CTRL-P>"
key CTRL-P
expect "Tarel(R) XC Password"
type "P@ssw0rd"
key ENTER
expect "System Summary"
key ENTER
expect "TAREL(R) XC PLATFORM CONFIGURATION"
key DOWN
key DOWN
key DOWN
key DOWN
key ENTER
expect "TAREL(R) XC POWER CONTROL"
key DOWN
key ENTER
expect "Timeout Value (1-65535)"
type "30"
key ENTER
expect "Idle Timeout"
key ESC
expect "Set PRTC"
key ESC
expect "System Summary"
key DOWN
key ENTER
expect "Network Setup"
key ESC
expect "System Summary"
key DOWN
key ENTER
expect "System UUID:"
key ESC
expect "System Summary"
key ESC
expect "Are you sure you want to exit?(Y/N):"
key Y
)script";

struct Figures {
  double wallMs;
  double virtualMs;
  uint32_t status;
  int ok;
};

// One boot in this (fresh) process.
Figures RunOnce() {
  tool::SimOptions options;
  options.scenarioPath = KELVAR_SOURCE_DIR "/tests/scenarios/cases/setup-ktr.json";
  sim::Board board;
  sim::BootFrameSetup frameSetup = options.frame;
  tool::AttachPlatform(board, options, tool::StartingScenario(options), frameSetup, nullptr, 1);
  tool::KeyScript script = tool::KeyScript::Parse(kScript, "setup bench");
  script.Attach(board);
  const uint32_t frame = sim::PlaceBootFrame(board, frameSetup);
  auto runner = sim::MakeNativeRunner();
  const auto start = std::chrono::steady_clock::now();
  const sim::RunResult result = runner->Boot(board, frame);
  const auto end = std::chrono::steady_clock::now();
  Figures f{};
  f.wallMs = std::chrono::duration<double, std::milli>(end - start).count();
  f.virtualMs = static_cast<double>(board.clock.Now()) / 1e6;
  f.status = result.status;
  f.ok = result.completed && script.Finished() ? 1 : 0;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  std::vector<Figures> all;
  for (int i = 0; i < runs; ++i) {
    int fds[2];
    if (pipe(fds) != 0) return 1;
    const pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      const Figures f = RunOnce();
      ssize_t written = write(fds[1], &f, sizeof f);
      _exit(written == sizeof f ? 0 : 1);
    }
    close(fds[1]);
    Figures f{};
    const bool got = read(fds[0], &f, sizeof f) == sizeof f;
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!got || !f.ok) {
      std::fprintf(stderr, "setup_bench: run %d did not complete its script\n", i + 1);
      return 1;
    }
    all.push_back(f);
  }
  std::vector<double> wall;
  for (const Figures& f : all)
    wall.push_back(f.wallMs);
  std::sort(wall.begin(), wall.end());
  std::printf("setup run (power-on, login, three menus, save), native runner, %d runs\n", runs);
  std::printf("  real time:    median %.1f ms, min %.1f ms, max %.1f ms\n", wall[wall.size() / 2],
              wall.front(), wall.back());
  std::printf("  virtual time: %.0f ms of the board's clock; status 0x%08X\n", all[0].virtualMs,
              all[0].status);
  return 0;
}
