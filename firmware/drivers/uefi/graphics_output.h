// Graphics output protocol: the frame buffer and its block transfer.
#pragma once

#include "drivers/uefi/types.h"

namespace uefi {

// One pixel in the blue, green, red, reserved byte order of a transfer buffer.
struct BltPixel {
  uint8_t blue;
  uint8_t green;
  uint8_t red;
  uint8_t reserved;
};
// A transfer buffer is a packed array of these pixels. Any padding would shift every pixel after
// the first, so the size is held at exactly four bytes.
static_assert(sizeof(BltPixel) == 4);

// The operation is passed across the interface as a 32-bit number, so each enumerator keeps its
// explicit value.
enum BltOperation : uint32_t {
  kBltVideoFill = 0,
  kBltVideoToBltBuffer = 1,
  kBltBufferToVideo = 2,
  kBltVideoToVideo = 3,
};

struct PixelBitmask {
  uint32_t redMask;
  uint32_t greenMask;
  uint32_t blueMask;
  uint32_t reservedMask;
};

struct GraphicsOutputModeInformation {
  uint32_t version;
  uint32_t horizontalResolution;
  uint32_t verticalResolution;
  uint32_t pixelFormat;
  PixelBitmask pixelInformation;
  uint32_t pixelsPerScanLine;
};
// Nine 32-bit fields, four of them inside PixelBitmask, give 9 × 4 = 36 bytes with no padding.
static_assert(sizeof(GraphicsOutputModeInformation) == 36);

struct GraphicsOutputMode {
  uint32_t maxMode;
  uint32_t mode;
  GraphicsOutputModeInformation* info;
  uint64_t sizeOfInfo;
  PhysicalAddress frameBufferBase;
  uint64_t frameBufferSize;
};
// The two 32-bit mode numbers fill the first eight bytes, so the info pointer starts on its
// natural 8-byte boundary.
static_assert(offsetof(GraphicsOutputMode, info) == 8);
static_assert(sizeof(GraphicsOutputMode) == 40);

struct GraphicsOutputProtocol {
  Status(EFIAPI* QueryMode)(GraphicsOutputProtocol* self, uint32_t modeNumber, uint64_t* sizeOfInfo,
                            GraphicsOutputModeInformation** info);
  Status(EFIAPI* SetMode)(GraphicsOutputProtocol* self, uint32_t modeNumber);
  Status(EFIAPI* Blt)(GraphicsOutputProtocol* self, BltPixel* bltBuffer, BltOperation operation,
                      uint64_t sourceX, uint64_t sourceY, uint64_t destinationX,
                      uint64_t destinationY, uint64_t width, uint64_t height, uint64_t delta);
  GraphicsOutputMode* mode;
};
// Every member is an 8-byte pointer, so Blt is the third slot (2 × 8 = 0x10) and mode is the
// fourth (3 × 8 = 0x18).
static_assert(offsetof(GraphicsOutputProtocol, Blt) == 0x10);
static_assert(offsetof(GraphicsOutputProtocol, mode) == 0x18);

}  // namespace uefi
