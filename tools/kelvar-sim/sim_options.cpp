#include "tools/kelvar-sim/sim_options.h"

#include <stdexcept>

#include "sim/board/board_file.h"
#include "sim/xcelon/scenario.h"

namespace tool {
namespace {

// A hexadecimal option value of at most `bits` bits ("0x" prefix optional).
CLI::Validator Hex(int bits) {
  return CLI::Validator(
      [bits](std::string& s) -> std::string {
        std::string digits = s;
        if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
          digits = digits.substr(2);
        if (digits.empty() || digits.size() > static_cast<size_t>(bits / 4))
          return "'" + s + "' is not a hexadecimal number of at most " + std::to_string(bits) +
                 " bits";
        for (char c : digits)
          if (!std::isxdigit(static_cast<unsigned char>(c)))
            return "'" + s + "' is not a hexadecimal number";
        s = std::to_string(std::stoul(digits, nullptr, 16));
        return "";
      },
      "HEX");
}

}  // namespace

void AddSimOptions(CLI::App& app, SimOptions& o) {
  app.add_option("--options", o.frame.bootOptions, "BootOptions word of the frame (hex)")
      ->transform(Hex(16));
  app.add_option("--signature", o.frame.signature, "frame signature (hex, default 7000)")
      ->transform(Hex(16));
  app.add_flag("--no-frame{false}", o.frame.frame, "call the firmware with frame address 0");
  app.add_option("--status-port", o.frame.statusCodePort,
                 "16550 base for status codes (hex; 0 = port 0x80)")
      ->transform(Hex(16));
  app.add_option("--mailbox-device", o.frame.mailboxDevice,
                 "PCI BIOS address of the Corvex in the frame (hex, default 00B0)")
      ->transform(Hex(16));
  app.add_flag("--no-sync{false}", o.frame.syncData, "the frame has no sync data block");
  app.add_flag("--no-mailbox{false}", o.mailbox, "no Corvex device on the board (reads all ones)");
  app.add_option("--scenario", o.scenarioPath,
                 "JSON scenario of the simulated coprocessor (default: a healthy board; "
                 "see docs/scenarios.md)")
      ->check(CLI::ExistingFile);
  app.add_option("--board", o.boardPath,
                 "JSON board file: processor, chipset registers, KTR requests, SMBIOS/ACPI "
                 "tables, FRU and media lists (default: a desktop; see docs/board.md)")
      ->check(CLI::ExistingFile);
  app.add_option("--max-time", o.maxTimeMs,
                 "end the run (exit code 5) when virtual time passes MS milliseconds");
  app.add_option("--trace", o.tracePath,
                 "write the decoded mailbox conversation to FILE ('-' = standard output)");
  app.add_option("--script", o.scriptPath, "key script to run instead of the terminal")
      ->check(CLI::ExistingFile);
  app.add_flag("--batch", o.batch, "never run interactively (no script means no keys)");
  app.add_option("--transcript", o.transcriptPath, "write every screen shown to FILE");
  app.add_option("--checkpoints", o.checkpointsPath, "write the checkpoint log to FILE");
  app.add_option("--serial", o.serialPath, "write the bytes the status-code UART received to FILE");
  app.add_option("--png", o.pngPath, "write the last non-empty screen as a PNG to FILE");
  app.add_option("--runner", o.runner,
                 "native (firmware compiled into this program) or image (the real "
                 "kelvar_main.bin under the CPU emulator)")
      ->check(CLI::IsMember(sim::RunnerNames()));
  app.add_option("--image", o.imagePath, "flat image for the image runner (default: the build's)")
      ->check(CLI::ExistingFile);
}

void CheckSimOptions(const SimOptions& o) {
  if (o.frame.statusCodePort > 0xFFF8)
    throw std::invalid_argument("--status-port: a 16550 needs 8 ports below 0x10000");
  if (!o.mailbox && !o.scenarioPath.empty())
    throw std::invalid_argument("--no-mailbox and --scenario exclude each other");
  if (!o.boardPath.empty()) {
    try {
      sim::LoadBoardFile(o.boardPath);  // reported now, before the boot
    } catch (const std::runtime_error& e) {
      throw std::invalid_argument(e.what());
    }
  }
  if (!o.scenarioPath.empty()) {
    try {
      sim::xcelon::LoadScenario(o.scenarioPath);  // reported now, before the boot
    } catch (const std::runtime_error& e) {
      throw std::invalid_argument(e.what());
    }
  }
}

}  // namespace tool
