// Which decoder kernels the driver runs: the SSE2 ones only where CPUID and
// the firmware's CR0/CR4 state allow them, the portable ones otherwise, with
// the same pixels either way, and the choice on the developers' debug
// console (touched only under a hypervisor).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "drivers/common/debug_text.h"
#include "drivers/common/vector_state.h"
#include "drivers/os_chooser/chooser_guids.h"
#include "drivers/os_chooser/surface.h"
#include "sim/uefi/environment.h"
#include "test_support.h"

namespace {

using drivers_test::ReadData;
using os_chooser::Surface;

// QEMU's debug console: reads back 0xE9, keeps what is written.
class DebugConsole : public sim::PortDevice {
 public:
  uint8_t In8(uint16_t) override {
    ++reads;
    return drivers::kDebugConsolePresent;
  }
  void Out8(uint16_t, uint8_t value) override { text += static_cast<char>(value); }
  std::string text;
  int reads = 0;
};

struct MachineState {
  const char* name;
  uint64_t cr0Set, cr0Clear, cr4Clear;
  uint32_t edxClear;
  const char* kernels;  // as the debug console names them
};

class PictureKernels : public testing::TestWithParam<MachineState> {
 protected:
  void SetUp() override {
    os_chooser::gSurfaceProtocols = {};
    env = std::make_unique<sim::efi::Environment>();
    env->Ports().Bus().Map(drivers::kDebugConsolePort, 1, console);
  }
  void TearDown() override { EXPECT_EQ(env->LiveAllocations(), 0u); }
  // Loads `file` (served as the background picture) and returns its pixels.
  std::vector<uint32_t> Load(const char* file) {
    env->AddFirmwareVolume({{os_chooser::kPictureBackground, ReadData(file)}});
    Surface s;
    os_chooser::PrepareSurface(&s, env->SystemTable()->bootServices);
    EXPECT_EQ(s.ops->LoadPicture(&s, &os_chooser::kPictureBackground), uefi::kSuccess);
    auto* p = reinterpret_cast<const uint32_t*>(s.pixels);
    std::vector<uint32_t> pixels(p, p + s.width * s.height);
    s.ops->Free(&s);
    return pixels;
  }
  std::unique_ptr<sim::efi::Environment> env;
  std::shared_ptr<DebugConsole> console = std::make_shared<DebugConsole>();
};

TEST_P(PictureKernels, ChosenByTheFirmwareStateWithTheSamePixels) {
  const MachineState& m = GetParam();
  sim::efi::Machine& cpu = env->Ports();
  const uint64_t cr0 = cpu.cr0, cr4 = cpu.cr4;
  const uint32_t edx = cpu.cpuidLeaf1Edx;
  cpu.cpuidLeaf1Ecx |= drivers::kCpuidHypervisor;
  for (const char* file : {"photo_100x50_420.jpg", "photo_333x217_444.jpg", "option1.jpg"}) {
    // The reference: SSE switched off, so the portable kernels.
    cpu.cr0 = cr0;
    cpu.cr4 = cr4 & ~drivers::kCr4OsFxsr;
    cpu.cpuidLeaf1Edx = edx;
    std::vector<uint32_t> portable = Load(file);
    cpu.cr0 = (cr0 | m.cr0Set) & ~m.cr0Clear;
    cpu.cr4 = cr4 & ~m.cr4Clear;
    cpu.cpuidLeaf1Edx = edx & ~m.edxClear;
    console->text.clear();
    EXPECT_EQ(Load(file), portable) << file;
    EXPECT_NE(console->text.find(std::string(m.kernels) + " decoder kernels\n"), std::string::npos)
        << console->text;
  }
  EXPECT_EQ(drivers::Sse2Usable(), std::string(m.kernels) == "SSE2");
}

INSTANTIATE_TEST_SUITE_P(
    States, PictureKernels,
    testing::Values(MachineState{"SseEnabled", 0, 0, 0, 0, "SSE2"},
                    MachineState{"OsFxsrClear", 0, 0, drivers::kCr4OsFxsr, 0, "portable"},
                    MachineState{"X87Emulation", drivers::kCr0Em, 0, 0, 0, "portable"},
                    MachineState{"TaskSwitched", drivers::kCr0Ts, 0, 0, 0, "portable"},
                    MachineState{"NoSse2", 0, 0, 0, drivers::kCpuidSse2, "portable"},
                    MachineState{"NoFxsave", 0, 0, 0, drivers::kCpuidFxsr, "portable"},
                    // MP only governs WAIT: SSE2 still runs without it.
                    MachineState{"NoMonitorCoprocessor", 0, 2, 0, 0, "SSE2"}),
    [](const testing::TestParamInfo<MachineState>& i) { return std::string(i.param.name); });

TEST_F(PictureKernels, DebugConsoleOnlyUnderAHypervisor) {
  Load("photo_100x50_420.jpg");
  EXPECT_EQ(console->reads, 0);  // a real board: the port is never touched
  EXPECT_EQ(console->text, "");
  env->Ports().cpuidLeaf1Ecx |= drivers::kCpuidHypervisor;
  Load("photo_100x50_420.jpg");
  EXPECT_EQ(console->text, "os_chooser: picture 100x50, SSE2 decoder kernels\n");
}

}  // namespace
