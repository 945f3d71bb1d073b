/*
 * Runs the flat firmware image in unicorn in 32-bit protected mode, with the board serving its
 * memory, ports, CPUID and BIOS interrupts. The constructor reads the image and its symbol map.
 * Each Boot builds a fresh Emulation, which maps the image, a stack and a caller page as RAM and
 * sends every other address to board memory through MMIO callbacks. Run writes a descriptor table,
 * a far-call frame and the entry registers, adds hooks that call the board through Guard, and
 * starts the CPU. It then classifies the stop: a recorded reason, an emulator error, a balanced
 * return, a halt, or anything else.
 */
#include "sim/runner/image_runner.h"

#include <unicorn/unicorn.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "kelvar/port/port.h"
#include "sim/board/errors.h"

#ifndef KELVAR_IMAGE_PATH
#define KELVAR_IMAGE_PATH "kelvar_main.bin"
#endif

namespace sim {
namespace {

constexpr uint64_t kFourGb = 1ull << 32;
constexpr uint32_t kPage = 4096;
// The 64-byte descriptor table sits at the start of the caller page; the one-byte halt pad at this
// offset stays clear of it.
constexpr uint32_t kReturnPadOffset = 0x100;  // in the caller page, after the descriptor table

// Rounds up to a whole page: 0x2345 gives 0x3000, 0x1000 stays 0x1000, and 0 stays 0. The result
// is truncated to 32 bits.
uint32_t PageAlign(uint64_t n) {
  return static_cast<uint32_t>((n + kPage - 1) & ~uint64_t{kPage - 1});
}

// One segment descriptor. `flags` is the high nibble of byte 6 (0x8 granularity
// 4 KB, 0x4 32-bit); `limit` is in the unit the granularity gives.
uint64_t Descriptor(uint32_t base, uint32_t limit, uint8_t access, uint8_t flags) {
  // Scatters the base and limit over the descriptor's split fields. Descriptor(0, 0xFFFFF, 0x9A,
  // 0xC) gives 0x00CF9A000000FFFF: the access byte is byte 5, and byte 6 holds limit bits 16-19
  // with the flags above them.
  return (limit & 0xFFFFull) | (static_cast<uint64_t>(base & 0xFFFFFF) << 16) |
         (static_cast<uint64_t>(access) << 40) |
         (static_cast<uint64_t>((limit >> 16) & 0xF) << 48) |
         (static_cast<uint64_t>(flags & 0xF) << 52) | (static_cast<uint64_t>(base >> 24) << 56);
}

const char* ExceptionName(uint32_t vector) {
  static const char* const names[] = {"divide error (#DE)",
                                      "debug (#DB)",
                                      "NMI",
                                      "breakpoint (#BP)",
                                      "overflow (#OF)",
                                      "bound range (#BR)",
                                      "invalid opcode (#UD)",
                                      "no math coprocessor (#NM)",
                                      "double fault (#DF)",
                                      "coprocessor overrun",
                                      "invalid TSS (#TS)",
                                      "segment not present (#NP)",
                                      "stack fault (#SS)",
                                      "general protection (#GP)",
                                      "page fault (#PF)",
                                      "reserved",
                                      "x87 error (#MF)",
                                      "alignment check (#AC)"};
  // Vectors 0-17 get a name; any higher vector reads "exception".
  return vector < std::size(names) ? names[vector] : "exception";
}

std::string Hex(uint64_t v) {
  char text[24];
  // 24 bytes hold "0x", up to 16 hex digits and the NUL.
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(v));
  return text;
}

}  // namespace

// Swaps a trailing .bin for .syms, or else appends .syms. "out/kelvar_main.bin" gives
// "out/kelvar_main.syms" and "img" gives "img.syms". The name must be longer than ".bin", so
// ".bin" alone gives ".bin.syms".
std::string SymbolsPathFor(const std::string& image) {
  const std::string bin = ".bin";
  if (image.size() > bin.size() && image.compare(image.size() - bin.size(), bin.size(), bin) == 0)
    return image.substr(0, image.size() - bin.size()) + ".syms";
  return image + ".syms";
}

