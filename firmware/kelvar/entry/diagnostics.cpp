// The OEM debug screen: what the platform firmware handed over, the
// coprocessor's firmware status, a few chipset registers and, after an error,
// the states the boot returns.
#include <stdint.h>

#include "kelvar/entry/boot_duties.h"
#include "kelvar/mailbox/corvex_device.h"
#include "kelvar/mailbox/firmware_rules.h"
#include "kelvar/platform/console.h"
#include "kelvar/platform/flat.h"
#include "kelvar/platform/format.h"
#include "kelvar/platform/pci.h"

namespace kelvar {
namespace {

constexpr uint16_t kLpcPowerConfig = 0xA4;
constexpr uint32_t kPm1Status = 0x1000;
constexpr uint32_t kPm1Control = 0x1004;
constexpr uint32_t kTco2Status = 0x1066;

uint32_t High(uint32_t v) {
  return v >> 16;
}
uint32_t Low(uint32_t v) {
  return v & 0xFFFF;
}

}  // namespace

void DumpBytes(const void* address, uint32_t size) {
  Print("Size\t:%2X\n", size);
  // A tab, then "%2X " per byte, " : " after the eighth of each sixteen
  // (unless it is the last byte), a new line and tab after every sixteenth.
  // Printed a line at a time, so that no piece outgrows the formatter.
  char text[kFormatLimit];
  uint32_t at = 0;
  auto flush = [&text, &at] {
    text[at] = 0;
    Print(text);  // the text holds no '%' of its own
    at = 0;
  };
  auto append = [&text, &at](const char* piece) {
    for (uint32_t i = 0; piece[i] != 0 && at + 1 < sizeof text; ++i)
      text[at++] = piece[i];
  };
  append("\t");
  const uint8_t* bytes = static_cast<const uint8_t*>(address);
  for (uint32_t i = 0; i < size; ++i) {
    char hex[8];
    FormatString(hex, "%2X ", bytes[i]);
    append(hex);
    const uint32_t n = i + 1;
    if (n % 16 == 0) {
      append("\n\t");
      flush();
    } else if (n % 8 == 0 && n != size) {
      append(" : ");
    }
  }
  flush();
  Print("\n");
}

void ShowDiagnostics(const ParameterFrame* frame, uint32_t states) {
  SyncData sync;
  KtrData ktr;
  CopyFromFlat(frame->syncDataAddress, &sync, sizeof sync);
  CopyFromFlat(frame->ktrDataAddress, &ktr, sizeof ktr);

  // The frame copy's address as the image knows it (its offset), so the line
  // reads the same whichever way the image is run.
  Print("Kelvar Parameter Frame Pointer\t%8X\t", ImageOffsetOf(frame) & 0xFFFF);
  DumpBytes(frame, sizeof *frame);
  Print("XC-BIOS Sync Data Pointer\t%4X%4X\t", High(frame->syncDataAddress),
        Low(frame->syncDataAddress));
  DumpBytes(&sync, sizeof sync);
  Print("Tarel KTR Data Pointer\t\t%4X%4X\t", High(frame->ktrDataAddress),
        Low(frame->ktrDataAddress));
  DumpBytes(&ktr, sizeof ktr);

  const uint32_t status = PciReadDword(kDefaultCorvexDevice, kCorvexFirmwareStatus);
  Print("HFS\t(B0D16F0R40)\t: %4X%4X\t", High(status), Low(status));
  Print("GEN_PMCON_3(B0D31F0RA4) : %4X\n",
        Low(PciReadDword(PciAddress(0, 0x1F, 0), kLpcPowerConfig)));
  Print("PM1_STS\t(00001000)\t: %4X\t", Low(ReadFlat32(kPm1Status)));
  const uint32_t control = ReadFlat32(kPm1Control);
  Print("\tPM1_CNT\t(00001000 + 4h)\t: %4X%4X\t\n", High(control), Low(control));
  Print("TC02_STS (00001060 + 6h): %4X\t", Low(ReadFlat32(kTco2Status)));

  const uint32_t errorState = states >> 16;
  if (FwOperatingMode(status) == 3 || (errorState >= 0x301 && errorState <= 0x305)) {
    Print("\n");
  } else {
    uint32_t caps = 0;
    GetCapabilities(&caps);
    Print("XC FWCapsSKU            : %4X%4X  \n", High(caps), Low(caps));
  }
  if (errorState != 0) {
    Print("Kelvar Continue State\t: %4X\nKelvar Error State\t: %4X\n", Low(states), errorState);
    Print("Press Any Key To continue...");
    ReadKey();
  }
}

}  // namespace kelvar
