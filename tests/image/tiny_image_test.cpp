// The image runner's machine, checked with small hand-assembled images: the
// far call and its return, the services behind INT, IN/OUT, CPUID and flat
// memory through selector 0x28, and the reports of runs that go wrong.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "sim/board/board.h"
#include "sim/board/errors.h"
#include "sim/runner/image_runner.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes an image and its symbol map to a temporary place and runs it.
class TinyImage : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const auto& path : files_)
      std::remove(path.c_str());
  }

  sim::RunResult Run(const Bytes& code, const std::string& symbols = "00000000 T FarEntry\n",
                     uint64_t runawayBlocks = 1'000'000) {
    const std::string stem = ::testing::TempDir() + "tiny_image_" + std::to_string(getpid()) + "_" +
                             std::to_string(files_.size());
    Write(stem + ".bin", std::string(code.begin(), code.end()));
    Write(stem + ".syms", symbols);
    sim::ImageRunnerOptions options;
    options.imagePath = stem + ".bin";
    options.runawayBlocks = runawayBlocks;
    runner = std::make_unique<sim::ImageRunner>(options);
    return runner->Boot(board, 0x0009E000);
  }

  void Write(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
    files_.push_back(path);
  }

  sim::Board board;
  std::unique_ptr<sim::ImageRunner> runner;

 private:
  std::vector<std::string> files_;
};

// lret: the caller's far return.
constexpr uint8_t kLret = 0xCB;

TEST_F(TinyImage, FarCallReturnsEaxWithTheStackBalanced) {
  // mov eax, [esp+8] (the frame address); add eax, 1; lret
  auto r = Run({0x8B, 0x44, 0x24, 0x08, 0x83, 0xC0, 0x01, kLret});
  ASSERT_TRUE(r.completed) << r.error;
  EXPECT_EQ(r.status, 0x0009E001u);
  EXPECT_EQ(runner->Returned().cs, sim::kCallerCodeSelector);
}

TEST_F(TinyImage, ReturnThatPopsTheArgumentIsReported) {
  // mov eax, 1; lret 4 (the caller removes the argument, not the image)
  auto r = Run({0xB8, 0x01, 0x00, 0x00, 0x00, 0xCA, 0x04, 0x00});
  EXPECT_FALSE(r.completed);
  EXPECT_NE(r.error.find("stack pointer"), std::string::npos) << r.error;
}

TEST_F(TinyImage, InterruptServicesReturnCarryAndZeroFlags) {
  struct Case {
    const char* name;
    Bytes code;
    uint32_t status;
  };
  const Case cases[] = {
      // clc; int 0x55 (no such service: carry set); setc al; movzx eax, al
      {"carry set by the service",
       {0xF8, 0xCD, 0x55, 0x0F, 0x92, 0xC0, 0x0F, 0xB6, 0xC0, kLret},
       1},
      // stc; mov ax, 0xB101; xor edx, edx; int 0x1A (PCI BIOS present: carry clear); setc al
      {"carry cleared by the service",
       {0xF9, 0x66, 0xB8, 0x01, 0xB1, 0x31, 0xD2, 0xCD, 0x1A, 0x0F, 0x92, 0xC0, 0x0F, 0xB6, 0xC0,
        kLret},
       0},
      // xor ecx, ecx; inc ecx (ZF clear); mov ah, 1; int 0x16 (no key: ZF set); setz al
      {"zero flag set by the keyboard status",
       {0x31, 0xC9, 0x41, 0xB4, 0x01, 0xCD, 0x16, 0x0F, 0x94, 0xC0, 0x0F, 0xB6, 0xC0, kLret},
       1},
      // mov ah, 0x0F; int 0x10 (video mode: AL = mode); movzx eax, al
      {"registers written back", {0xB4, 0x0F, 0xCD, 0x10, 0x0F, 0xB6, 0xC0, kLret}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    board.video.SetMode(3);
    auto r = Run(c.code);
    ASSERT_TRUE(r.completed) << r.error;
    EXPECT_EQ(r.status, c.status);
  }
}

TEST_F(TinyImage, PortsAndCpuidReachTheBoard) {
  board.SetCpuid(0, 0, {1, 0x756E6547, 0x6C65746E, 0x49656E69});
  // mov ax, 0x1E03; out 0x80, ax; mov al, 0xD1; out 0x84, al; in al, 0x61;
  // xor eax, eax; cpuid; mov eax, ebx; lret
  auto r = Run({0x66, 0xB8, 0x03, 0x1E, 0x66, 0xE7, 0x80, 0xB0, 0xD1, 0xE6,
                0x84, 0xE4, 0x61, 0x31, 0xC0, 0x0F, 0xA2, 0x89, 0xD8, kLret});
  ASSERT_TRUE(r.completed) << r.error;
  EXPECT_EQ(r.status, 0x756E6547u);
  const auto& log = board.postCodes->Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].port, 0x80);
  EXPECT_EQ(log[0].value, 0x1E03);
  EXPECT_TRUE(log[0].word);
  EXPECT_EQ(log[1].port, 0x84);
  EXPECT_EQ(log[1].value, 0xD1);
  EXPECT_EQ(board.systemControl->Reads(), 1u);
}

// Records every access in order.
class Recorder : public sim::MmioDevice {
 public:
  uint32_t Read32(uint32_t offset) override {
    trace += "r32:" + std::to_string(offset) + " ";
    return 0x11223344;
  }
  void Write32(uint32_t offset, uint32_t value) override {
    trace += "w32:" + std::to_string(offset) + "=" + std::to_string(value) + " ";
  }
  uint8_t Read8(uint32_t offset) override {
    trace += "r8:" + std::to_string(offset) + " ";
    return 0x55;
  }
  std::string trace;
};

