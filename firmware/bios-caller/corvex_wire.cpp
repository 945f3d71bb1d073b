// The Corvex over a wire (docs/real-bios.md, "Stage 2"). QEMU's machine has
// no Corvex, so the caller lends the image one whose configuration space and
// registers belong to the simulated coprocessor of a kelvar-sim process at
// the far end of COM2:
//  - PCI BIOS configuration reads and writes for the Corvex's address (the
//    frame's mailbox device) are answered over the wire in the caller's
//    INT 1Ah service, with the return conventions of the BIOS's own service;
//  - the register page that the memory base names is mapped not-present, so
//    each of the image's flat accesses to it raises a page fault; the handler
//    decodes the one move through FS that faulted, carries it out over the
//    wire and steps over it.
// The image cannot tell this from a device on the bus: it uses the same PCI
// BIOS calls and the same flat moves. Everything else goes to the machine.
//
// The wire: each request is an opcode byte and little-endian operands, each
// answer four bytes (the value read, or 0 for a write):
//   'H'                        hello, answered "KVWR"
//   'b' dev16 reg16            configuration byte read
//   'd' dev16 reg16            configuration dword read
//   'B' dev16 reg16 value8     configuration byte write
//   'r' address32              register dword read
//   'w' address32 value32      register dword write
//   'm' address32              register byte read
//   'M' address32 value8       register byte write
//   'E' status32               the far call returned this status; the far end stops
#include "corvex_wire.h"

#include "layout.h"