// One boot: the unicorn engine, its memory layout and the hooks that forward
// to the board. Hooks never let an exception reach unicorn's C code: they note
// why the run must end and stop the emulator.
class ImageRunner::Emulation {
 public:
  Emulation(const ImageRunnerOptions& options, const std::vector<uint8_t>& image,
            const SymbolMap& symbols, Board& board)
      : options_(options), symbols_(symbols), board_(board) {
    // Layout upward from the load address: the page-rounded image, the page-rounded stack, then
    // one caller page. Example: load address 0x100000, a 0x2345-byte image and a 0x4000 stack give
    // stackBase_ 0x103000, callerPage_ 0x107000 and regionSize_ 0x8000.
    load_ = options.loadAddress;
    imageSpan_ = PageAlign(image.size());
    stackBase_ = load_ + imageSpan_;
    callerPage_ = stackBase_ + PageAlign(options.stackSize);
    regionSize_ = callerPage_ + kPage - load_;
    // The load address must be page-aligned and non-zero, and the region must end at or below 4
    // GB. The end is summed in 64 bits so it cannot wrap.
    if (load_ % kPage != 0 || load_ == 0 || uint64_t{load_} + regionSize_ > kFourGb)
      throw std::invalid_argument("image load address " + Hex(load_) + " does not fit");

    uc_engine* engine = nullptr;
    Check(uc_open(UC_ARCH_X86, UC_MODE_32, &engine), "open the emulator");
    // engine_ owns the handle from here, so a later throw in the constructor still closes it.
    engine_.reset(engine);
    uc_ = engine;
    Check(uc_mem_map(uc_, load_, regionSize_, UC_PROT_ALL), "map the image memory");
    Check(uc_mem_write(uc_, load_, image.data(), image.size()), "load the image");
    // Everything else is the board's flat memory, device regions included:
    // every access reaches the board, in order.
    lower_ = {this, 0};
    upper_ = {this, load_ + regionSize_};
    Check(uc_mmio_map(uc_, 0, load_, &MmioRead, &lower_, &MmioWrite, &lower_), "map board memory");
    Check(uc_mmio_map(uc_, upper_.base, kFourGb - upper_.base, &MmioRead, &upper_, &MmioWrite,
                      &upper_),
          "map board memory");
  }

  RunResult Run(uint32_t frameAddress, CallerRegisters& returned) {
    // The caller set-up writes into the mapped caller page and loads GDTR; it has to happen before
    // the CPU starts.
    SetUpCaller(frameAddress);
    AddHooks();
    const uint32_t pad = callerPage_ + kReturnPadOffset;
    // A timeout and count of 0 leave the emulator unlimited; the runaway and block limits come
    // from OnBlock.
    const uc_err err = uc_emu_start(uc_, 0, pad, 0, 0);

    RunResult result;
    // A reason recorded by a hook takes precedence over whatever error the emulator returned.
    if (stopped_) {
      result.halted = halted_;
      result.timeLimit = timeLimit_;
      result.platformReset = platformReset_;
      result.error = why_;
      return result;
    }
    const uint32_t eip = Reg(UC_X86_REG_EIP);
    const uint16_t cs = static_cast<uint16_t>(Reg(UC_X86_REG_CS));
    if (err == UC_ERR_INSN_INVALID) {
      result.error = "invalid instruction " + Where(cs, eip);
      return result;
    }
    if (err != UC_ERR_OK) {
      result.error = std::string("CPU emulator error (") + uc_strerror(err) + ") " + Where(cs, eip);
      return result;
    }
    // The far return pops the offset and selector (8 bytes) and leaves the frame-address argument
    // for the caller to drop, so a balanced stack ends at entryEsp_ + 8.
    if (cs == kCallerCodeSelector && eip == pad) {
      returned = ReadCallerRegisters();
      if (returned.esp != entryEsp_ + 8) {
        result.error = "the far call returned with the stack pointer at " + Hex(returned.esp) +
                       " instead of " + Hex(entryEsp_ + 8);
        return result;
      }
      result.completed = true;
      result.status = returned.eax;
      return result;
    }
    uint8_t previous = 0;
    // After a halt the firmware executed, EIP is past that instruction, so a 0xF4 byte just before
    // EIP marks a halt. The address goes through Linear to account for the segment base.
    if (uc_mem_read(uc_, Linear(cs, eip) - 1, &previous, 1) == UC_ERR_OK && previous == 0xF4) {
      // Worded as the native runner words it: a halt is the firmware's choice, not a fault.
      result.halted = true;
      result.error = MachineHalted().what();
      return result;
    }
    // Any other stop with EIP somewhere other than the pad.
    result.error = "the emulation stopped " + Where(cs, eip);
    return result;
  }

