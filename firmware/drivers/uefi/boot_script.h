// Boot script save protocol: records operations that the platform replays on
// the S3 resume path, when no driver runs.
#pragma once

#include "drivers/uefi/types.h"

namespace uefi {

constexpr uint16_t kS3ResumeScriptTable = 0;
constexpr uint16_t kBootScriptIoWriteOpcode = 0;

enum BootScriptWidth : uint32_t {
  kBootScriptWidthUint8 = 0,
  kBootScriptWidthUint16 = 1,
  kBootScriptWidthUint32 = 2,
  kBootScriptWidthUint64 = 3,
};

struct BootScriptSaveProtocol {
  // The arguments after the opcode depend on it. For an I/O write:
  // (BootScriptWidth width, uint64_t address, uint64_t count, const void* buffer).
  Status(EFIAPI* Write)(BootScriptSaveProtocol* self, uint16_t tableName, uint16_t opcode, ...);
  Status(EFIAPI* CloseTable)(BootScriptSaveProtocol* self, uint16_t tableName,
                             PhysicalAddress* address);
};
static_assert(sizeof(BootScriptSaveProtocol) == 16);

}  // namespace uefi
