// kelvar-provision: makes, shows, checks and re-arms provisioning blocks, the
// 1024-byte blocks that the platform firmware hands kelvar_main from a USB
// key. It shares the block format and the checks with the firmware, so what
// it says of a block is what the firmware will do with it.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "block_writer.h"
#include "kelvar/provision/provisioning_block.h"
#include "settings_file.h"
#include "tools/cli/tool_cli.h"

namespace {

// Exit statuses are 2 for bad input or files that cannot be read or written, and 1 when the
// firmware would refuse the block (check, and show --json); success is 0.
constexpr int kUsage = 2;
constexpr int kRefused = 1;

const char kSecretsWarning[] =
    "kelvar-provision: warning: a provisioning block holds the XC passwords and the PID/PPS in "
    "the clear; keep the file as safe as the passwords themselves\n";

// The firmware writes an applied block back whole, so its new XC password
// (now the coprocessor's) stays on the key in the clear, under the current
// password that no longer works.
const char kAppliedPasswordNote[] =
    "note: this block was applied: its xc.newPassword is now the XC password in force, and the "
    "block still holds it in the clear; its xc.currentPassword no longer logs in\n";
// Printed by rearm when a block it marks pending again had already delivered a new XC password.
const char kRearmedPasswordNote[] =
    "note: when this block was applied, its xc.newPassword became the XC password in force: "
    "the next boot logs in with xc.currentPassword and fails unless that is the password in "
    "force again (make a block with the new password as the current one instead)\n";

// The block's walk is checked first, so the search for xc.newPassword runs only on a variable list
// whose walk is valid.
bool HasNewPassword(const provision::Block& block) {
  kelvar::VariableView view;
  return kelvar::ProvisioningWalkValid(block.data()) &&
         kelvar::FindProvisioningVariable(block.data(), kelvar::PM_XC, kelvar::XV_NEW_PASSWORD,
                                          view);
}

// Thrown by the subcommands and caught in main, which prints the message and exits with the code.
struct Failure {
  int code;
  std::string message;
};

provision::Block ReadBlock(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Failure{kUsage, "cannot read " + path + ": " + std::strerror(errno)};
  // Reads the whole file, whatever its length, so the size check below sees a short or long file
  // as it is.
  std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw Failure{kUsage, "cannot read " + path + ": " + std::strerror(errno)};
  // Only a file of exactly the block size is taken; any other size is a usage error, not a refused
  // block.
  if (bytes.size() != kelvar::kProvisioningBlockSize) {
    throw Failure{kUsage, path + " has " + std::to_string(bytes.size()) +
                              " bytes; a provisioning block has 1024"};
  }
  provision::Block block{};
  std::copy(bytes.begin(), bytes.end(), block.begin());
  return block;
}

void WriteBlockFile(const std::string& path, const provision::Block& block) {
  // Truncating means a longer old file leaves no trailing bytes. The stream state is checked only
  // after close, so a failure while writing or flushing is reported too.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(block.data()),
            static_cast<std::streamsize>(block.size()));
  out.close();
  if (!out) throw Failure{kUsage, "cannot write " + path + ": " + std::strerror(errno)};
}

// The firmware's console text without its colour mark-up and line feeds.
std::string Plain(const char* text, uint8_t kind) {
  const std::string out = provision::PlainText(text);
  // Kind 0xFF marks the firmware's apply errors, which it prints after "Error applying".
  return kind == 0xFF ? "Error applying " + out : out;
}

// The five variables kept out of show's output unless --reveal-secrets is given: both XC
// passwords, the PID, the PPS and the enrollment passcode.
bool IsSecret(uint16_t module, uint16_t id) {
  return (module == kelvar::PM_XC &&
          (id == kelvar::XV_CURRENT_PASSWORD || id == kelvar::XV_NEW_PASSWORD)) ||
         (module == kelvar::PM_MANAGEABILITY &&
          (id == kelvar::MV_PID || id == kelvar::MV_PPS || id == kelvar::MV_ENROLLMENT_PASSCODE));
}

std::string Describe(const provision::Variable& v, bool reveal) {
  // For a hidden secret, only the data length is given.
  if (IsSecret(v.module, v.id) && !reveal) {
    return "(" + std::to_string(v.data.size()) +
           " characters, hidden; --reveal-secrets shows them)";
  }
  // The variable is decoded on its own through the settings decoder. If it comes back as a named
  // setting, its JSON value is shown; if it lands in raw (unknown, refused by the firmware, or not
  // decodable), its bytes are shown in hex instead.
  provision::Json one = provision::DecodeSettings({v});
  std::string name = provision::VariableName(v.module, v.id);
  if (!name.empty()) {
    std::string section = name.substr(0, name.find('.'));
    std::string key = name.substr(name.find('.') + 1);
    if (one.contains(section) && one[section].contains(key)) return one[section][key].dump();
  }
  std::ostringstream hex;
  // Each byte gives two uppercase digits, with a leading zero below 16, so bytes 0x0A and 0xFF
  // give "0AFF".
  for (uint8_t b : v.data)
    hex << std::hex << std::uppercase << (b < 16 ? "0" : "") << int(b);
  return "raw " + hex.str();
}

