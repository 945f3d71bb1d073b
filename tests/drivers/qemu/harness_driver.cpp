// Resident harness driver: loaded by the shell before the drivers under test.
#include <stdarg.h>

#include "drivers/common/memory.h"
#include "drivers/os_chooser/chooser_guids.h"
#include "drivers/uefi/boot_script.h"
#include "drivers/uefi/firmware_volume.h"
#include "drivers/uefi/guids.h"
#include "drivers/uefi/system_table.h"
#include "harness.h"

namespace harness {

// Defined in print.cpp and set by EfiMain; ReadSection also reads it to allocate pool memory.
extern uefi::SystemTable* gSystemTable;

namespace {

// Globals rather than locals because the driver stays resident: the installed protocols point at
// them after EfiMain returns, and the fire application reads gRecord through kRecordProtocolGuid.
RecordProtocol gRecord;
uefi::FirmwareVolumeProtocol gVolume;
uefi::BootScriptSaveProtocol gScript;

// Serves the embedded pictures by file GUID, raw section instance 0 only; with a null *buffer it
// allocates pool memory of the picture's size, otherwise it copies into the caller's buffer,
// truncating when *size is too small.
uefi::Status EFIAPI ReadSection(uefi::FirmwareVolumeProtocol*, const uefi::Guid* name, uint8_t type,
                                uint64_t instance, void** buffer, uint64_t* size,
                                uint32_t* authentication) {
  if (name == nullptr || buffer == nullptr || size == nullptr) return uefi::kInvalidParameter;
  for (const Picture& p : kPictures) {
    if (!uefi::SameGuid(p.file, *name)) continue;
    // A matching file asked for another section type or instance ends the search, without trying
    // the remaining pictures.
    if (type != uefi::kSectionRaw || instance != 0) return uefi::kNotFound;
    if (authentication != nullptr) *authentication = 0;
    if (*buffer == nullptr) {
      uefi::Status s =
          gSystemTable->bootServices->AllocatePool(uefi::kBootServicesData, p.size, buffer);
      if (uefi::IsError(s)) return s;
      *size = p.size;
    } else if (*size < p.size) {
      // Truncated copy fills the whole caller buffer and leaves *size unchanged: a 1000-byte
      // buffer for a 4000-byte picture gets the first 1000 bytes and 1000 in *size.
      drivers::CopyMem(*buffer, p.data, *size);
      return uefi::kWarnBufferTooSmall;
    }
    // Reached after a fresh allocation or when the caller's buffer is large enough; *size then
    // reports the picture's exact size.
    drivers::CopyMem(*buffer, p.data, p.size);
    *size = p.size;
    return uefi::kSuccess;
  }
  return uefi::kNotFound;
}

uefi::Status EFIAPI ScriptWrite(uefi::BootScriptSaveProtocol*, uint16_t table, uint16_t opcode,
                                ...) {
  // Only IO-write entries are recorded; any other opcode is refused before the variable arguments
  // are read.
  if (opcode != uefi::kBootScriptIoWriteOpcode) return uefi::kUnsupported;
  va_list args;
  // The protocol's own signature ends its fixed part with a 16-bit opcode;
  // every argument takes a full 8-byte slot in the x64 convention, so
  // va_start after it is well defined there.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
  va_start(args, opcode);
#pragma clang diagnostic pop
  // Read in the order width, address, count, buffer; only buffer[0] is kept, so an entry with
  // count above 1 records just its first byte.
  uint32_t width = va_arg(args, uint32_t);
  uint64_t address = va_arg(args, uint64_t);
  uint64_t count = va_arg(args, uint64_t);
  const uint8_t* buffer = va_arg(args, const uint8_t*);
  va_end(args);
  // Full at 32 entries, the size of RecordProtocol's array; a full record or null buffer drops the
  // entry and returns out-of-resources.
  if (gRecord.entries >= 32 || buffer == nullptr) return uefi::kOutOfResources;
  gRecord.entry[gRecord.entries++] = {table, opcode, width, address, count, buffer[0]};
  return uefi::kSuccess;
}

// Closing changes nothing, so the recorded entries stay in gRecord for the fire application.
uefi::Status EFIAPI ScriptClose(uefi::BootScriptSaveProtocol*, uint16_t, uefi::PhysicalAddress*) {
  return uefi::kSuccess;
}

}  // namespace
}  // namespace harness

extern "C" uefi::Status EfiMain(uefi::Handle, uefi::SystemTable* st) {
  using namespace harness;
  gSystemTable = st;
  uefi::BootServices* bs = st->bootServices;

  // A 0x100-byte Setup variable, all zero except the chooser byte set to 1.
  uint8_t setup[0x100];
  drivers::FillMem(setup, 0, sizeof setup);
  setup[os_chooser::kSetupChooserByte] = 1;
  uefi::Status s = st->runtimeServices->SetVariable(
      os_chooser::kSetupVariableName, &os_chooser::kSetupVariableGuid,
      uefi::kVariableBootServiceAccess | uefi::kVariableRuntimeAccess, sizeof setup, setup);
  PrintHex(u"HARNESS setup variable: ", s);

  gVolume.ReadSection = ReadSection;
  gVolume.keySize = 16;
  uefi::Handle volume = nullptr;
  s = bs->InstallProtocolInterface(&volume, &uefi::kFirmwareVolumeProtocolGuid,
                                   uefi::kNativeInterface, &gVolume);
  PrintHex(u"HARNESS firmware volume: ", s);

  gScript.Write = ScriptWrite;
  gScript.CloseTable = ScriptClose;
  uefi::Handle script = nullptr;
  s = bs->InstallProtocolInterface(&script, &uefi::kBootScriptSaveProtocolGuid,
                                   uefi::kNativeInterface, &gScript);
  PrintHex(u"HARNESS boot script: ", s);
  uefi::Handle record = nullptr;
  // Installed last, so a successful ready status follows the two platform protocols being
  // installed.
  s = bs->InstallProtocolInterface(&record, &kRecordProtocolGuid, uefi::kNativeInterface, &gRecord);
  PrintHex(u"HARNESS ready: ", s);
  return uefi::kSuccess;
}