  // The bounds test is done in 64 bits so offset + size cannot wrap; it covers the image, its
  // stack and the caller page.
  std::vector<uint8_t> ReadImage(uint32_t offset, uint32_t size) const {
    std::vector<uint8_t> bytes(size);
    if (uint64_t{offset} + size > regionSize_ ||
        uc_mem_read(uc_, load_ + offset, bytes.data(), size) != UC_ERR_OK)
      throw std::out_of_range("image memory " + Hex(offset) + "+" + Hex(size) + " is not mapped");
    return bytes;
  }

 private:
  // Callback user data for one MMIO window: the Emulation and the window's flat start.
  struct MmioWindow {
    Emulation* self;
    uint32_t base;
  };

  static void Check(uc_err err, const char* what) {
    if (err != UC_ERR_OK)
      throw std::runtime_error(std::string("image runner: cannot ") + what + ": " +
                               uc_strerror(err));
  }

  // A failed read leaves 0.
  uint32_t Reg(int reg) const {
    uint32_t value = 0;
    uc_reg_read(uc_, reg, &value);
    return value;
  }
  void SetReg(int reg, uint32_t value) { uc_reg_write(uc_, reg, &value); }

  uint32_t Linear(uint16_t cs, uint32_t offset) const {
    // Clearing the low three bits (RPL and table indicator) compares only the selector index. The
    // image code segment is based at load_; every other segment in the table is based at 0.
    return (cs & ~7u) == kImageCodeSelector ? load_ + offset : offset;
  }

  // "at image offset 0x1A2 (kelvar::DelayMs(unsigned int)+0x12)" or a flat address.
  std::string Where(uint16_t cs, uint32_t eip) const {
    const uint32_t linear = Linear(cs, eip);
    // Only addresses inside the image bytes get a symbol; the stack and the caller page are
    // reported as outside the image.
    if (linear >= load_ && linear - load_ < imageSpan_) {
      std::string text = "at image offset " + Hex(linear - load_);
      const std::string symbol = symbols_.Describe(linear - load_);
      text += symbol.empty() ? " (no symbol)" : " (" + symbol + ")";
      return text;
    }
    return "at flat address " + Hex(linear) + " (outside the image)";
  }

  void SetUpCaller(uint32_t frameAddress) {
    // The caller's descriptor table: the documented layout, plus the image's
    // code and data/stack segments based at the load address and limited to
    // the image, its stack and this page.
    const uint32_t imageLimit = regionSize_ / kPage - 1;
    const uint64_t gdt[8] = {
        0,
        Descriptor(0, 0xFFFF, 0x9A, 0x0),           // 0x08 16-bit code
        Descriptor(0, 0xFFFF, 0x92, 0x0),           // 0x10 16-bit data
        Descriptor(0, 0xFFFFF, 0x9A, 0xC),          // 0x18 flat code (the caller's)
        Descriptor(0, 0xFFFFF, 0x92, 0xC),          // 0x20 flat data
        Descriptor(0, 0xFFFFF, 0x92, 0xC),          // 0x28 flat data: the flat selector
        Descriptor(load_, imageLimit, 0x9A, 0xC),   // 0x30 image code
        Descriptor(load_, imageLimit, 0x92, 0xC)};  // 0x38 image data and stack
    Check(uc_mem_write(uc_, callerPage_, gdt, sizeof gdt), "write the descriptor table");
    // The GDTR limit is the table's last byte, 63.
    uc_x86_mmr gdtr{0, callerPage_, sizeof gdt - 1, 0};
    Check(uc_reg_write(uc_, UC_X86_REG_GDTR, &gdtr), "load GDTR");
    // The far call's return lands on a hlt in the caller page; the emulator
    // stops before executing it.
    const uint8_t hlt = 0xF4;
    Check(uc_mem_write(uc_, callerPage_ + kReturnPadOffset, &hlt, 1), "write the return pad");

    // The far call: frame address, return selector, return offset.
    const uint32_t stackTop = callerPage_ - load_;
    entryEsp_ = stackTop - 12;
    // From ESP upward: the return offset (the pad, a flat address because the caller code segment
    // is based at 0), the return selector, then the frame address as the call's argument.
    const uint32_t frame[3] = {callerPage_ + kReturnPadOffset, kCallerCodeSelector, frameAddress};
    Check(uc_mem_write(uc_, load_ + entryEsp_, frame, sizeof frame), "push the far-call frame");

    const CallerRegisters& r = kCallerRegistersAtEntry;
    // Selectors index the table loaded above, so the segments are loaded after the GDTR write; CS
    // is loaded last.
    SetSegment(UC_X86_REG_SS, r.ss);
    SetSegment(UC_X86_REG_DS, r.ds);
    SetSegment(UC_X86_REG_ES, r.es);
    SetSegment(UC_X86_REG_FS, r.fs);
    SetSegment(UC_X86_REG_GS, r.gs);
    SetSegment(UC_X86_REG_CS, r.cs);
    SetReg(UC_X86_REG_EAX, r.eax);
    SetReg(UC_X86_REG_EBX, r.ebx);
    SetReg(UC_X86_REG_ECX, r.ecx);
    SetReg(UC_X86_REG_EDX, r.edx);
    SetReg(UC_X86_REG_ESI, r.esi);
    SetReg(UC_X86_REG_EDI, r.edi);
    SetReg(UC_X86_REG_EBP, r.ebp);
    // ESP is set to the prepared frame, not to the value in kCallerRegistersAtEntry.
    SetReg(UC_X86_REG_ESP, entryEsp_);
    SetReg(UC_X86_REG_EFLAGS, r.eflags);
  }

