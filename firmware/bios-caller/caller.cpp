// The reference caller's flow, in 32-bit protected mode with flat segments:
// load kelvar_main.bin, find the platform tables the BIOS built, place the
// parameter frame and its blocks, give the image its segments and the
// interrupt table, make the far call and report the status.
#include "caller.h"
#include "corvex_wire.h"
#include "layout.h"

extern "C" {
[[gnu::section(".config"), gnu::used]] volatile CallerConfig gCallerConfig = {
    // clang-format off
    {'K', 'V', 'C', 'A', 'L', 'L', 'E', 'R'},
    64, 0,       // image on the disk: the builder fills the length
    0x7000,      // frame signature
    0x00B0,      // Corvex at bus 0, device 0x16, function 0
    0, 0,        // boot options, status-code port
    1, 1,        // a frame, with a sync data block
    1, 3, 1,     // sync data of a healthy coprocessor's last boot
    0, 0, 0};    // no wire, no service log
// clang-format on
extern uint64_t ImageCodeDescriptor, ImageDataDescriptor;  // modes.S
void CallerMain();
}

namespace {

// The extended disk read's packet (INT 13h AH=42h); below 64 KB so that the
// BIOS finds it at DS:SI with DS = 0.
struct [[gnu::packed]] DiskPacket {
  uint8_t size, reserved;
  uint16_t sectors;
  uint16_t offset, segment;
  uint64_t lba;
};
DiskPacket gPacket;

// Copies the image from the boot disk to IMAGE_LOAD, 32 KB per read. The
// load address lies in conventional memory, so the BIOS writes it directly.
void LoadImage(uint32_t lba, uint32_t bytes) {
  if (bytes == 0) Stop("the disk carries no kelvar_main.bin (image length 0)");
  if (IMAGE_LOAD + bytes > IMAGE_STACK_TOP - IMAGE_STACK_BYTES)
    Stop("kelvar_main.bin is too large for the load area");
  uint32_t address = IMAGE_LOAD;
  uint32_t sectors = (bytes + 511) / 512;
  while (sectors > 0) {
    const uint32_t n = sectors < 64 ? sectors : 64;
    gPacket = DiskPacket{16,
                         0,
                         static_cast<uint16_t>(n),
                         static_cast<uint16_t>(address & 15),
                         static_cast<uint16_t>(address >> 4),
                         lba};
    BiosRegs r{};
    r.eax = 0x4200;
    r.edx = BootDrive;
    r.esi = reinterpret_cast<uint32_t>(&gPacket);
    BiosInt(0x13, &r);
    if (r.eflags & kCarry) Stop("reading kelvar_main.bin from the disk failed");
    address += n * 512;
    lba += n;
    sectors -= n;
  }
}

bool Checksummed(const uint8_t* p, uint32_t length) {
  uint8_t sum = 0;
  for (uint32_t i = 0; i < length; ++i)
    sum = static_cast<uint8_t>(sum + p[i]);
  return sum == 0;
}

bool Anchored(const uint8_t* p, const char* anchor) {
  for (; *anchor; ++anchor, ++p)
    if (*p != static_cast<uint8_t>(*anchor)) return false;
  return true;
}

// The SMBIOS 2.x entry point ("_SM_", the one the image reads), on a 16-byte
// boundary in 0xF0000-0xFFFFF with a good checksum over its own length.
uint32_t FindSmbiosEntryPoint() {
  for (uint32_t a = 0xF0000; a < 0x100000; a += 16) {
    const auto* p = reinterpret_cast<const uint8_t*>(a);
    if (Anchored(p, "_SM_") && p[5] >= 0x1F && p[5] <= 0x20 && Checksummed(p, p[5])) return a;
  }
  return 0;
}

// The RSDT from the ACPI root pointer ("RSD PTR " on a 16-byte boundary in the
// first KB of the extended BIOS data area or in 0xE0000-0xFFFFF).
uint32_t FindRsdt() {
  const uint32_t ebda = uint32_t{*reinterpret_cast<const uint16_t*>(0x40E)} << 4;
  const uint32_t areas[2][2] = {{ebda, ebda + 1024}, {0xE0000, 0x100000}};
  for (const auto& area : areas) {
    if (area[0] == 0) continue;
    for (uint32_t a = area[0]; a < area[1]; a += 16) {
      const auto* p = reinterpret_cast<const uint8_t*>(a);
      if (Anchored(p, "RSD PTR ") && Checksummed(p, 20))
        return *reinterpret_cast<const uint32_t*>(p + 16);
    }
  }
  return 0;
}

void Zero(uint32_t address, uint32_t bytes) {
  for (uint32_t i = 0; i < bytes; ++i)
    reinterpret_cast<volatile uint8_t*>(address)[i] = 0;
}
void Put8(uint32_t address, uint8_t v) {
  *reinterpret_cast<volatile uint8_t*>(address) = v;
}
void Put16(uint32_t address, uint16_t v) {
  *reinterpret_cast<volatile uint16_t*>(address) = v;
}
void Put32(uint32_t address, uint32_t v) {
  *reinterpret_cast<volatile uint32_t*>(address) = v;
}

// The 56-byte parameter frame, the 28-byte KTR data and the 26-byte sync data
// (docs/image.md), where the simulated board puts them so that the two runs
// show the same addresses.
void PlaceFrame(const CallerConfig& c, uint32_t smbios, uint32_t rsdt) {
  Zero(FRAME_ADDRESS, 56);
  Put16(FRAME_ADDRESS + 0, c.signature);
  Put16(FRAME_ADDRESS + 8, c.mailboxDevice);
  Put16(FRAME_ADDRESS + 12, c.bootOptions);
  Put16(FRAME_ADDRESS + 14, c.statusCodePort);
  Put32(FRAME_ADDRESS + 16, c.syncData ? SYNC_DATA_ADDRESS : 0);
  Put32(FRAME_ADDRESS + 20, 0);  // no provisioning data from a USB key
  Put32(FRAME_ADDRESS + 24, KTR_DATA_ADDRESS);

  // The BIOS's own tables; SeaBIOS prepares no FRU or media list.
  Zero(KTR_DATA_ADDRESS, 28);
  Put32(KTR_DATA_ADDRESS + 4, smbios);
  Put32(KTR_DATA_ADDRESS + 8, rsdt);

  Zero(SYNC_DATA_ADDRESS, 26);
  if (c.syncData) {
    Put16(SYNC_DATA_ADDRESS + 0, 0x7000);
    Put8(SYNC_DATA_ADDRESS + 8, c.syncManageability);
    Put8(SYNC_DATA_ADDRESS + 10, c.syncFeatureBits);
    Put8(SYNC_DATA_ADDRESS + 13, c.syncRemote);
  }
}

// A 32-bit segment based at the load address with a 4-GB limit (the image's
// pointers are offsets from its first byte; the limit lets its stack lie
// anywhere above it).
uint64_t ImageSegment(uint32_t base, bool code) {
  const uint64_t access = code ? 0x9A : 0x92;
  return 0xFFFFu | (uint64_t{base & 0xFFFFFFu} << 16) | (access << 40) | (uint64_t{0xCF} << 48) |
         (uint64_t{base >> 24} << 56);
}

// What the machine offers the image beyond its own tables, for the harness:
// a run of the simulator with the same values shows the same screens.
void ReportMachine(uint32_t smbios, uint32_t rsdt) {
  SerialSay("bios-caller: smbios ");
  SerialHex(smbios, 8);
  SerialSay(" rsdt ");
  SerialHex(rsdt, 8);
  uint32_t eax, ebx, ecx, edx;
  asm volatile("cpuid" : "=a"(eax), "=b"(ebx), "=c"(ecx), "=d"(edx) : "a"(1), "c"(0));
  SerialSay("\nbios-caller: cpu signature ");
  SerialHex(eax, 8);
  SerialSay(" brand ");
  for (uint32_t leaf = 0x80000002; leaf <= 0x80000004; ++leaf) {
    asm volatile("cpuid" : "=a"(eax), "=b"(ebx), "=c"(ecx), "=d"(edx) : "a"(leaf), "c"(0));
    const uint32_t words[4] = {eax, ebx, ecx, edx};  // the brand text's bytes, in order
    for (uint32_t w : words)
      SerialHex(__builtin_bswap32(w), 8);
  }
  SerialSay("\nbios-caller: chipset e4 ");
  SerialHex(PciBiosRead32(0x0000, 0xE4), 8);
  SerialSay(" a4 ");
  SerialHex(PciBiosRead32(0x00F8, 0xA4), 8);
  const uint32_t words[3] = {0x1000, 0x1004, 0x1064};  // the diagnostic screen's PM words
  for (uint32_t a : words) {
    SerialSay(" ");
    SerialHex(a, 4);
    SerialSay("=");
    SerialHex(*reinterpret_cast<volatile uint32_t*>(a), 8);
  }
  // The VGA BIOS's VBE current-mode answer (0 when it has no VBE).
  BiosRegs v{};
  v.eax = 0x4F03;
  BiosInt(0x10, &v);
  SerialSay(" vbe ");
  SerialHex((v.eax & 0xFFFF) == 0x004F ? v.ebx & 0xFFFF : 0, 4);
  SerialSay("\n");
}

}  // namespace

