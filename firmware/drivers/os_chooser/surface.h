// Drawing surfaces: a 32-bit pixel buffer (blue, green, red, reserved) with a
// table of operations, drawn in memory and sent to the screen in one transfer.
#pragma once

#include "drivers/uefi/graphics_output.h"
#include "drivers/uefi/simple_text.h"
#include "drivers/uefi/system_table.h"

namespace os_chooser {

struct Surface;

// Operations of a surface, in slot order.
struct SurfaceOps {
  // Frees any old buffer, allocates width x height zeroed pixels.
  uefi::Status(EFIAPI* Create)(Surface* self, uint64_t width, uint64_t height);
  // Text through the console: cursor, attribute, string.
  uefi::Status(EFIAPI* Text)(Surface* self, const uefi::Char16* string, uint64_t attribute,
                             uint64_t column, uint64_t row);
  // Graphics output transfer with this surface's pixels as the buffer.
  uefi::Status(EFIAPI* Show)(Surface* self, uefi::BltOperation operation, uint64_t sourceX,
                             uint64_t sourceY, uint64_t targetX, uint64_t targetY, uint64_t width,
                             uint64_t height, uint64_t rowBytes);
  // Copies a rectangle of `source` (row length in pixels, 0: its width).
  uefi::Status(EFIAPI* CopyFrom)(Surface* self, const Surface* source, uint64_t sourceX,
                                 uint64_t sourceY, uint64_t targetX, uint64_t targetY,
                                 uint64_t width, uint64_t height, uint64_t sourceRowLength);
  uefi::Status(EFIAPI* Fill)(Surface* self, uint64_t x, uint64_t y, uint64_t width, uint64_t height,
                             uint32_t pixel);
  // Graphics mode size; text mode size when `columns`/`rows` are given.
  uefi::Status(EFIAPI* ScreenInfo)(Surface* self, uint64_t* width, uint64_t* height,
                                   uint64_t* columns, uint64_t* rows);
  uefi::Status(EFIAPI* LoadPicture)(Surface* self, const uefi::Guid* file);
  void(EFIAPI* Free)(Surface* self);
  void(EFIAPI* DrawShape)(Surface* self, uint32_t kind);
};

struct Surface {
  uint64_t width;
  uint64_t height;
  uefi::BltPixel* pixels;  // width x height, or null when empty
  const SurfaceOps* ops;
};

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kShapeBox = 1;
constexpr uint32_t kShapePointer = 2;

// The console and graphics protocols, located once by the first preparation.
struct SurfaceProtocols {
  bool located;
  uefi::BootServices* bootServices;
  uefi::SimpleTextOutputProtocol* text;
  uefi::GraphicsOutputProtocol* graphics;
};
extern SurfaceProtocols gSurfaceProtocols;

// The create operation; with `zeroed` false the pixels are left as the pool
// gives them, for a caller that writes every one before anything reads them.
uefi::Status AllocateSurface(Surface* self, uint64_t width, uint64_t height, bool zeroed);

// Zeroes the record and sets its operations.
void PrepareSurface(Surface* surface, uefi::BootServices* bootServices);

}  // namespace os_chooser
