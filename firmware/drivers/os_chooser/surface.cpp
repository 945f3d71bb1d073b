/*
 * Keeps in-memory pixel surfaces, each a pool buffer of width x height 32-bit pixels plus a
 * pointer to one shared operations table, and sends them to the screen through the console and
 * graphics output protocols. PrepareSurface must run on a record before any operation: it empties
 * the record and attaches the table. On its first call only, it also stores boot services and the
 * located protocols in gSurfaceProtocols, which every operation then reads. Create and Free own
 * the buffer, CopyFrom, Fill and DrawShape write into it after clipping each rectangle, and Show
 * hands it to the graphics transfer.
 */
#include "drivers/os_chooser/surface.h"

#include "drivers/common/memory.h"
#include "drivers/uefi/guids.h"

namespace os_chooser {

SurfaceProtocols gSurfaceProtocols;

uefi::Status EFIAPI SurfaceLoadPicture(Surface* self, const uefi::Guid* file);  // picture.cpp

uefi::Status AllocateSurface(Surface* self, uint64_t width, uint64_t height, bool zeroed) {
  uefi::BootServices* bs = gSurfaceProtocols.bootServices;
  // The old buffer is released and the record emptied before any check, so a refused size leaves
  // an empty surface rather than the previous one.
  if (self->pixels != nullptr) bs->FreePool(self->pixels);
  self->pixels = nullptr;
  self->width = 0;
  self->height = 0;
  // An empty surface has nothing to draw or copy from: refused here, so no
  // operation ever meets a row length of zero.
  if (width == 0 || height == 0) return uefi::kInvalidParameter;
  // Sizes whose byte count does not fit cannot be allocated either.
  if (height > (UINT64_MAX / 4) / width) return uefi::kOutOfResources;
  // For example, 640 x 480 gives 1,228,800 bytes; the check above keeps this product from
  // wrapping.
  uint64_t bytes = width * height * 4;
  void* buffer = nullptr;
  uefi::Status s = bs->AllocatePool(uefi::kBootServicesData, bytes, &buffer);
  if (uefi::IsError(s)) return s;
  // A success status that still hands back a null buffer is reported as out of resources.
  if (buffer == nullptr) return uefi::kOutOfResources;
  if (zeroed) drivers::FillMem(buffer, 0, bytes);
  self->pixels = static_cast<uefi::BltPixel*>(buffer);
  self->width = width;
  self->height = height;
  return uefi::kSuccess;
}

namespace {

uefi::Status EFIAPI Create(Surface* self, uint64_t width, uint64_t height) {
  return AllocateSurface(self, width, height, true);
}

uefi::Status EFIAPI Text(Surface* self, const uefi::Char16* string, uint64_t attribute,
                         uint64_t column, uint64_t row) {
  uefi::SimpleTextOutputProtocol* out = gSurfaceProtocols.text;
  if (out == nullptr) return uefi::kUnsupported;
  out->SetCursorPosition(out, column, row);
  out->SetAttribute(out, attribute);
  return out->OutputString(out, string);
}

uefi::Status EFIAPI Show(Surface* self, uefi::BltOperation operation, uint64_t sourceX,
                         uint64_t sourceY, uint64_t targetX, uint64_t targetY, uint64_t width,
                         uint64_t height, uint64_t rowBytes) {
  uefi::GraphicsOutputProtocol* gop = gSurfaceProtocols.graphics;
  if (gop == nullptr) return uefi::kUnsupported;
  if (self->pixels == nullptr) return uefi::kInvalidParameter;
  return gop->Blt(gop, self->pixels, operation, sourceX, sourceY, targetX, targetY, width, height,
                  rowBytes);
}

// Cuts a rectangle at (x, y) to what fits in a w x h area. False when the
// corner lies outside or nothing is left.
bool Clip(uint64_t x, uint64_t y, uint64_t areaWidth, uint64_t areaHeight, uint64_t* width,
          uint64_t* height) {
  // Example: x 10 in an area 100 wide with width 200 cuts width to 90; a corner exactly at the far
  // edge passes this test but leaves width 0, so the result is false.
  if (x > areaWidth || y > areaHeight) return false;
  if (*width > areaWidth - x) *width = areaWidth - x;
  if (*height > areaHeight - y) *height = areaHeight - y;
  return *width != 0 && *height != 0;
}

uefi::Status EFIAPI CopyFrom(Surface* self, const Surface* source, uint64_t sourceX,
                             uint64_t sourceY, uint64_t targetX, uint64_t targetY, uint64_t width,
                             uint64_t height, uint64_t sourceRowLength) {
  if (self->pixels == nullptr || source == nullptr || source->pixels == nullptr)
    return uefi::kInvalidParameter;
  if (!Clip(targetX, targetY, self->width, self->height, &width, &height))
    return uefi::kInvalidParameter;
  // The rectangle is also cut to the source, so nothing is read outside it.
  uint64_t rowLength = sourceRowLength != 0 ? sourceRowLength : source->width;
  if (rowLength == 0) return uefi::kInvalidParameter;  // a record filled by hand
  // Whole rows of rowLength pixels that fit in the source buffer; for example, a 100 x 10 source
  // read with row length 200 gives 5 rows.
  uint64_t sourceRows = source->width * source->height / rowLength;
  if (!Clip(sourceX, sourceY, rowLength, sourceRows, &width, &height))
    return uefi::kInvalidParameter;
  for (uint64_t r = 0; r < height; ++r) {
    // Rows are copied one at a time because the target stride (self->width) and source stride
    // (rowLength) can differ; width * 4 is the byte count of 32-bit pixels.
    drivers::CopyMem(self->pixels + (targetY + r) * self->width + targetX,
                     source->pixels + (sourceY + r) * rowLength + sourceX, width * 4);
  }
  return uefi::kSuccess;
}

uefi::Status EFIAPI Fill(Surface* self, uint64_t x, uint64_t y, uint64_t width, uint64_t height,
                         uint32_t pixel) {
  if (self->pixels == nullptr) return uefi::kInvalidParameter;
  if (!Clip(x, y, self->width, self->height, &width, &height)) return uefi::kInvalidParameter;
  auto* p = reinterpret_cast<uint32_t*>(self->pixels);
  for (uint64_t r = 0; r < height; ++r) {
    uint32_t* row = p + (y + r) * self->width + x;
    for (uint64_t i = 0; i < width; ++i)
      row[i] = pixel;
  }
  return uefi::kSuccess;
}

uefi::Status EFIAPI ScreenInfo(Surface* self, uint64_t* width, uint64_t* height, uint64_t* columns,
                               uint64_t* rows) {
  uefi::GraphicsOutputProtocol* gop = gSurfaceProtocols.graphics;
  if (gop == nullptr || gop->mode == nullptr || gop->mode->info == nullptr)
    return uefi::kUnsupported;
  *width = gop->mode->info->horizontalResolution;
  *height = gop->mode->info->verticalResolution;
  // Width and height are already filled in, so a caller that passes no text pointers still gets
  // the graphics size with success.
  if (columns == nullptr || rows == nullptr) return uefi::kSuccess;
  uefi::SimpleTextOutputProtocol* out = gSurfaceProtocols.text;
  if (out == nullptr || out->mode == nullptr) return uefi::kUnsupported;
  return out->QueryMode(out, static_cast<uint64_t>(out->mode->mode), columns, rows);
}

void EFIAPI Free(Surface* self) {
  if (self->pixels != nullptr) gSurfaceProtocols.bootServices->FreePool(self->pixels);
  self->pixels = nullptr;
  self->width = 0;
  self->height = 0;
}

void EFIAPI DrawShape(Surface* self, uint32_t kind) {
  if (kind == kShapeBox) {
    // Fills from (5, 5) to the far edges, so a five-pixel band on the top and left is left as it
    // was; sides of 5 or less draw nothing.
    if (self->width > 5 && self->height > 5)
      Fill(self, 5, 5, self->width - 5, self->height - 5, kWhite);
  } else if (kind == kShapePointer) {
    // An arrow: a growing triangle over the upper three quarters, then a tail
    // whose width shrinks by one per row from a quarter of the height.
    uint64_t body = self->height * 3 / 4;
    uint64_t tail = self->height / 4;
    for (uint64_t r = 0; r < self->height; ++r) {
      // Example with height 8: body 6, tail 2, so rows 0 to 5 get widths 1 to 6, row 6 gets 2 and
      // row 7 gets 1.
      uint64_t w = r < body ? r + 1 : (tail > r - body ? tail - (r - body) : 0);
      if (w > 0) Fill(self, 0, r, w, 1, kWhite);
    }
  }
}

constexpr SurfaceOps kOps = {Create, Text,     Show, CopyFrom, Fill, ScreenInfo, SurfaceLoadPicture,
                             Free,   DrawShape};

}  // namespace

void PrepareSurface(Surface* surface, uefi::BootServices* bootServices) {
  surface->width = 0;
  surface->height = 0;
  surface->pixels = nullptr;
  surface->ops = &kOps;
  // After the first call only the record is reset, so a later bootServices argument is ignored.
  if (gSurfaceProtocols.located) return;
  gSurfaceProtocols.located = true;
  gSurfaceProtocols.bootServices = bootServices;
  void* found = nullptr;
  if (!uefi::IsError(
          bootServices->LocateProtocol(&uefi::kSimpleTextOutputProtocolGuid, nullptr, &found)))
    gSurfaceProtocols.text = static_cast<uefi::SimpleTextOutputProtocol*>(found);
  found = nullptr;
  if (!uefi::IsError(
          bootServices->LocateProtocol(&uefi::kGraphicsOutputProtocolGuid, nullptr, &found)))
    gSurfaceProtocols.graphics = static_cast<uefi::GraphicsOutputProtocol*>(found);
}

}  // namespace os_chooser