  void SetSegment(int reg, uint16_t selector) {
    uint32_t value = selector;
    Check(uc_reg_write(uc_, reg, &value), "load a segment register");
  }

  CallerRegisters ReadCallerRegisters() const {
    // Positional initialisation: this order must match the field order of CallerRegisters.
    return {Reg(UC_X86_REG_EAX),
            Reg(UC_X86_REG_EBX),
            Reg(UC_X86_REG_ECX),
            Reg(UC_X86_REG_EDX),
            Reg(UC_X86_REG_ESI),
            Reg(UC_X86_REG_EDI),
            Reg(UC_X86_REG_EBP),
            Reg(UC_X86_REG_ESP),
            Reg(UC_X86_REG_EFLAGS),
            static_cast<uint16_t>(Reg(UC_X86_REG_CS)),
            static_cast<uint16_t>(Reg(UC_X86_REG_DS)),
            static_cast<uint16_t>(Reg(UC_X86_REG_ES)),
            static_cast<uint16_t>(Reg(UC_X86_REG_SS)),
            static_cast<uint16_t>(Reg(UC_X86_REG_FS)),
            static_cast<uint16_t>(Reg(UC_X86_REG_GS))};
  }

  // The range 1..0, with begin above end, asks unicorn to hook every address. The handles are
  // discarded; the hooks last as long as the engine.
  void AddHooks() {
    uc_hook h;
    Check(uc_hook_add(uc_, &h, UC_HOOK_INTR, reinterpret_cast<void*>(&OnInterrupt), this, 1, 0),
          "hook interrupts");
    Check(uc_hook_add(uc_, &h, UC_HOOK_INSN, reinterpret_cast<void*>(&OnIn), this, 1, 0,
                      UC_X86_INS_IN),
          "hook IN");
    Check(uc_hook_add(uc_, &h, UC_HOOK_INSN, reinterpret_cast<void*>(&OnOut), this, 1, 0,
                      UC_X86_INS_OUT),
          "hook OUT");
    Check(uc_hook_add(uc_, &h, UC_HOOK_INSN, reinterpret_cast<void*>(&OnCpuid), this, 1, 0,
                      UC_X86_INS_CPUID),
          "hook CPUID");
    Check(uc_hook_add(uc_, &h, UC_HOOK_BLOCK, reinterpret_cast<void*>(&OnBlock), this, 1, 0),
          "hook blocks");
    Check(uc_hook_add(uc_, &h, UC_HOOK_MEM_INVALID, reinterpret_cast<void*>(&OnBadMemory), this, 1,
                      0),
          "hook invalid memory");
  }

  // Only the first reason and halt flag are kept; later stops just ask the emulator to stop again.
  void Stop(std::string why, bool halted = false) {
    if (!stopped_) {
      stopped_ = true;
      halted_ = halted;
      why_ = std::move(why);
    }
    uc_emu_stop(uc_);
  }

