// The image runner: boots the real kelvar_main.bin under the unicorn CPU
// emulator, in the environment a BIOS gives it (32-bit protected mode, the
// image's code, data and stack segments based at its load address, selector
// 0x28 flat), with every interrupt, port instruction, CPUID and every memory
// access outside the image and its stack served by the simulated board.
//
// Memory: the emulator owns [load address, + image, stack and one caller page
// holding the descriptor table); flat accesses that land there see the image,
// as on the real machine. Every other flat address is mapped as an emulator
// I/O region whose reads and writes go one by one, in order, to the board's
// memory, so device regions see every access. The emulator does not check
// segment limits: a stray image pointer past the stack reaches board memory
// rather than faulting.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/runner/runner.h"
#include "sim/runner/symbol_map.h"

namespace sim {

struct ImageRunnerOptions {
  std::string imagePath;    // the flat image
  std::string symbolsPath;  // "" = the image path with ".syms" in place of ".bin"
  // Where the image is loaded. The image and the caller's stack occupy
  // emulator memory from here on; every other flat address is the board's.
  uint32_t loadAddress = 0x00400000;
  uint32_t stackSize = 0x10000;
  // A run ends as a runaway after this many translated blocks (straight-line
  // runs of one to a few dozen instructions) in a row without a port
  // instruction, interrupt, CPUID or board memory access: the firmware only
  // computes briefly between touching the machine, and every wait polls it.
  uint64_t runawayBlocks = 50'000'000;
  // All blocks of the run; 0 = no limit (an interactive boot may wait on keys for ever).
  uint64_t blockLimit = 0;
};

// Registers as the caller sees them when the far call comes back.
struct CallerRegisters {
  uint32_t eax, ebx, ecx, edx, esi, edi, ebp, esp, eflags;
  uint16_t cs, ds, es, ss, fs, gs;
};

// The selectors of the caller's descriptor table (those of the documented
// layout, 0x08-0x28, plus the image's own segments).
constexpr uint16_t kCallerCodeSelector = 0x18;  // flat 32-bit code: the return lands here
constexpr uint16_t kFlatDataSelector = 0x28;
constexpr uint16_t kImageCodeSelector = 0x30;  // 32-bit code based at the load address
constexpr uint16_t kImageDataSelector = 0x38;  // 32-bit data/stack based at the load address

// What the caller holds in its registers before the far call; FarEntry must
// give back all of them but EAX. ES, FS and GS hold selectors other than the
// image's data segment, so a routine that borrows one of them (string
// instructions through ES, flat access through FS) and does not put it back
// shows.
constexpr CallerRegisters kCallerRegistersAtEntry{
    0xA5A5A5A5,         0xB0B1B2B3,         0xC0C1C2C3,         0xD0D1D2D3,
    0x51515151,         0xD1D1D1D1,         0xE0E0E0E0,         0,
    0x00000046,         kImageCodeSelector, kImageDataSelector, /*es=*/0x20,
    kImageDataSelector, /*fs=*/0x20,        /*gs=*/0x10};

class ImageRunner : public Runner {
 public:
  // Reads the image and its symbols; throws std::runtime_error when the image is missing.
  explicit ImageRunner(ImageRunnerOptions options);
  ~ImageRunner() override;

  RunResult Boot(Board& board, uint32_t frameAddress) override;
  std::string Name() const override { return "image"; }

  // After Boot: the image's memory as the run left it (offsets from the image start).
  std::vector<uint8_t> ImageMemory(uint32_t offset, uint32_t size) const;
  // After a completed Boot: the registers after the far return.
  const CallerRegisters& Returned() const { return returned_; }
  const SymbolMap& Symbols() const { return symbols_; }
  const ImageRunnerOptions& Options() const { return options_; }

 private:
  class Emulation;
  ImageRunnerOptions options_;
  std::vector<uint8_t> image_;
  SymbolMap symbols_;
  std::unique_ptr<Emulation> emulation_;
  CallerRegisters returned_{};
};

// The image this build runs by default (the firmware preset's kelvar_main.bin).
std::string DefaultImagePath();
// The image's symbol map: its path with ".syms" in place of ".bin".
std::string SymbolsPathFor(const std::string& image);
std::unique_ptr<Runner> MakeImageRunner(const std::string& imagePath);

}  // namespace sim
