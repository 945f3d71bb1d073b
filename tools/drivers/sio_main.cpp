// kelvar-sio: runs sio_resume in the simulated UEFI and prints its port
// writes and the boot script it recorded.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "drivers/sio_resume/sio_resume.h"
#include "sim/uefi/environment.h"
#include "status_text.h"
#include "tools/cli/tool_cli.h"

int main(int argc, char** argv) {
  CLI::App app{"Run the Super I/O resume driver in the simulated UEFI."};
  tool::AddVersionFlag(app, "kelvar-sio");
  // Stays 0xFF when --reg72 is absent; CLI::Range keeps given values within 0-255, so the later
  // cast to uint8_t loses nothing.
  int reg72 = 0xFF;
  bool noScript = false;
  app.add_option("--reg72", reg72,
                 "value of register 0x72 of logical device 7 before the run (0-255)")
      ->option_text("N")
      ->check(CLI::Range(0, 255));
  app.add_flag("--no-boot-script", noScript, "run without the boot script save protocol");
  if (auto code = tool::ParseCommandLine(app, "kelvar-sio", argc, argv)) return *code;

  sim::efi::Options options;
  options.bootScript = !noScript;
  sim::efi::Environment env(options);
  // Seeded before DriverEntry so the driver reads the chosen value during its run.
  env.Ports().superIo->SetRegister(7, 0x72, static_cast<uint8_t>(reg72));
  // The status is only printed: the tool returns 0 whatever it is, and only a command-line error
  // ends it earlier.
  uefi::Status s = sio_resume::DriverEntry(env.ImageHandle(), env.SystemTable());
  std::printf("entry: %s\n", drivers_tool::StatusText(s).c_str());
  std::printf("port writes:\n");
  for (const auto& w : env.Ports().Writes())
    std::printf("  0x%02X <- 0x%02X\n", w.port, w.value);
  std::printf("boot script (S3 resume table), %zu entries:\n", env.BootScript().size());
  for (const auto& e : env.BootScript()) {
    // width is a shift count, so 0 prints 8-bit, 1 prints 16-bit and 2 prints 32-bit; an entry
    // with no data shows 0x00.
    std::printf("  io write, %d-bit, port 0x%02llX <- 0x%02X\n", 8 << e.width,
                static_cast<unsigned long long>(e.address), e.data.empty() ? 0 : e.data[0]);
  }
  // These registers are read after the run, so they show what the driver left behind.
  std::printf(
      "super I/O: device 4 reg 0xF5 = 0x%02X, reg 0xF6 = 0x%02X; device 7 reg 0x72 = "
      "0x%02X; configuration mode %s\n",
      env.Ports().superIo->Register(4, 0xF5), env.Ports().superIo->Register(4, 0xF6),
      env.Ports().superIo->Register(7, 0x72),
      env.Ports().superIo->InConfigMode() ? "still on" : "left");
  std::printf("CMOS byte 0x55 = 0x%02X\n", env.Ports().cmos->ram[0x55]);
  return 0;
}