  // Runs a board call; whatever it throws ends the run instead of unwinding.
  template <class Call>
  void Guard(Call&& call) {
    // After a stop, no further board calls are made, so the board sees nothing after the first
    // stop reason.
    if (stopped_) return;
    // Each board call counts as touching the machine and resets the runaway count that OnBlock
    // checks.
    idleBlocks_ = 0;
    try {
      call();
    } catch (const MachineHalted& e) {
      Stop(e.what(), true);
    } catch (const PlatformReset& e) {
      platformReset_ = true;
      Stop(e.what());
    } catch (const TimeLimitReached& e) {
      timeLimit_ = true;
      Stop(e.what());
    } catch (const RunError& e) {
      Stop(e.what());
    } catch (const std::exception& e) {
      Stop(std::string("simulator error: ") + e.what());
    } catch (...) {
      Stop("simulator error");
    }
  }

  static void OnInterrupt(uc_engine*, uint32_t vector, void* user) {
    static_cast<Emulation*>(user)->Interrupt(vector);
  }

  // Software interrupts and CPU exceptions both arrive here. After INT n, EIP
  // is past its two bytes (CD n); a fault leaves EIP on the faulting
  // instruction. The BIOS vectors (0x10, 0x16, 0x1A) are exceptions only for
  // x87 and reserved causes that cannot occur without an FPU.
  void Interrupt(uint32_t vector) {
    const uint32_t eip = Reg(UC_X86_REG_EIP);
    const uint16_t cs = static_cast<uint16_t>(Reg(UC_X86_REG_CS));
    uint8_t insn[2] = {};
    // Example: INT 10h at offset 0x40 leaves EIP at 0x42, with bytes CD 10 at 0x40. A stop that
    // does not follow such a pair for this vector is reported as a CPU exception. An EIP below 2
    // cannot follow an INT.
    const bool read = eip >= 2 && uc_mem_read(uc_, Linear(cs, eip - 2), insn, 2) == UC_ERR_OK;
    if (!read || insn[0] != 0xCD || insn[1] != vector) {
      Stop(std::string("CPU exception ") + std::to_string(vector) + ", " + ExceptionName(vector) +
           ", " + Where(cs, eip));
      return;
    }
    Guard([&] {
      using kelvar::port::kCarryFlag;
      using kelvar::port::kZeroFlag;
      // Only these six registers and EFLAGS go to the board; EBP, ESP and the segment registers
      // are neither passed nor changed.
      kelvar::port::BiosRegs regs{Reg(UC_X86_REG_EAX),   Reg(UC_X86_REG_EBX), Reg(UC_X86_REG_ECX),
                                  Reg(UC_X86_REG_EDX),   Reg(UC_X86_REG_ESI), Reg(UC_X86_REG_EDI),
                                  Reg(UC_X86_REG_EFLAGS)};
      const uint32_t flagsBefore = regs.eflags;
      board_.Interrupt(static_cast<uint8_t>(vector), regs);
      SetReg(UC_X86_REG_EAX, regs.eax);
      SetReg(UC_X86_REG_EBX, regs.ebx);
      SetReg(UC_X86_REG_ECX, regs.ecx);
      SetReg(UC_X86_REG_EDX, regs.edx);
      SetReg(UC_X86_REG_ESI, regs.esi);
      SetReg(UC_X86_REG_EDI, regs.edi);
      // The legacy services answer in the carry and zero flags.
      const uint32_t mask = kCarryFlag | kZeroFlag;
      // Every other flag keeps its value from before the call, so the board cannot change IF, DF
      // or the rest.
      SetReg(UC_X86_REG_EFLAGS, (flagsBefore & ~mask) | (regs.eflags & mask));
    });
  }

  static uint32_t OnIn(uc_engine*, uint32_t port, int size, void* user) {
    auto* self = static_cast<Emulation*>(user);
    uint32_t value = 0;
    const auto p = static_cast<uint16_t>(port);
    self->Guard([&] {
      // A 4-byte access becomes two word reads, low port first. A skipped or failed call returns
      // 0.
      if (size == 1)
        value = self->board_.In8(p);
      else if (size == 2)
        value = self->board_.In16(p);
      else
        value = self->board_.In16(p) | static_cast<uint32_t>(self->board_.In16(p + 2)) << 16;
    });
    return value;
  }

