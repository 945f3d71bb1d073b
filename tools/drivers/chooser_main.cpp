// kelvar-chooser: runs os_chooser in the simulated UEFI with its pictures, a
// "Setup" byte, a key script and a screen size; prints the selection, the
// "BootFlow" variable and the ROM check, and writes the frames as PNG files.
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "drivers/os_chooser/chooser_guids.h"
#include "drivers/os_chooser/os_chooser.h"
#include "drivers/os_chooser/surface.h"
#include "key_names.h"
#include "png_file.h"
#include "sim/board/errors.h"
#include "sim/uefi/environment.h"
#include "status_text.h"
#include "tools/cli/tool_cli.h"

namespace {

// The name used for the usage line, --version and every error message.
constexpr const char* kName = "kelvar-chooser";

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  // errno is cleared so that the reason given belongs to this open. A failure throws, and main
  // turns it into exit status 1.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read " + path.string() + ": " +
                             (errno != 0 ? std::strerror(errno) : "cannot open it"));
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// "WIDTHxHEIGHT", each 1 to 8192, and nothing after it.
bool ParseSize(const std::string& text, uint32_t& width, uint32_t& height) {
  unsigned w = 0, h = 0;
  int end = 0;
  if (std::sscanf(text.c_str(), "%5ux%5u%n", &w, &h, &end) != 2 ||
      static_cast<size_t>(end) != text.size() || !std::isdigit(static_cast<unsigned char>(text[0])))
    return false;
  if (w == 0 || h == 0 || w > 8192 || h > 8192) return false;
  width = w;
  height = h;
  return true;
}

