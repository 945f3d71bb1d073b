// The coprocessor fault matrix. A scripted boot (tables out of date, so the
// post stage sends them) and a scripted setup save (a static IPv4 address)
// are run once without a fault to count their messages; then, for each kind
// of coprocessor fault and each message k, once more with that one fault on
// the reply to message k. Every run must
// - end within kBound of virtual time beyond the fault-free run: no single
//   fault may freeze the boot or the setup;
// - report a failure whenever the coprocessor lacks what the fault-free run
//   gave it (the user's address, a table, a fingerprint): an error state in
//   the returned status or a failure text on the screen, never a silent
//   success;
// - write nothing the fault-free run did not: every configuration write or
//   table sent is byte for byte one the fault-free run sent.
// A user follows the script while its screens come; once a screen does not
// come (the fault changed the way), the user leaves: Y at a yes/no question,
// Esc otherwise.
//
// Every kind runs at every k: some 700 boots, a few seconds natively
// (docs/testing.md, "Fault matrix"). KELVAR_FAULT_MATRIX_SHOW=k prints the
// screens of the runs with a fault at k.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sim/board/board_file.h"
#include "sim/board/boot_frame.h"
#include "sim/board/errors.h"
#include "sim/runner/runner.h"
#include "sim/xcelon/app_management.h"
#include "sim/xcelon/scenario.h"
#include "sim/xcelon/wire_trace.h"
#include "sim/xcelon/xcelon.h"
#include "tools/kelvar-sim/key_script.h"
#include "tools/kelvar-sim/transcript.h"

namespace {

using sim::Nanos;
using sim::xcelon::Bytes;
using sim::xcelon::Direction;
using sim::xcelon::FaultSpec;
using sim::xcelon::MessageKind;

// How much longer than the fault-free run a run with one fault may take. The
// longest recoveries a single fault starts: a kernel exchange gives its reply
// three receives of 5 s (15 s); a host-interface command one receive (5 s),
// after which the link is dropped without waiting for credits; a reset adds
// the coprocessor's own reset time (2 s) before its ready bit returns; a
// failure notice stays 2-4 s. Two of these in a row stay under 30 s. Minutes,
// as a lost credit used to cost (100 receives of 5 s), are far outside it.
constexpr Nanos kBound = 30 * sim::kSecond;

// A user: follows the script's expects and keys; once an expected screen has
// not come for kPatience, or the script is done, answers what the firmware
// asks with Y (a yes/no question) or Esc, to leave.
class MatrixUser : public sim::KeySource {
 public:
  MatrixUser(sim::Board& board, const std::string& script)
      : board_(board), steps_(tool::KeyScript::Parse(script, "matrix").Steps()) {}

  void Poll(sim::Keyboard& keyboard) override {
    Advance();
    if (!lost_ || !keyboard.Empty()) return;
    // A firmware that polls (a notice, a wait for Esc): a key each second,
    // the first a second after the user got lost, each once the screen has
    // stood still for a moment (so the screen is seen, and taken, first).
    const Nanos now = board_.clock.Now();
    if (board_.video.Generation() != generation_) {
      generation_ = board_.video.Generation();
      screenSince_ = now;
    }
    if (now - screenSince_ >= kReaction && now - std::max(lostAt_, lastLeaveKey_) >= sim::kSecond)
      LeaveKey(keyboard);
  }

  // True when the user went through the whole script (the change made and
  // the save confirmed) before anything made them leave.
  bool FollowedTheScript() const { return followed_; }

  void WaitForKey(sim::Keyboard& keyboard) override {
    while (keyboard.Empty()) {
      Advance();
      if (!keyboard.Empty()) return;
      if (lost_) {
        // The user reads what is shown first (the screen is taken as a key
        // wait meanwhile).
        board_.clock.Advance(kReaction);
        LeaveKey(keyboard);
        return;
      }
      board_.clock.Advance(sim::kMilli);
    }
  }