TEST_F(TinyImage, FlatSelectorReachesBoardMemoryAndDevicesInOrder) {
  auto device = std::make_shared<Recorder>();
  board.memory.MapDevice(0xFED10000, 0x1000, device);
  board.memory.Write32(0x0009E000, 0x7000);
  // mov ax, 0x28; mov fs, ax
  // mov ebx, fs:[0x9E000]              (board RAM below the image)
  // mov dword fs:[0xFED10010], 7       (device write)
  // mov eax, fs:[0xFED10010]           (device read)
  // mov cl, fs:[0xFED10003]            (device byte read)
  // add eax, ebx; lret
  auto r = Run({0x66, 0xB8, 0x28, 0x00, 0x8E, 0xE0,                       //
                0x64, 0x8B, 0x1D, 0x00, 0xE0, 0x09, 0x00,                 //
                0x64, 0xC7, 0x05, 0x10, 0x00, 0xD1, 0xFE, 0x07, 0, 0, 0,  //
                0x64, 0xA1, 0x10, 0x00, 0xD1, 0xFE,                       //
                0x64, 0x8A, 0x0D, 0x03, 0x00, 0xD1, 0xFE,                 //
                0x01, 0xD8, kLret});
  ASSERT_TRUE(r.completed) << r.error;
  EXPECT_EQ(r.status, 0x11223344u + 0x7000u);
  EXPECT_EQ(device->trace, "w32:16=7 r32:16 r8:3 ");
}

TEST_F(TinyImage, FaultsAreReportedWithAddressAndSymbol) {
  const std::string symbols = "00000000 T FarEntry\n00000004 T kelvar::Broken()\n";
  struct Case {
    const char* name;
    Bytes code;
    std::string report;
  };
  const Case cases[] = {
      // nop x4; nop; ud2
      {"bad opcode",
       {0x90, 0x90, 0x90, 0x90, 0x90, 0x0F, 0x0B},
       "invalid instruction at image offset 0x5 (kelvar::Broken()+0x1)"},
      // nop x4; xor ecx, ecx; div ecx
      {"divide by zero",
       {0x90, 0x90, 0x90, 0x90, 0x31, 0xC9, 0xF7, 0xF1},
       "divide error (#DE), at image offset 0x6 (kelvar::Broken()+0x2)"},
      // nop x4; mov ax, 0x48; mov ds, ax (beyond the descriptor table)
      {"bad selector",
       {0x90, 0x90, 0x90, 0x90, 0x66, 0xB8, 0x48, 0x00, 0x8E, 0xD8},
       "general protection (#GP), at image offset 0x8 (kelvar::Broken()+0x4)"},
      // nop x4; int3
      {"breakpoint", {0x90, 0x90, 0x90, 0x90, 0xCC}, "breakpoint (#BP)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = Run(c.code, symbols);
    EXPECT_FALSE(r.completed);
    EXPECT_FALSE(r.halted);
    EXPECT_NE(r.error.find(c.report), std::string::npos) << r.error;
  }
}

TEST_F(TinyImage, RunawayLoopEndsWithItsPlace) {
  // nop x4; jmp $
  auto r =
      Run({0x90, 0x90, 0x90, 0x90, 0xEB, 0xFE}, "00000000 T FarEntry\n00000004 t Spin\n", 5000);
  EXPECT_FALSE(r.completed);
  EXPECT_NE(r.error.find("runaway"), std::string::npos) << r.error;
  EXPECT_NE(r.error.find("image offset 0x4 (Spin)"), std::string::npos) << r.error;
}

TEST_F(TinyImage, PollingLoopIsNotARunaway) {
  // mov ecx, 100000; loop: in al, 0x61; dec ecx; jnz loop; mov eax, 1; lret
  auto r =
      Run({0xB9, 0xA0, 0x86, 0x01, 0x00, 0xE4, 0x61, 0x49, 0x75, 0xFB, 0xB8, 1, 0, 0, 0, kLret},
          "00000000 T FarEntry\n", 1000);
  ASSERT_TRUE(r.completed) << r.error;
  EXPECT_EQ(board.systemControl->Reads(), 100000u);
}

TEST_F(TinyImage, HaltEndsTheRunAsHalted) {
  // cli; hlt
  auto r = Run({0xFA, 0xF4});
  EXPECT_FALSE(r.completed);
  EXPECT_TRUE(r.halted);
  EXPECT_EQ(r.error, sim::MachineHalted().what());
}

// A device that ends the run from inside a memory access, as a board part does
// when a run cannot go on.
class Failing : public sim::MmioDevice {
 public:
  uint32_t Read32(uint32_t) override { throw sim::RunError("the key script ran out"); }
  void Write32(uint32_t, uint32_t) override {}
};

TEST_F(TinyImage, BoardErrorsEndTheRunWithTheirMessage) {
  board.memory.MapDevice(0xFED10000, 0x1000, std::make_shared<Failing>());
  // mov ax, 0x28; mov fs, ax; mov eax, fs:[0xFED10000]; jmp $
  auto r =
      Run({0x66, 0xB8, 0x28, 0x00, 0x8E, 0xE0, 0x64, 0xA1, 0x00, 0x00, 0xD1, 0xFE, 0xEB, 0xFE});
  EXPECT_FALSE(r.completed);
  EXPECT_FALSE(r.halted);
  EXPECT_EQ(r.error, "the key script ran out");
}

TEST(ImageRunner, MissingImageSaysHowToBuildIt) {
  sim::ImageRunnerOptions options;
  options.imagePath = "/nonexistent/kelvar_main.bin";
  try {
    sim::ImageRunner runner(options);
    FAIL() << "no error for a missing image";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("build the firmware preset"), std::string::npos);
  }
}

}  // namespace