// What the firmware says of the variable on its own, and of the block as a whole.
std::string VerdictOf(const kelvar::VariableView& view) {
  // XC variables are always checked, manageability ones only when the firmware applies that
  // identifier, and any other module is reported as skipped.
  if (view.module == kelvar::PM_XC) {
    kelvar::VariableVerdict v = kelvar::CheckXcVariable(view);
    return v.valid ? "valid" : Plain(v.text, v.kind);
  }
  if (view.module != kelvar::PM_MANAGEABILITY) return "skipped (unknown module)";
  if (!kelvar::ManageabilityVariableApplied(view.id)) {
    return "Variable ID " + std::to_string(view.id) + " not applied.";
  }
  kelvar::VariableVerdict v = kelvar::CheckManageabilityVariable(view);
  return v.valid ? "valid" : Plain(v.text, v.kind);
}

int Show(const std::string& path, bool json, bool reveal) {
  provision::Block block = ReadBlock(path);
  // The warning goes to standard error, so that with --json standard output carries only the
  // settings file.
  std::cerr << kSecretsWarning;
  bool headerOk = kelvar::ProvisioningHeaderValid(block.data());
  bool walkOk = kelvar::ProvisioningWalkValid(block.data());
  std::vector<provision::Variable> variables = provision::ReadVariables(block);
  if (json) {
    std::vector<provision::Variable> shown;
    for (const auto& v : variables) {
      // Secrets are dropped from the JSON unless revealed, so the printed settings lack
      // xc.currentPassword and make would refuse them as they stand.
      if (reveal || !IsSecret(v.module, v.id)) shown.push_back(v);
    }
    std::cout << provision::DecodeSettings(shown).dump(2) << "\n";
    // Only the header and the variable walk decide the status here; the per-variable checks do
    // not.
    return headerOk && walkOk ? 0 : kRefused;
  }
  // The header is printed from the raw bytes, with the two 16-bit fields read little-endian, so it
  // shows even when the firmware would refuse the block.
  std::cout << "header: " << ((block[kelvar::kProvisioningFlagsOffset] & 1) ? "pending" : "applied")
            << ", record size "
            << (block[kelvar::kProvisioningRecordSizeOffset] |
                block[kelvar::kProvisioningRecordSizeOffset + 1] << 8)
            << ", variables at "
            << (block[kelvar::kProvisioningVariablesOffset] |
                block[kelvar::kProvisioningVariablesOffset + 1] << 8)
            << (headerOk ? "" : " -- refused: Provisioning data record header is invalid") << "\n";
  // An applied block (pending bit clear) that still holds xc.newPassword gets the note on the
  // password in force.
  if ((block[kelvar::kProvisioningFlagsOffset] & kelvar::kProvisioningPending) == 0 &&
      HasNewPassword(block)) {
    std::cout << kAppliedPasswordNote;
  }
  if (headerOk && !walkOk) {
    std::cout << "variable list: runs past the end of the block or has no end record -- refused: "
                 "Provisioning data record header is invalid\n";
  }
  uint32_t cursor = 0;
  kelvar::VariableView view;
  // The firmware's walker drives the listing, so it stops where the firmware would stop, even on a
  // block whose list is broken.
  while (kelvar::NextProvisioningVariable(block.data(), cursor, view)) {
    provision::Variable v{view.module, view.id, {view.data, view.data + view.length}};
    std::string name = provision::VariableName(v.module, v.id);
    std::cout << v.module << "." << v.id << " " << (name.empty() ? "(unnamed)" : name) << " ("
              << v.data.size() << " bytes): " << Describe(v, reveal) << " -- " << VerdictOf(view)
              << "\n";
  }
  // The verdict over the whole block comes last; unlike check, show exits 0 whatever the verdict
  // says.
  kelvar::BlockVerdict verdict = kelvar::CheckProvisioningBlock(block.data());
  std::cout << "firmware: "
            << (verdict.valid ? "would apply this block"
                              : "would refuse this block: " +
                                    Plain(verdict.verdict.text, verdict.verdict.kind))
            << "\n";
  return 0;
}

