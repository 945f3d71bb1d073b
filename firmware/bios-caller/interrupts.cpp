// The caller's interrupt table. The image runs with it loaded and issues
// INT 10h (video), INT 16h (keyboard) and INT 1Ah (PCI BIOS) in protected
// mode; each arrives here and is handed to the BIOS's own real-mode handler
// with the same registers, and what the handler returns (registers, carry and
// zero flags) goes back to the image. Any other vector is a processor
// exception: it is reported with the image offset where it happened and the
// machine stops, as a BIOS would rather than running on with a broken image.
#include "caller.h"
#include "corvex_wire.h"
#include "layout.h"

extern "C" {
extern uint8_t IsrStubs[];  // modes.S: 32 stubs of 16 bytes
extern uint32_t InterruptedEsp;
extern uint16_t InterruptedSs;
struct [[gnu::packed]] DescriptorPointer {
  uint16_t limit;
  uint32_t base;
};
extern DescriptorPointer IdtPointer;
void IsrDispatch();
}

namespace {

// What IsrCommon leaves on the interrupted stack (lowest address first).
struct InterruptFrame {
  uint32_t es, ds;
  uint32_t edi, esi, ebp, espAtPushal, ebx, edx, ecx, eax;
  uint32_t vector, error;
  uint32_t eip, cs, eflags;
};

constexpr int kGates = 32;
alignas(8) uint64_t gIdt[kGates];

// The flags a BIOS service reports in: carry, parity, adjust, zero, sign,
// overflow. The image's IF, DF and TF stay its own.
constexpr uint32_t kResultFlags = 0x08D5;

// A video mode set clears the screen: the text it is about to clear goes to
// COM1 first, so what the image last showed (its final messages, shown for a
// moment before it closes the console) can be read afterwards.
bool ClearsScreen(uint32_t eax) {
  return (eax & 0xFF00) == 0x0000 || ((eax & 0xFFFF) == 0x4F02);
}

// One line per service call on the debug port 0xE9 (QEMU's debug console):
// "INT vv", EAX EBX ECX EDX ESI EDI as the image passed them, "->", the same
// six as they came back, and the carry and zero flags (bits 0 and 6).
// kelvar-sim --bios-log writes the same lines for its own services.
void LogText(const char* t) {
  while (*t)
    Out8(0xE9, static_cast<uint8_t>(*t++));
}

void LogHex(uint32_t v, int digits) {
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
    Out8(0xE9, static_cast<uint8_t>("0123456789ABCDEF"[(v >> shift) & 15]));
}

void LogCall(uint32_t vector, const BiosRegs& in, const BiosRegs& out) {
  LogText("INT ");
  LogHex(vector, 2);
  const BiosRegs* sides[2] = {&in, &out};
  for (const BiosRegs* r : sides) {
    const uint32_t words[6] = {r->eax, r->ebx, r->ecx, r->edx, r->esi, r->edi};
    for (uint32_t v : words) {
      LogText(" ");
      LogHex(v, 8);
    }
    if (r == &in) LogText(" ->");
  }
  LogText(" ");
  LogHex(out.eflags & 0x41, 2);
  LogText("\n");
}

void ForwardToBios(InterruptFrame& f) {
  BiosRegs r{f.eax, f.ebx, f.ecx, f.edx, f.esi, f.edi, 0};
  if (f.vector == 0x10 && ClearsScreen(f.eax)) LogScreen();
  if (f.vector == 0x1A && CorvexWireServesPci(r)) {
    // the Corvex's configuration space is answered over the wire
  } else {
    BiosInt(static_cast<uint8_t>(f.vector), &r);
  }
  if (gCallerConfig.biosLog)
    LogCall(f.vector, BiosRegs{f.eax, f.ebx, f.ecx, f.edx, f.esi, f.edi, 0}, r);
  f.eax = r.eax;
  f.ebx = r.ebx;
  f.ecx = r.ecx;
  f.edx = r.edx;
  f.esi = r.esi;
  f.edi = r.edi;
  f.eflags = (f.eflags & ~kResultFlags) | (r.eflags & kResultFlags);
}

}  // namespace

void InstallInterrupts() {
  for (int n = 0; n < kGates; ++n) {
    const uint32_t offset = reinterpret_cast<uint32_t>(IsrStubs) + 16u * n;
    // 32-bit interrupt gate, present, DPL 0, in the caller's flat code segment.
    gIdt[n] = (offset & 0xFFFFu) | (uint64_t{SEL_CODE32} << 16) | (uint64_t{0x8E00} << 32) |
              (uint64_t{offset >> 16} << 48);
  }
  IdtPointer.limit = sizeof gIdt - 1;
  IdtPointer.base = reinterpret_cast<uint32_t>(gIdt);
  asm volatile("lidt %0" : : "m"(IdtPointer));
}

extern "C" void IsrDispatch() {
  const uint32_t stackBase = InterruptedSs == SEL_IMAGE_DATA ? IMAGE_LOAD : 0;
  auto& f = *reinterpret_cast<InterruptFrame*>(stackBase + InterruptedEsp);
  switch (f.vector) {
    case 0x10:
    case 0x16:
    case 0x1A:
      ForwardToBios(f);
      return;
    case 14:
      if (CorvexWirePageFault(f.cs, &f.eip, &f.edi)) return;
      break;
    default:
      break;
  }
  Say("bios-caller: exception ");
  SayHex(f.vector, 2);
  Say(" error ");
  SayHex(f.error, 8);
  Say(" at ");
  SayHex(f.cs, 4);
  Say(":");
  SayHex(f.eip, 8);
  if (f.cs == SEL_IMAGE_CODE) Say(" (image offset; see kelvar_main.syms)");
  Stop("kelvar_main faulted");
}