  static void OnOut(uc_engine*, uint32_t port, int size, uint32_t value, void* user) {
    auto* self = static_cast<Emulation*>(user);
    const auto p = static_cast<uint16_t>(port);
    self->Guard([&] {
      if (size == 1) {
        self->board_.Out8(p, static_cast<uint8_t>(value));
      } else if (size == 2) {
        self->board_.Out16(p, static_cast<uint16_t>(value));
      } else {
        // A dword write becomes two word writes: the low half to `port`, the high half to port +
        // 2.
        self->board_.Out16(p, static_cast<uint16_t>(value));
        self->board_.Out16(p + 2, static_cast<uint16_t>(value >> 16));
      }
    });
  }

  static int OnCpuid(uc_engine*, void* user) {
    auto* self = static_cast<Emulation*>(user);
    self->Guard([&] {
      const auto r = self->board_.Cpuid(self->Reg(UC_X86_REG_EAX), self->Reg(UC_X86_REG_ECX));
      self->SetReg(UC_X86_REG_EAX, r.eax);
      self->SetReg(UC_X86_REG_EBX, r.ebx);
      self->SetReg(UC_X86_REG_ECX, r.ecx);
      self->SetReg(UC_X86_REG_EDX, r.edx);
    });
    return 1;  // answered: skip the emulator's own CPUID
  }

  static void OnBlock(uc_engine*, uint64_t address, uint32_t, void* user) {
    auto* self = static_cast<Emulation*>(user);
    // blocks_ counts every block run; idleBlocks_ counts only the blocks since the last board
    // call.
    ++self->blocks_;
    // Checked before the block limit, so when both trip on the same block the runaway reason is
    // kept. A block limit of 0 means no limit.
    if (++self->idleBlocks_ > self->options_.runawayBlocks) {
      self->Stop("runaway: " + std::to_string(self->options_.runawayBlocks) +
                 " blocks without touching the machine, last " + self->WhereLinear(address));
    } else if (self->options_.blockLimit != 0 && self->blocks_ > self->options_.blockLimit) {
      self->Stop("block limit of " + std::to_string(self->options_.blockLimit) + " reached " +
                 self->WhereLinear(address));
    }
  }

  std::string WhereLinear(uint64_t linear) const {
    // Block addresses are flat. Those at or above load_ are shown as image offsets, and those
    // below as flat caller addresses.
    return linear >= load_ ? Where(kImageCodeSelector, static_cast<uint32_t>(linear - load_))
                           : Where(kCallerCodeSelector, static_cast<uint32_t>(linear));
  }

  static bool OnBadMemory(uc_engine*, uc_mem_type type, uint64_t address, int size, int64_t,
                          void* user) {
    auto* self = static_cast<Emulation*>(user);
    const uint32_t eip = self->Reg(UC_X86_REG_EIP);
    const uint16_t cs = static_cast<uint16_t>(self->Reg(UC_X86_REG_CS));
    const char* kind = type == UC_MEM_FETCH_UNMAPPED || type == UC_MEM_FETCH_PROT   ? "fetch"
                       : type == UC_MEM_WRITE_UNMAPPED || type == UC_MEM_WRITE_PROT ? "write"
                                                                                    : "read";
    self->Stop(std::string("bad memory ") + kind + " of " + std::to_string(size) +
               " bytes at flat address " + Hex(address) + " " + self->Where(cs, eip));
    // Returning false tells unicorn the access was not handled. The run then ends with an emulator
    // error, which Run ignores in favour of the reason recorded here.
    return false;
  }

  static uint64_t MmioRead(uc_engine*, uint64_t offset, unsigned size, void* user) {
    auto* window = static_cast<MmioWindow*>(user);
    Emulation* self = window->self;
    // Example: in the lower window offset 0x400 is flat 0x400; in the upper window offset 0 is the
    // first byte after the caller page.
    const uint32_t address = window->base + static_cast<uint32_t>(offset);
    uint64_t value = 0;
    self->Guard([&] {
      Memory& m = self->board_.memory;
      if (size == 4) {
        value = m.Read32(address);
      } else if (size == 8) {
        value = m.Read32(address) | static_cast<uint64_t>(m.Read32(address + 4)) << 32;
      } else {
        // Other sizes are assembled byte by byte, little-endian: a 2-byte read at 0x400 gives
        // Read8(0x400) | Read8(0x401) << 8.
        for (unsigned i = 0; i < size; ++i)
          value |= static_cast<uint64_t>(m.Read8(address + i)) << (8 * i);
      }
    });
    return value;
  }

