// The reference caller's C++ part: what the pieces share.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The register record of a BIOS call (the same shape the image's port uses).
struct BiosRegs {
  uint32_t eax, ebx, ecx, edx, esi, edi;
  uint32_t eflags;  // after the call: the flags the handler returned (carry = bit 0)
};
constexpr uint32_t kCarry = 1u;

// The settings of this boot, in the first sector behind the boot sector. The
// disk builder (tools/qemu/bios_disk.py) writes them; the defaults are a plain
// boot with a sync data block.
struct CallerConfig {
  char magic[8];            // "KVCALLER"
  uint32_t imageLba;        // first sector of kelvar_main.bin on the boot disk
  uint32_t imageBytes;      // its length
  uint16_t signature;       // frame signature
  uint16_t mailboxDevice;   // frame offset 8
  uint16_t bootOptions;     // frame offset 12
  uint16_t statusCodePort;  // frame offset 14
  uint8_t frame;            // 0: the far call passes frame address 0
  uint8_t syncData;         // 0: the frame names no sync data block
  uint8_t syncManageability, syncFeatureBits, syncRemote;  // sync data as stored at the last boot
  uint8_t wire;     // 1: the Corvex is answered over the wire on COM2 (corvex_wire.cpp)
  uint8_t biosLog;  // 1: every service call of the image is logged on port 0xE9
  uint8_t reserved;
};
static_assert(sizeof(CallerConfig) == 32, "the disk builder writes 32 bytes");

extern "C" {
void BiosInt(uint8_t vector, BiosRegs* regs);  // modes.S
uint32_t CallImage(uint32_t frameAddress);     // modes.S
extern uint8_t BootDrive;                      // modes.S: the drive the BIOS booted
extern volatile CallerConfig gCallerConfig;    // caller.cpp
}

// Output to the serial port COM1 and to the screen (report.cpp).
void ReportStart();
void Say(const char* text);  // both
void SayHex(uint32_t value, int digits);
void SerialSay(const char* text);  // the serial port only
void SerialHex(uint32_t value, int digits);
[[noreturn]] void Stop(const char* why);  // says why and halts
// The text page on screen to COM1, between "bios-caller: screen" and
// "bios-caller: end of screen" lines; bytes outside printable ASCII and the
// backslash are written \xHH. A blank page is not written.
void LogScreen();

// Port I/O.
inline uint8_t In8(uint16_t port) {
  uint8_t v;
  asm volatile("inb %1, %0" : "=a"(v) : "Nd"(port));
  return v;
}
inline void Out8(uint16_t port, uint8_t v) {
  asm volatile("outb %0, %1" : : "a"(v), "Nd"(port));
}

// PCI BIOS configuration read of a dword (INT 1Ah, AX = 0xB10A), through the BIOS.
uint32_t PciBiosRead32(uint16_t device, uint16_t reg);

// The interrupt table (interrupts.cpp): IDT gates for the exceptions and the
// image's INT 10h, 16h and 1Ah, each forwarded to the BIOS.
void InstallInterrupts();