int Check(const std::string& path) {
  provision::Block block = ReadBlock(path);
  kelvar::BlockVerdict verdict = kelvar::CheckProvisioningBlock(block.data());
  if (verdict.valid) {
    std::cout << path << ": the firmware would apply this block\n";
    return 0;
  }
  std::cout << path << ": refused";
  // A nonzero module means the refusal is tied to one variable, which is then named.
  if (verdict.module != 0) {
    std::string name = provision::VariableName(verdict.module, verdict.id);
    std::cout << " at variable " << verdict.module << "." << verdict.id
              << (name.empty() ? "" : " (" + name + ")");
  }
  std::cout << ": " << Plain(verdict.verdict.text, verdict.verdict.kind) << "\n";
  return kRefused;
}

// make reads, parses, encodes and lays out the settings before writing anything, so an error at
// any of these steps leaves BLOCK untouched.
int Make(const std::string& settingsPath, const std::string& blockPath) {
  std::ifstream in(settingsPath);
  if (!in) throw Failure{kUsage, "cannot read " + settingsPath + ": " + std::strerror(errno)};
  provision::Json settings;
  try {
    settings = provision::Json::parse(in, nullptr, true, true);
  } catch (const provision::Json::exception& e) {
    throw Failure{kUsage, settingsPath + ": not JSON: " + e.what()};
  }
  std::vector<provision::Variable> variables;
  provision::Block block;
  // Errors from encoding (bad settings) and from layout (a block too full) are both reported
  // against the settings file.
  try {
    variables = provision::EncodeSettings(settings);
    block = provision::WriteBlock(variables);
  } catch (const std::exception& e) {
    throw Failure{kUsage, settingsPath + ": " + e.what()};
  }
  std::cerr << kSecretsWarning;
  // The block is written even when the firmware would refuse it; the refusal is printed, and the
  // exit status stays 0.
  WriteBlockFile(blockPath, block);
  kelvar::BlockVerdict verdict = kelvar::CheckProvisioningBlock(block.data());
  std::cout << blockPath << ": " << variables.size() << " variables written";
  if (!verdict.valid) {
    std::cout << "; the firmware would refuse it: "
              << Plain(verdict.verdict.text, verdict.verdict.kind);
  }
  std::cout << "\n";
  return 0;
}

int Rearm(const std::string& path) {
  provision::Block block = ReadBlock(path);
  const bool wasApplied =
      (block[kelvar::kProvisioningFlagsOffset] & kelvar::kProvisioningPending) == 0;
  // Only the pending bit is set; all other flags and the variables stay as they are, so re-arming
  // a pending block leaves its bytes unchanged.
  block[kelvar::kProvisioningFlagsOffset] |= kelvar::kProvisioningPending;
  WriteBlockFile(path, block);
  std::cout << path << ": marked pending\n";
  // wasApplied is taken before the bit is set, so the note appears only for a block that had been
  // applied.
  if (wasApplied && HasNewPassword(block)) std::cout << kRearmedPasswordNote;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"kelvar-provision: make, show, check and re-arm USB provisioning blocks",
               "kelvar-provision"};
  tool::AddVersionFlag(app, "kelvar-provision");
  // Exactly one subcommand is required, which lets the dispatch below fall through to rearm when
  // none of the others was chosen.
  app.require_subcommand(1);
  // The subcommands share these variables; only the chosen subcommand's options fill them.
  std::string settingsPath, blockPath;
  bool json = false, reveal = false;

  CLI::App* make = app.add_subcommand("make", "lay out SETTINGS.json as a pending block");
  make->add_option("SETTINGS", settingsPath, "settings file (docs/provisioning.md)")
      ->required()
      ->option_text(" ");
  make->add_option("BLOCK", blockPath, "block file to write")->required()->option_text(" ");
  CLI::App* show = app.add_subcommand("show", "decode a block and what the firmware makes of it");
  show->add_option("BLOCK", blockPath, "block file")->required()->option_text(" ");
  show->add_flag("--json", json, "print the settings file the block holds");
  show->add_flag("--reveal-secrets", reveal, "show passwords, PID/PPS and the passcode");
  CLI::App* check = app.add_subcommand("check", "exit 0 only when the firmware would apply it");
  check->add_option("BLOCK", blockPath, "block file")->required()->option_text(" ");
  CLI::App* rearm = app.add_subcommand("rearm", "mark an applied block pending again");
  rearm->add_option("BLOCK", blockPath, "block file")->required()->option_text(" ");

  // When the helper hands back a status, parsing has ended the run and that status becomes the
  // exit status.
  if (auto code = tool::ParseCommandLine(app, "kelvar-provision", argc, argv)) return *code;
  try {
    if (*make) return Make(settingsPath, blockPath);
    if (*show) return Show(blockPath, json, reveal);
    if (*check) return Check(blockPath);
    return Rearm(blockPath);
  } catch (const Failure& f) {
    std::cerr << "kelvar-provision: " << f.message << "\n";
    return f.code;
  }
}
