/*
 * Defines kelvar-sim's command line with CLI11 and checks it before any boot. AddSimOptions binds
 * each option to a SimOptions field, with transforms that rewrite hexadecimal values and
 * boot-option lists into decimal text for CLI11 to convert. After parsing, CheckSimOptions tests
 * the combinations single options cannot, fills in the runner and reads the provisioning block
 * into the frame setup. It also loads the board file, key script, scenario and state file once,
 * only to report their errors early. StartingScenario builds the coprocessor a run begins with,
 * and OpenSimOutputs opens the output files.
 */
#include "tools/kelvar-sim/sim_options.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "sim/board/board_file.h"
#include "sim/board/input_file.h"
#include "sim/xcelon/scenario.h"
#include "tools/kelvar-sim/key_script.h"
#include "tools/kelvar-sim/status_word.h"

namespace tool {
namespace {

// A hexadecimal option value of at most `bits` bits ("0x" prefix optional).
CLI::Validator Hex(int bits) {
  // Used as a transform: on success the lambda replaces the text with its decimal value and
  // returns an empty string, which CLI11 takes as success, while any other returned string is the
  // error shown. Hex(16) allows at most 16 / 4 = 4 digits.
  return CLI::Validator(
      [bits](std::string& s) -> std::string {
        std::string digits = s;
        if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
          digits = digits.substr(2);
        // A bare "0x" keeps its prefix, because the strip needs more than two characters, and then
        // fails the digit check on 'x'.
        if (digits.empty() || digits.size() > static_cast<size_t>(bits / 4))
          return "'" + s + "' is not a hexadecimal number of at most " + std::to_string(bits) +
                 " bits";
        for (char c : digits)
          if (!std::isxdigit(static_cast<unsigned char>(c)))
            return "'" + s + "' is not a hexadecimal number";
        // Example: "0x00B0" loses its prefix, parses as 0xB0 and becomes "176", which CLI11 then
        // stores in the option's integer field.
        s = std::to_string(std::stoul(digits, nullptr, 16));
        return "";
      },
      "HEX");
}

// A BootOptions word: option names and hexadecimal words, comma-separated.
CLI::Validator BootOptionList() {
  return CLI::Validator(
      [](std::string& s) -> std::string {
        try {
          // The 16-bit word is written back as decimal text for the bootOptions field, and the
          // parser's std::invalid_argument message becomes the option's error.
          s = std::to_string(ParseBootOptions(s));
        } catch (const std::invalid_argument& e) {
          return e.what();
        }
        return "";
      },
      "NAME,...|HEX");
}

}  // namespace

void AddSimOptions(CLI::App& app, SimOptions& o) {
  app.footer(
      "FILE '-' is standard output. Exit status, of the last boot: 0 the boot completed "
      "(whatever its status), 2 a bad option, key script, output or state file, 3 the run "
      "ended early, 4 the firmware halted the machine, 5 virtual time reached --max-time.");
  // The transform turns the whole list into one number before CLI11 stores it, so an unknown name
  // is refused while parsing.
  app.add_option("--options", o.frame.bootOptions,
                 "BootOptions word of the frame: names (firmware-request, enter-setup, "
                 "offer-choice, quiet, pass-through, unconfigure-no-prompt, oem-debug, "
                 "unconfigure) or hexadecimal words, comma-separated")
      ->transform(BootOptionList())
      ->option_text("LIST");
  app.add_option("--signature", o.frame.signature, "frame signature (hex, default 7000)")
      ->transform(Hex(16))
      ->option_text("HEX");
  // Flags that clear a setting: callbacks, so that --help shows no "{false}".
  app.add_flag_callback(
      "--no-frame", [&o] { o.frame.frame = false; }, "call the firmware with frame address 0");
  // Hex(16) lets a value up to 0xFFFF through here; CheckSimOptions refuses anything above 0xFFF8
  // later.
  app.add_option("--status-port", o.frame.statusCodePort,
                 "16550 base for status codes (hex; 0 = port 0x80)")
      ->transform(Hex(16))
      ->option_text("HEX");
  app.add_option("--mailbox-device", o.frame.mailboxDevice,
                 "PCI BIOS address of the Corvex in the frame (hex, default 00B0)")
      ->transform(Hex(16))
      ->option_text("HEX");
  app.add_flag_callback(
      "--no-sync", [&o] { o.frame.syncData = false; }, "the frame has no sync data block");
  app.add_flag_callback(
      "--no-mailbox", [&o] { o.mailbox = false; },
      "no Corvex device on the board (reads all ones)");
  app.add_option("--scenario", o.scenarioPath,
                 "JSON scenario of the simulated coprocessor (default: a healthy board; "
                 "see docs/scenarios.md)")
      ->option_text("FILE");
  app.add_option("--board", o.boardPath,
                 "JSON board file: processor, chipset registers, KTR requests, SMBIOS/ACPI "
                 "tables, FRU and media lists (default: a desktop; see docs/board.md)")
      ->option_text("FILE");
  app.add_option("--max-time", o.maxTimeMs,
                 "end the run (exit code 5) when virtual time passes MS milliseconds")
      ->option_text("MS");
  app.add_option("--trace", o.tracePath,
                 "write the decoded mailbox conversation to FILE (passwords, the PPS and "
                 "passcodes as their lengths only)")
      ->option_text("FILE");
  app.add_flag("--trace-secrets", o.traceSecrets,
               "show passwords, the PPS and passcodes in the --trace file in clear (to debug a "
               "scenario of your own; never share such a trace)");
  app.add_option("--script", o.scriptPath, "key script to run instead of the terminal")
      ->option_text("FILE");
  app.add_flag("--batch", o.batch, "never run interactively (no script means no keys)");
  app.add_option("--transcript", o.transcriptPath, "write every screen shown to FILE")
      ->option_text("FILE");
  app.add_option("--checkpoints", o.checkpointsPath,
                 "write the checkpoint log to FILE (the firmware sends checkpoints only with "
                 "the oem-debug boot option)")
      ->option_text("FILE");
  app.add_option("--serial", o.serialPath, "write the bytes the status-code UART received to FILE")
      ->option_text("FILE");
  app.add_option("--png", o.pngPath, "write the last non-empty screen as a PNG to FILE")
      ->option_text("FILE");
  app.add_option("--provisioning", o.provisioningPath,
                 "put the 1024-byte provisioning block FILE in memory and name it in the frame "
                 "(make one with ./kelvar provision)")
      ->option_text("FILE");
  app.add_option("--provisioning-out", o.provisioningOutPath,
                 "after the run, write the provisioning block as the firmware left it to FILE")
      ->option_text("FILE");
  app.add_option("--state", o.statePath,
                 "what the board keeps across power cycles (the coprocessor's settings, the sync "
                 "data): started from when FILE exists, written back at the end (a scenario; see "
                 "docs/scenarios.md)")
      ->option_text("FILE");
  // Because the range starts at 1, a value of 0 in SimOptions::boots can only mean the option was
  // not given.
  app.add_option("--boots", o.boots,
                 "boots the run may make: a boot that resets the platform boots again until N "
                 "have run (default 1 in a batch run; an interactive run boots until you quit)")
      ->option_text("N")
      ->check(CLI::Range(1u, 1000000u));
  // Left empty when not given; CheckSimOptions then picks the runner from whether --image was
  // used.
  app.add_option("--runner", o.runner,
                 "native (firmware compiled into this program) or image (the real "
                 "kelvar_main.bin under the CPU emulator); default native, image with --image")
      ->option_text("NAME")
      ->check(CLI::IsMember(sim::RunnerNames()));
  app.add_option("--image", o.imagePath,
                 "flat image for the image runner (default: the build's); implies --runner image")
      ->option_text("FILE")
      ->check(CLI::ExistingFile);
  app.add_option("--bios-log", o.biosLogPath,
                 "write one line per BIOS service call (INT 10h, 16h, 1Ah) to FILE, registers in "
                 "and out, in the form of the reference caller's log (docs/real-bios.md)")
      ->option_text("FILE");
  app.add_option("--wire", o.wirePath,
                 "boot nothing: serve the scenario's Corvex on the Unix socket SOCKET, in real "
                 "time, to the reference caller in QEMU (./kelvar qemu --wire; docs/real-bios.md)")
      ->option_text("SOCKET");
}

// Errors from the provisioning, board, scenario and state readers arrive as std::runtime_error and
// are rethrown as std::invalid_argument with the same message, so a bad command line reaches the
// caller as one kind of error.
void CheckSimOptions(SimOptions& o) {
  // A PNG on standard output cannot share it with anything else.
  if (o.pngPath == "-") {
    // These are the other outputs that could name "-". With --png -, the first of them that also
    // names "-" is reported.
    const std::pair<const char*, const std::string*> others[] = {
        {"--trace", &o.tracePath},
        {"--transcript", &o.transcriptPath},
        {"--checkpoints", &o.checkpointsPath},
        {"--serial", &o.serialPath},
        {"--provisioning-out", &o.provisioningOutPath},
        {"--bios-log", &o.biosLogPath}};
    for (const auto& [option, path] : others)
      if (*path == "-")
        throw std::invalid_argument(std::string("--png - and ") + option +
                                    " - both ask for standard output; a PNG needs it for itself");
  }
  // A flat image is what the image runner boots: naming one chooses it.
  if (o.runner.empty()) o.runner = o.imagePath.empty() ? "native" : "image";
  // This runs after the default is filled in, so --image FILE alone selects the image runner,
  // while --runner native --image FILE is refused.
  if (o.runner != "image" && !o.imagePath.empty())
    throw std::invalid_argument("--image FILE is booted by the image runner, not --runner " +
                                o.runner);
  // 0xFFF8 is the highest base allowed, since its eight registers run from 0xFFF8 to 0xFFFF; a
  // base of 0xFFF9 would need 0x10000.
  if (o.frame.statusCodePort > 0xFFF8)
    throw std::invalid_argument("--status-port: a 16550 needs 8 ports below 0x10000");
  if (!o.mailbox && !o.scenarioPath.empty())
    throw std::invalid_argument("--no-mailbox and --scenario exclude each other");
  // The trace, scenario, board and state file stay allowed. --provisioning-out falls to the check
  // below, because it needs --provisioning, which is refused here.
  if (!o.wirePath.empty()) {
    // The firmware runs in QEMU: nothing of a boot here but the coprocessor.
    if (!o.mailbox) throw std::invalid_argument("--wire needs the Corvex (not --no-mailbox)");
    for (const std::string* other :
         {&o.scriptPath, &o.transcriptPath, &o.checkpointsPath, &o.serialPath, &o.pngPath,
          &o.provisioningPath, &o.biosLogPath})
      if (!other->empty())
        throw std::invalid_argument(
            "--wire serves the coprocessor only: key scripts, screens, checkpoints, serial "
            "output, the BIOS log and provisioning belong to QEMU's run");
  }
  if (!o.provisioningOutPath.empty() && o.provisioningPath.empty())
    throw std::invalid_argument("--provisioning-out needs --provisioning");
  if (!o.provisioningPath.empty()) {
    std::string bytes;
    try {
      // A file shorter than the block is caught by the size test below, which reports its byte
      // count.
      bytes = sim::ReadInputFile(o.provisioningPath, sim::kProvisioningBlockBytes,
                                 "the provisioning block");
    } catch (const std::runtime_error& e) {
      throw std::invalid_argument(e.what());
    }
    if (bytes.size() != sim::kProvisioningBlockBytes)
      throw std::invalid_argument(o.provisioningPath + ": the provisioning block has " +
                                  std::to_string(bytes.size()) + " bytes; it needs 1024");
    o.frame.provisioningBlock.assign(bytes.begin(), bytes.end());
  }
  if (!o.boardPath.empty()) {
    try {
      // The loaded description is discarded; AttachPlatform and SessionHint load the file again.
      sim::LoadBoardFile(o.boardPath);  // reported now, before the boot
    } catch (const std::runtime_error& e) {
      throw std::invalid_argument(e.what());
    }
  }
  if (!o.statePath.empty()) {
    // The state holds the coprocessor's settings, so it needs the mailbox device.
    if (!o.mailbox) throw std::invalid_argument("--no-mailbox and --state exclude each other");
    // Unlike the other outputs, which are only written, this file is also read at the start, so
    // standard output cannot serve.
    if (o.statePath == "-")
      throw std::invalid_argument(
          "--state needs a file: it is read at the start and written at the end");
    // Checked before the boot, as every output is: the state is written only
    // after the run.
    std::error_code error;
    const std::filesystem::path path(o.statePath);
    // A bare name such as "state.json" has no parent, so the current folder is checked.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    // With the error_code overload, a folder that cannot be examined counts as missing instead of
    // throwing.
    if (!std::filesystem::is_directory(folder, error))
      throw std::invalid_argument("--state: " + o.statePath + ": no folder " + folder.string());
    // A path that does not exist yet passes this check, since StartingScenario then treats it as a
    // new board.
    if (std::filesystem::is_directory(path, error))
      throw std::invalid_argument("--state: " + o.statePath + " is a folder");
  }
  if (!o.scriptPath.empty()) {
    // Only the load's errors matter here; the loaded script is dropped.
    KeyScript::Load(o.scriptPath);  // reported now, before the boot
  }
  try {
    // The result is discarded. This runs after the state-path checks, so a folder given as --state
    // is reported before any read is tried.
    StartingScenario(o);  // the scenario and the state file reported now, before the boot
  } catch (const std::runtime_error& e) {
    throw std::invalid_argument(e.what());
  }
}

// When a state file exists, the scenario from --scenario or DefaultScenario() is passed to
// LoadScenario as the base that the file is laid over.
sim::xcelon::Scenario StartingScenario(const SimOptions& o) {
  sim::xcelon::Scenario scenario = o.scenarioPath.empty()
                                       ? sim::xcelon::DefaultScenario()
                                       : sim::xcelon::LoadScenario(o.scenarioPath);
  if (o.statePath.empty()) return scenario;
  std::error_code error;
  // With an error code, exists() returns false both for a missing file and for one it cannot
  // check. The error tells the two apart, so only a real absence counts as a new board.
  if (!std::filesystem::exists(o.statePath, error)) {
    if (error) throw std::runtime_error(o.statePath + ": " + error.message());
    return scenario;  // a new board: the file is written at the end
  }
  return sim::xcelon::LoadScenario(o.statePath, scenario);
}

// Each output is opened here, before the boot, so a bad path stops the run before anything is
// simulated.
SimOutputs OpenSimOutputs(const SimOptions& o) {
  SimOutputs out;
  out.trace = OpenOutput(o.tracePath, "the mailbox trace");
  out.transcript = OpenOutput(o.transcriptPath, "the transcript");
  out.checkpoints = OpenOutput(o.checkpointsPath, "the checkpoint log");
  out.serial = OpenOutput(o.serialPath, "the serial output");
  out.png = OpenOutput(o.pngPath, "the PNG screen");
  out.provisioningOut = OpenOutput(o.provisioningOutPath, "the provisioning block");
  out.biosLog = OpenOutput(o.biosLogPath, "the BIOS service log");
  return out;
}

}  // namespace tool