 private:
  static constexpr Nanos kPatience = 5 * sim::kSecond;
  static constexpr Nanos kReaction = 100 * sim::kMilli;
  static constexpr int kMostLeaveKeys = 60;

  bool ScreenShows(const std::string& text) const {
    const sim::TextPage& page = board_.video.Page(board_.video.ShownPage());
    for (int row = 0; row < sim::kRows; ++row)
      if (page.RowText(row).find(text) != std::string::npos) return true;
    return false;
  }

  void Advance() {
    const Nanos now = board_.clock.Now();
    while (!lost_) {
      if (next_ >= steps_.size()) {
        followed_ = true;
        Lose(now);  // the script is done: whatever comes now is left
        break;
      }
      const tool::KeyScript::Step& step = steps_[next_];
      if (step.kind == tool::KeyScript::Step::kKeys) {
        for (uint16_t key : step.keys)
          board_.keyboard.Push(key);
        ++next_;
        since_ = now;
        continue;
      }
      if (step.kind == tool::KeyScript::Step::kWait) {
        ++next_;
        continue;
      }
      if (!since_) since_ = now;
      if (ScreenShows(step.text)) {
        if (!seenAt_) seenAt_ = now;
        if (now - *seenAt_ < kReaction) return;
        seenAt_.reset();
        since_ = now;
        ++next_;
        continue;
      }
      if (now - *since_ > kPatience) Lose(now);
      return;
    }
  }

  void Lose(Nanos now) {
    lost_ = true;
    lostAt_ = now;
  }

  void LeaveKey(sim::Keyboard& keyboard) {
    if (++leaveKeys_ > kMostLeaveKeys)
      throw sim::RunError("the user pressed Esc and Y 60 times and could not leave");
    lastLeaveKey_ = board_.clock.Now();
    keyboard.Push(ScreenShows("(Y/N)") ? 0x1559 : 0x011B);
  }

  sim::Board& board_;
  std::vector<tool::KeyScript::Step> steps_;
  size_t next_ = 0;
  std::optional<Nanos> since_, seenAt_;
  bool lost_ = false, followed_ = false;
  int leaveKeys_ = 0;
  Nanos lastLeaveKey_ = 0, lostAt_ = 0, screenSince_ = 0;
  uint64_t generation_ = 0;
};

struct Flow {
  const char* name;
  const char* scenario;  // under tests/scenarios/cases, "" = the healthy coprocessor
  const char* script;
};

// Ctrl-P, the password, the wired IPv4 menu, DHCP off, a static address,
// and out with a save.
const char* const kSaveScript = R"keys(
expect "Press <CTRL-P>"
key CTRL-P
expect "Tarel(R) XC Password"
type "P@ssw0rd"
key ENTER
expect "System Summary"
key DOWN
key ENTER
expect "Network Setup"
key DOWN
key DOWN
key DOWN
key ENTER
expect "TAREL(R) XC NETWORK SETUP"
key DOWN
key ENTER
expect "TCP/IP SETTINGS"
key ENTER
expect "WIRED LAN IPV4 CONFIGURATION"
key ENTER
expect "[*] Enabled"
key ENTER
expect "IPV4 Address"
key DOWN
key ENTER
expect "IP address (e.g. 123.123.123.100)"
type "192.168.1.10"
key ENTER
expect "Subnet Mask Address"
key ESC
expect "TCP/IP SETTINGS"
key ESC
expect "TAREL(R) XC NETWORK SETUP"
key ESC
expect "Network Setup"
key ESC
expect "System Summary"
key ESC
expect "Are you sure you want to exit?(Y/N):"
key Y
)keys";
constexpr uint32_t kUserAddress = 0xC0A8010A;  // 192.168.1.10

const Flow kBoot{"boot", "fingerprint-mismatch.json", ""};
const Flow kSave{"save", "setup-ktr.json", kSaveScript};

struct FlowRun {
  sim::RunResult result;
  Nanos end = 0;
  std::vector<sim::xcelon::Xcelon::LoggedMessage> messages;
  sim::xcelon::AppState app;
  std::string screens;
  bool followed = false;  // the user made the change and confirmed the save
};