namespace {

constexpr uint16_t kCom2 = 0x2F8;
constexpr uint32_t kHelloAnswer = 0x5257564B;  // "KVWR"
// A far end that does not answer ends the boot with a report instead of a
// hang: about half a minute of status polls on QEMU.
constexpr uint32_t kAnswerPolls = 200000000;

uint16_t gDevice;
uint32_t gRegisterPage;  // flat address of the register page; 0 = none mapped

void WireByte(uint8_t b) {
  for (uint32_t i = 0; i < kAnswerPolls && !(In8(kCom2 + 5) & 0x20); ++i) {
  }
  Out8(kCom2, b);
}

void Wire16(uint16_t v) {
  WireByte(static_cast<uint8_t>(v));
  WireByte(static_cast<uint8_t>(v >> 8));
}

void Wire32(uint32_t v) {
  for (int i = 0; i < 4; ++i)
    WireByte(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t WireAnswer() {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    uint32_t polls = 0;
    while (!(In8(kCom2 + 5) & 0x01))
      if (++polls == kAnswerPolls) Stop("the Corvex wire on COM2 stopped answering");
    v |= uint32_t{In8(kCom2)} << (8 * i);
  }
  return v;
}

uint32_t ConfigRequest(char op, uint16_t reg) {
  WireByte(static_cast<uint8_t>(op));
  Wire16(gDevice);
  Wire16(reg);
  return WireAnswer();
}

// Identity paging of the whole 4 GB with 4-MB pages, except the 4 MB that
// hold the register page: those get a page table in which only that page is
// not present.
void MapRegisterPageAway(uint32_t page) {
  auto* directory = reinterpret_cast<volatile uint32_t*>(PAGE_DIRECTORY);
  auto* table = reinterpret_cast<volatile uint32_t*>(PAGE_TABLE);
  for (uint32_t i = 0; i < 1024; ++i)
    directory[i] = (i << 22) | 0x83;  // present, writable, 4 MB
  const uint32_t big = page >> 22;
  for (uint32_t i = 0; i < 1024; ++i)
    table[i] = ((big << 22) | (i << 12)) | 0x03;
  table[(page >> 12) & 1023] = 0;
  directory[big] = PAGE_TABLE | 0x03;
  uint32_t cr4, cr0;
  asm volatile("movl %%cr4, %0" : "=r"(cr4));
  asm volatile("movl %0, %%cr4" : : "r"(cr4 | 0x10));  // PSE: 4-MB pages
  asm volatile("movl %0, %%cr3" : : "r"(PAGE_DIRECTORY) : "memory");
  asm volatile("movl %%cr0, %0" : "=r"(cr0));
  asm volatile("movl %0, %%cr0" : : "r"(cr0 | 0x80000000u) : "memory");
}

// The interrupted register with x86 number n (EAX 0 ... EDI 7) in the
// PUSHAD record (EDI first).
uint32_t& Register(uint32_t* regs, unsigned n) {
  return regs[7 - n];
}

}  // namespace

bool CorvexWireStart() {
  gDevice = gCallerConfig.mailboxDevice;
  Out8(kCom2 + 1, 0x00);
  Out8(kCom2 + 3, 0x80);
  Out8(kCom2 + 0, 0x01);  // 115200 baud (QEMU's port runs as fast as the host)
  Out8(kCom2 + 1, 0x00);
  Out8(kCom2 + 3, 0x03);
  Out8(kCom2 + 2, 0x07);
  while (In8(kCom2 + 5) & 0x01)
    In8(kCom2);  // nothing stale from before
  WireByte('H');
  if (WireAnswer() != kHelloAnswer) return false;
  const uint32_t base = ConfigRequest('d', 0x10) & ~0xFu;
  if (base == 0 || base == 0xFFFFFFF0u) Stop("the Corvex over the wire has no memory base");
  gRegisterPage = base & ~0xFFFu;
  MapRegisterPageAway(gRegisterPage);
  SerialSay("bios-caller: Corvex ");
  SerialHex(gDevice, 4);
  SerialSay(" over the wire on COM2, registers at ");
  SerialHex(base, 8);
  SerialSay(" (not-present page)\n");
  return true;
}

void CorvexWireEnd(uint32_t status) {
  uint32_t cr0;
  asm volatile("movl %%cr0, %0" : "=r"(cr0));
  asm volatile("movl %0, %%cr0" : : "r"(cr0 & 0x7FFFFFFFu) : "memory");
  WireByte('E');
  Wire32(status);
  WireAnswer();
}

bool CorvexWireServesPci(BiosRegs& r) {
  if (gRegisterPage == 0 || (r.ebx & 0xFFFF) != gDevice) return false;
  const uint16_t reg = static_cast<uint16_t>(r.edi);
  switch (r.eax & 0xFFFF) {
    case 0xB108:  // read byte into CL
      r.ecx = (r.ecx & ~0xFFu) | (ConfigRequest('b', reg) & 0xFF);
      break;
    case 0xB10A:  // read dword into ECX
      r.ecx = ConfigRequest('d', reg);
      break;
    case 0xB10B:  // write byte from CL
      WireByte('B');
      Wire16(gDevice);
      Wire16(reg);
      WireByte(static_cast<uint8_t>(r.ecx));
      WireAnswer();
      break;
    default:
      return false;  // everything else about the bus is the BIOS's
  }
  // Success as the PCI BIOS reports it: AH = 0, carry clear (AL unchanged).
  r.eax &= ~0xFF00u;
  r.eflags = 0;
  return true;
}

bool CorvexWirePageFault(uint32_t cs, uint32_t* eip, uint32_t* regs) {
  uint32_t address;
  asm volatile("movl %%cr2, %0" : "=r"(address));
  if (gRegisterPage == 0 || (address & ~0xFFFu) != gRegisterPage) return false;
  const uint32_t codeBase = cs == SEL_IMAGE_CODE ? IMAGE_LOAD : 0;
  const auto* p = reinterpret_cast<const uint8_t*>(codeBase + *eip);
  const uint8_t* start = p;
  // Segment-override prefixes (the image's flat accesses carry FS).
  while (*p == 0x26 || *p == 0x2E || *p == 0x36 || *p == 0x3E || *p == 0x64 || *p == 0x65)
    ++p;
  const uint8_t opcode = *p++;
  const uint8_t modrm = *p++;
  const unsigned mod = modrm >> 6, reg = (modrm >> 3) & 7, rm = modrm & 7;
  if (mod == 3) return false;
  if (rm == 4) {  // SIB byte
    const uint8_t sib = *p++;
    if (mod == 0 && (sib & 7) == 5) p += 4;
  } else if (mod == 0 && rm == 5) {
    p += 4;
  }
  p += mod == 1 ? 1 : mod == 2 ? 4 : 0;
  switch (opcode) {
    case 0x8B:  // mov r32, [flat]
      WireByte('r');
      Wire32(address);
      Register(regs, reg) = WireAnswer();
      break;
    case 0x89:  // mov [flat], r32
      WireByte('w');
      Wire32(address);
      Wire32(Register(regs, reg));
      WireAnswer();
      break;
    case 0x8A: {  // mov r8, [flat]: AL CL DL BL, then AH CH DH BH
      WireByte('m');
      Wire32(address);
      const uint32_t v = WireAnswer() & 0xFF;
      uint32_t& r = Register(regs, reg & 3);
      r = reg < 4 ? (r & ~0xFFu) | v : (r & ~0xFF00u) | (v << 8);
      break;
    }
    case 0x88: {  // mov [flat], r8
      const uint32_t r = Register(regs, reg & 3);
      WireByte('M');
      Wire32(address);
      WireByte(static_cast<uint8_t>(reg < 4 ? r : r >> 8));
      WireAnswer();
      break;
    }
    default:
      return false;  // not a move the image makes: reported as a fault
  }
  *eip += static_cast<uint32_t>(p - start);
  return true;
}