uint32_t PciBiosRead32(uint16_t device, uint16_t reg) {
  BiosRegs r{};
  r.eax = 0xB10A;
  r.ebx = device;
  r.edi = reg;
  BiosInt(0x1A, &r);
  return (r.eflags & kCarry) ? 0xFFFFFFFFu : r.ecx;
}

void CallerMain() {
  ReportStart();
  const CallerConfig c = const_cast<const CallerConfig&>(gCallerConfig);
  Say("bios-caller: loading kelvar_main.bin\n");
  const uint32_t ebda = uint32_t{*reinterpret_cast<const uint16_t*>(0x40E)} << 4;
  if (ebda != 0 && ebda < FRAME_AREA_END) Stop("the extended BIOS data area overlaps the frame");
  LoadImage(c.imageLba, c.imageBytes);

  const uint32_t smbios = FindSmbiosEntryPoint();
  const uint32_t rsdt = FindRsdt();
  ReportMachine(smbios, rsdt);
  PlaceFrame(c, smbios, rsdt);

  ImageCodeDescriptor = ImageSegment(IMAGE_LOAD, true);
  ImageDataDescriptor = ImageSegment(IMAGE_LOAD, false);
  InstallInterrupts();
  if (c.wire && !CorvexWireStart()) Stop("the Corvex wire on COM2 does not answer");

  SerialSay("bios-caller: far call to kelvar_main at ");
  SerialHex(IMAGE_LOAD, 8);
  SerialSay(" with frame ");
  SerialHex(c.frame ? FRAME_ADDRESS : 0, 8);
  SerialSay("\n");
  const uint32_t status = CallImage(c.frame ? FRAME_ADDRESS : 0);
  if (c.wire) CorvexWireEnd(status);

  Say("bios-caller: kelvar_main returned status ");
  SayHex(status, 8);
  Say("\n");
  Stop("the boot ends here (a BIOS would go on, or reset for continue state 4)");
}