sim::xcelon::Scenario LoadFlowScenario(const Flow& flow) {
  if (*flow.scenario == 0) return sim::xcelon::DefaultScenario();
  return sim::xcelon::LoadScenario(std::string(KELVAR_SOURCE_DIR) + "/tests/scenarios/cases/" +
                                   flow.scenario);
}

FlowRun RunFlow(const Flow& flow, std::optional<FaultSpec> fault) {
  sim::xcelon::Scenario scenario = LoadFlowScenario(flow);
  if (fault) scenario.faults = {*fault};
  sim::Board board;
  MatrixUser user(board, flow.script);
  board.keyboard.SetSource(&user);
  sim::BootFrameSetup frame;
  const sim::InventoryPlacement placed = sim::PlaceBoard(board, sim::DefaultBoardDescription());
  frame.smbiosEntryAddress = placed.smbiosEntryPoint;
  frame.rsdtAddress = placed.rsdt;
  frame.fruListAddress = placed.fruList;
  frame.mediaListAddress = placed.mediaList;
  frame.inventoryPresence = placed.presence;
  auto xcelon = sim::xcelon::Xcelon::Install(board, frame.mailboxDevice, scenario);
  auto app = std::make_shared<sim::xcelon::ManagementApp>(scenario.application);
  app->OnCoprocessorReset([&board, weak = std::weak_ptr<sim::xcelon::Xcelon>(xcelon)] {
    board.clock.After(sim::kMilli, [weak] {
      if (auto x = weak.lock()) x->ResetCoprocessor();
    });
  });
  xcelon->SetClientHandler(sim::xcelon::ManagementApp::SharedHandler(app, board.clock));
  // Far past any bound: a run that gets here is a freeze, and is reported.
  board.clock.SetLimit(30 * 60 * sim::kSecond);
  tool::Transcript transcript;
  transcript.Attach(board);

  FlowRun run;
  run.result = sim::MakeNativeRunner()->Boot(board, sim::PlaceBootFrame(board, frame));
  transcript.Take("end");
  run.end = board.clock.Now();
  run.messages = xcelon->Messages();
  run.app = app->State();
  run.screens = transcript.Text();
  run.followed = user.FollowedTheScript();
  return run;
}

// The requests the coprocessor answers (and a fault can hit): kernel, bus and
// host-interface requests, not the credits.
std::vector<const sim::xcelon::Xcelon::LoggedMessage*> Requests(const FlowRun& run) {
  std::vector<const sim::xcelon::Xcelon::LoggedMessage*> out;
  for (const auto& m : run.messages)
    if (m.direction == Direction::kToXc &&
        sim::xcelon::Classify(m.xcAddress, m.hostAddress, m.bytes) != MessageKind::kCredit)
      out.push_back(&m);
  return out;
}