  static void MmioWrite(uc_engine*, uint64_t offset, unsigned size, uint64_t value, void* user) {
    auto* window = static_cast<MmioWindow*>(user);
    Emulation* self = window->self;
    const uint32_t address = window->base + static_cast<uint32_t>(offset);
    self->Guard([&] {
      Memory& m = self->board_.memory;
      if (size == 4) {
        m.Write32(address, static_cast<uint32_t>(value));
      } else if (size == 8) {
        // An 8-byte write becomes two dword writes, low half first.
        m.Write32(address, static_cast<uint32_t>(value));
        m.Write32(address + 4, static_cast<uint32_t>(value >> 32));
      } else {
        for (unsigned i = 0; i < size; ++i)
          m.Write8(address + i, static_cast<uint8_t>(value >> (8 * i)));
      }
    });
  }

  const ImageRunnerOptions& options_;
  const SymbolMap& symbols_;
  Board& board_;
  struct Close {
    void operator()(uc_engine* engine) const { uc_close(engine); }
  };
  std::unique_ptr<uc_engine, Close> engine_;  // closed even when the set-up throws
  // Non-owning copy of engine_'s handle, used for the unicorn calls.
  uc_engine* uc_ = nullptr;
  uint32_t load_ = 0, imageSpan_ = 0, stackBase_ = 0, callerPage_ = 0, regionSize_ = 0;
  uint32_t entryEsp_ = 0;
  // These are members rather than locals because unicorn keeps pointers to them as callback data
  // for the engine's life.
  MmioWindow lower_{}, upper_{};
  uint64_t blocks_ = 0, idleBlocks_ = 0;
  bool stopped_ = false, halted_ = false, timeLimit_ = false, platformReset_ = false;
  std::string why_;
};

ImageRunner::ImageRunner(ImageRunnerOptions options) : options_(std::move(options)) {
  std::ifstream in(options_.imagePath, std::ios::binary);
  if (!in)
    throw std::runtime_error("no flat image at " + options_.imagePath +
                             ": build the firmware preset first (./kelvar build firmware) or "
                             "name one with --image FILE");
  // Reads the whole file as bytes.
  image_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (image_.empty())
    throw std::runtime_error("the flat image " + options_.imagePath + " is empty");
  // An empty symbols path means the one derived from the image path.
  if (options_.symbolsPath.empty()) options_.symbolsPath = SymbolsPathFor(options_.imagePath);
  symbols_ = SymbolMap::Load(options_.symbolsPath);
}

ImageRunner::~ImageRunner() = default;

RunResult ImageRunner::Boot(Board& board, uint32_t frameAddress) {
  // A fresh emulator per boot: the image's static state starts as stored.
  emulation_.reset();
  emulation_ = std::make_unique<Emulation>(options_, image_, symbols_, board);
  // Cleared, so a boot that never returns to the pad leaves zeroed registers.
  returned_ = {};
  return emulation_->Run(frameAddress, returned_);
}

std::vector<uint8_t> ImageRunner::ImageMemory(uint32_t offset, uint32_t size) const {
  // Reads come from the last boot's engine, which stays alive after Boot returns until the next
  // Boot.
  if (!emulation_) throw std::logic_error("ImageMemory before Boot");
  return emulation_->ReadImage(offset, size);
}

std::string DefaultImagePath() {
  return KELVAR_IMAGE_PATH;
}

#if defined(__SANITIZE_ADDRESS__)
// unicorn 2.0 does not free, when the engine is closed, the code bitmaps it
// makes for pages that hold both code and written data (the image's last
// text page is also its first data page). Not ours to fix; keep
// LeakSanitizer quiet about that one library.
extern "C" const char* __lsan_default_suppressions() {
  // Matches any leak whose stack passes through the unicorn shared library.
  return "leak:libunicorn.so\n";
}
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}
#endif

std::unique_ptr<Runner> MakeImageRunner(const std::string& imagePath) {
  ImageRunnerOptions options;
  // An empty path selects the built-in default image.
  options.imagePath = imagePath.empty() ? DefaultImagePath() : imagePath;
  return std::make_unique<ImageRunner>(std::move(options));
}

}  // namespace sim