// Each UTF-16 unit outside ASCII becomes '?', so a surrogate pair prints as two.
std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s)
    out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Run the OS choice driver in the simulated UEFI."};
  tool::AddVersionFlag(app, kName);
  // By default the tool uses the test pictures from the source tree.
  std::string pictures = std::string(KELVAR_SOURCE_DIR) + "/tests/drivers/data";
  std::string keys;
  std::string size = "1024x768";
  std::string out;
  int setupByte = 1;
  bool noSetup = false, noFrames = false;
  app.add_option("--pictures", pictures,
                 "folder with background.jpg and option0.jpg .. option2.jpg (missing ones are "
                 "left out of the firmware volume; default: the test pictures)")
      ->option_text("DIR")
      ->check(CLI::ExistingDirectory);
  app.add_option("--keys", keys,
                 "key script, e.g. \"Down Down Enter\" or \"wait=3s .\"; keys: Up Down Left Right "
                 "Enter Esc Tab F11 Delete Space or one character")
      ->option_text("KEYS");
  app.add_option("--setup-byte", setupByte, "value of byte 0xDE of the \"Setup\" variable (0-255)")
      ->option_text("N")
      ->check(CLI::Range(0, 255));
  app.add_flag("--no-setup", noSetup, "leave the \"Setup\" variable out");
  app.add_option("--size", size, "screen size in pixels, WIDTHxHEIGHT (each 1 to 8192)")
      ->option_text("WxH");
  app.add_option("--out", out,
                 "write the frames as PNG files (frame-001.png, ...) into this folder, made if "
                 "missing; without it no file is written")
      ->option_text("DIR");
  app.add_flag("--no-frames", noFrames, "do not write PNG files, even with --out");
  // Help, --version and usage errors end the program here with the status ParseCommandLine chose.
  if (auto code = tool::ParseCommandLine(app, kName, argc, argv)) return *code;

  sim::efi::Options options;
  if (!ParseSize(size, options.screenWidth, options.screenHeight))
    return tool::UsageError(kName,
                            "--size: '" + size + "' is not WIDTHxHEIGHT with each from 1 to 8192");
  std::vector<sim::efi::KeyPress> script;
  try {
    script = drivers_tool::ParseKeys(keys);
  } catch (const std::exception& e) {
    return tool::UsageError(kName, std::string("--keys: ") + e.what());
  }
  // Without --out there is nowhere to write frames, so none are written.
  if (out.empty()) noFrames = true;
  if (!noFrames) {
    // The folder is made before the run, so a wrong place costs no run and
    // says why.
    std::error_code error;
    std::filesystem::create_directories(out, error);
    if (error)
      return tool::UsageError(kName,
                              "--out " + out + ": cannot make the folder: " + error.message());
    // create_directories also succeeds for a folder that already exists, so write access is
    // checked separately.
    if (access(out.c_str(), W_OK) != 0)
      return tool::UsageError(
          kName, "--out " + out + ": cannot write in the folder: " + std::strerror(errno));
  }

  try {
    sim::efi::Environment env(options);
    std::map<uefi::Guid, std::vector<uint8_t>, sim::efi::GuidLess> files;
    const std::pair<const char*, uefi::Guid> names[] = {
        {"background.jpg", os_chooser::kPictureBackground},
        {"option0.jpg", os_chooser::kPictureOption0},
        {"option1.jpg", os_chooser::kPictureOption1},
        {"option2.jpg", os_chooser::kPictureOption2}};
    // A missing picture is reported and left out of the firmware volume, which lets the driver run
    // with only some of its pictures.
    for (auto& [name, guid] : names) {
      std::filesystem::path p = std::filesystem::path(pictures) / name;
      if (std::filesystem::exists(p)) {
        files[guid] = ReadFile(p);
      } else {
        std::cout << "picture " << p.string() << " missing\n";
      }
    }
    env.AddFirmwareVolume(files);
    if (!noSetup) {
      // A 0x100-byte zeroed variable with only the chooser byte set from --setup-byte.
      std::vector<uint8_t> setup(0x100, 0);
      setup[os_chooser::kSetupChooserByte] = static_cast<uint8_t>(setupByte);
      env.PutVariable(u"Setup", os_chooser::kSetupVariableGuid, 7, setup);
    }
    std::vector<std::string> written;
    env.onFrame = [&](int frame) {
      if (noFrames) return;
      char name[32];
      // Frame numbers are padded to three digits, so frame 7 is written as frame-007.png. Frames
      // past 999 get longer names.
      std::snprintf(name, sizeof name, "frame-%03d.png", frame);
      std::string path = (std::filesystem::path(out) / name).string();
      drivers_tool::WritePng(path, env.ScreenWidth(), env.ScreenHeight(), env.FrameBuffer());
      written.push_back(path);
    };

    uefi::Status entry = os_chooser::DriverEntry(env.ImageHandle(), env.SystemTable());
    std::cout << "entry: " << drivers_tool::StatusText(entry) << "\n";
    // The keys are queued before the boot-screen protocol is installed, so they are waiting when
    // the install runs.
    env.QueueKeys(script);
    int bootScreen = 0;
    bool halted = false;
    // A halt during the install is caught, so the virtual time and text log are still printed
    // before exiting with status 3.
    try {
      env.Install(os_chooser::kBootScreenProtocolGuid, &bootScreen);
    } catch (const sim::MachineHalted&) {
      halted = true;
    }
    std::cout << "choice ran: " << (env.Frames() > 0 ? "yes" : "no") << ", "
              << env.Clock().Now() / sim::kMilli << " ms of virtual time\n";
    for (const auto& w : env.TextLog()) {
      std::cout << "text at column " << w.column << " row " << w.row << ": \"" << Narrow(w.text)
                << "\"\n";
    }
    if (halted) {
      std::printf("halted: checkpoint 0x%02X repeated on port 0x80\n",
                  env.Ports().checkpoints->HaltCode());
      return 3;
    }

    auto bootFlow = env.ReadVariable(u"BootFlow", os_chooser::kBootFlowVariableGuid);
    // A zeroed buffer of 0x13 * 512 bytes, with its first eight bytes set from head, is what the
    // driver's ROM policy is asked to check.
    std::vector<uint8_t> rom(0x13 * 512, 0);
    const uint8_t head[8] = {0x55, 0xAA, 0x13, 0xEB, 0x6F, 0x59, 0x20, 0x39};
    std::memcpy(rom.data(), head, 8);
    void* image = rom.data();
    uefi::Status romCheck = os_chooser::gOptionRomPolicy.CheckRom(nullptr, nullptr, &image);
    // A set BootFlow gives 2. Otherwise an allowed ROM gives 1, and a refused ROM gives 0.
    int selection = bootFlow ? 2 : romCheck == uefi::kSuccess ? 1 : 0;
    std::cout << "selection: " << selection << "\n";
    if (bootFlow) {
      uint32_t v = 0;
      // Up to four bytes are copied. Shorter data leaves the rest of v at zero.
      std::memcpy(&v, bootFlow->data.data(), std::min<size_t>(4, bootFlow->data.size()));
      std::printf("BootFlow: %u (attributes 0x%X)\n", v, bootFlow->attributes);
    } else {
      std::cout << "BootFlow: not set\n";
    }
    std::cout << "ROM check: " << drivers_tool::StatusText(romCheck)
              << (romCheck == uefi::kSuccess ? " (allowed)" : " (refused)") << "\n";
    for (const std::string& w : written)
      std::cout << "frame: " << w << "\n";
    // Leaks are listed, but the exit status stays 0.
    if (env.LiveAllocations() != 0) {
      for (const std::string& leak : env.LeakReport())
        std::cout << "leak: " << leak << "\n";
    }
  } catch (const std::exception& e) {
    // Any failure during the run, such as an unreadable picture, ends with one line on standard
    // error and status 1.
    std::cerr << kName << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