// A request that changes something on the coprocessor (everything but the
// reads and the bus's own messages).
bool IsWrite(const sim::xcelon::Xcelon::LoggedMessage& m) {
  const MessageKind kind = sim::xcelon::Classify(m.xcAddress, m.hostAddress, m.bytes);
  if (kind != MessageKind::kKernel && kind != MessageKind::kClient) return false;
  const std::string name = sim::xcelon::DescribeMessage(kind, Direction::kToXc, m.bytes);
  for (const char* read : {"Get", "Probe", "Enumerate", "Check", "Verify", "List"})
    if (name.rfind(read, 0) == 0) return false;
  return true;
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

bool ShowsFailure(const std::string& screens) {
  const std::string s = Lower(screens);
  return s.find("fail") != std::string::npos || s.find("error") != std::string::npos;
}

struct Kind {
  const char* name;
  FaultSpec (*make)();
};

FaultSpec NoReply() {
  FaultSpec f;
  f.drop = true;
  return f;
}
FaultSpec Reset() {
  FaultSpec f;
  f.reset = true;
  return f;
}
FaultSpec ErrorStatus() {
  FaultSpec f;
  // Kernel replies: 0x80, a failure for every kernel message (1 would read
  // as "an unconfiguration under way" in GetUnconfigureState, whose result
  // byte is its state: the 60 s monitor would rightly follow).
  f.result = 0x80;
  f.status = 1;  // host-interface and bus replies
  return f;
}
FaultSpec ShortReply() {
  FaultSpec f;
  f.shortBy = 1;
  return f;
}

const Kind kKinds[] = {{"NoReply", NoReply},
                       {"Reset", Reset},
                       {"ErrorStatus", ErrorStatus},
                       {"ShortReply", ShortReply}};

struct MatrixCase {
  const Flow* flow;
  size_t kind;
};

// Runs `work` in a child process and returns what it returned. Every boot
// runs in a fresh process, as the real image starts from its loaded state at
// every boot: the firmware's static state of one run must not leak into the
// next (a setup still logged in from the run before).
template <class Work>
std::string InFreshProcess(Work work) {
  int fds[2];
  if (pipe(fds) != 0) return "\x01pipe failed";
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid < 0) return "\x01fork failed";
  if (pid == 0) {
    close(fds[0]);
    const std::string out = work();
    for (size_t at = 0; at < out.size();) {
      const ssize_t n = write(fds[1], out.data() + at, out.size() - at);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    std::fflush(stdout);
    _exit(0);
  }
  close(fds[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "\x01the run's process crashed";
  return out;
}

std::string Hex(const Bytes& b) {
  static const char* const kDigits = "0123456789ABCDEF";
  std::string s;
  for (uint8_t byte : b) {
    s += kDigits[byte >> 4];
    s += kDigits[byte & 15];
  }
  return s;
}

// What the coprocessor holds that a boot gives it: tables and fingerprints.
std::string Holdings(const sim::xcelon::AppState& app) {
  std::string s;
  for (const auto& [type, bytes] : app.tables)
    s += std::to_string(type) + ":" + Hex(Bytes(bytes.begin(), bytes.end())) + ";";
  for (const auto& [type, fingerprint] : app.fingerprints)
    s += std::to_string(type) + "=" + std::to_string(fingerprint) + ";";
  return s;
}

// The fault-free run, as the children of the matrix need it.
struct Reference {
  Nanos end = 0;
  size_t count = 0;  // requests the coprocessor answered
  std::string holdings;
  std::set<std::string> writes;  // hex of every write request
};

std::string DescribeRequest(const sim::xcelon::Xcelon::LoggedMessage& m) {
  return sim::xcelon::DescribeMessage(sim::xcelon::Classify(m.xcAddress, m.hostAddress, m.bytes),
                                      Direction::kToXc, m.bytes);
}

// The fault-free run in a fresh process: "" and the reference, or what is wrong.
std::string RunReference(const Flow& flow, Reference* reference) {
  const std::string out = InFreshProcess([&flow] {
    const FlowRun clean = RunFlow(flow, std::nullopt);
    std::ostringstream o;
    if (!clean.result.completed) return "\x01the fault-free run did not end: " + clean.result.error;
    if ((clean.result.status >> 16) != 0 || ShowsFailure(clean.screens))
      return "\x01the fault-free run failed:\n" + clean.screens;
    if (flow.script == kSaveScript && !(clean.followed && clean.app.address == kUserAddress))
      return "\x01the fault-free run did not save the address:\n" + clean.screens;
    o << clean.end << "\n" << Requests(clean).size() << "\n" << Holdings(clean.app) << "\n";
    for (const auto& m : clean.messages)
      if (m.direction == Direction::kToXc && IsWrite(m)) o << Hex(m.bytes) << "\n";
    return o.str();
  });
  if (!out.empty() && out[0] == '\x01') return out.substr(1);
  std::istringstream in(out);
  std::string line;
  in >> reference->end >> reference->count;
  std::getline(in, line);
  std::getline(in, reference->holdings);
  while (std::getline(in, line))
    reference->writes.insert(line);
  return "";
}

// One run with `fault` in a fresh process: its end time, then one line per
// failure of the checks.
std::string RunWithFault(const Flow& flow, const Kind& kind, size_t k, const FaultSpec& fault,
                         const Reference& reference) {
  return InFreshProcess([&] {
    const FlowRun run = RunFlow(flow, fault);
    const auto requests = Requests(run);
    const std::string at =
        "k=" + std::to_string(k) + " (" +
        (k < requests.size() ? DescribeRequest(*requests[k]) : std::string("past the end")) + "): ";
    if (const char* show = std::getenv("KELVAR_FAULT_MATRIX_SHOW"); show && std::stoul(show) == k)
      std::printf("%s, %s, %s\n%s\n", flow.name, kind.name, at.c_str(), run.screens.c_str());
    std::ostringstream failures;
    failures << run.end << "\n";
    if (!run.result.completed) {
      failures << at << "the run did not end: " << run.result.error << "\n";
      return failures.str();
    }
    if (run.end > reference.end + kBound)
      failures << at << "ended at " << run.end / sim::kMilli << " ms, the fault-free run at "
               << reference.end / sim::kMilli << " ms\n";
    for (const auto& m : run.messages)
      if (m.direction == Direction::kToXc && IsWrite(m) &&
          reference.writes.count(Hex(m.bytes)) == 0)
        failures << at << "wrote what the fault-free run did not: " << DescribeRequest(m) << "\n";
    // The save: only a user who made the change and confirmed the save can
    // miss it (a fault that turned the user away earlier left nothing to save).
    const bool missing = flow.script == kSaveScript
                             ? run.followed && run.app.address != kUserAddress
                             : Holdings(run.app) != reference.holdings;
    const bool reported = (run.result.status >> 16) != 0 || ShowsFailure(run.screens);
    if (missing && !reported)
      failures << at << "status 0x" << std::hex << run.result.status << std::dec
               << " and no failure shown, but the coprocessor lacks "
               << (flow.script == kSaveScript ? "the user's address" : "a table or fingerprint")
               << "\n";
    return failures.str();
  });
}

class FaultMatrix : public ::testing::TestWithParam<MatrixCase> {};

TEST_P(FaultMatrix, EveryFaultEndsBoundedReportedAndWritesNothingUnasked) {
  const Flow& flow = *GetParam().flow;
  const Kind& kind = kKinds[GetParam().kind];
  Reference reference;
  const std::string problem = RunReference(flow, &reference);
  ASSERT_EQ(problem, "");
  ASSERT_GT(reference.count, 20u);

  std::string failures;
  Nanos longest = 0;
  for (size_t k = 0; k < reference.count; ++k) {
    FaultSpec fault = kind.make();
    fault.on = "any";
    fault.skip = static_cast<uint32_t>(k);
    fault.times = 1;
    const std::string out = RunWithFault(flow, kind, k, fault, reference);
    if (!out.empty() && out[0] == '\x01') {
      failures += "k=" + std::to_string(k) + ": " + out.substr(1) + "\n";
      continue;
    }
    const size_t line = out.find('\n');
    longest = std::max<Nanos>(longest, std::stoull(out.substr(0, line)));
    failures += out.substr(line + 1);
  }
  std::printf(
      "[ fault matrix ] %s, %s: %zu runs; without a fault %.3f s, the longest with one "
      "%.3f s\n",
      flow.name, kind.name, reference.count, static_cast<double>(reference.end) / sim::kSecond,
      static_cast<double>(longest) / sim::kSecond);
  EXPECT_EQ(failures, "");
}

std::vector<MatrixCase> AllCases() {
  std::vector<MatrixCase> cases;
  for (const Flow* flow : {&kBoot, &kSave})
    for (size_t kind = 0; kind < std::size(kKinds); ++kind)
      cases.push_back({flow, kind});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrix, ::testing::ValuesIn(AllCases()),
                         [](const auto& info) {
                           return std::string(info.param.flow->name) + kKinds[info.param.kind].name;
                         });

}  // namespace
