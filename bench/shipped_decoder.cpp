// The benchmark's way into the picture loader and decoder built as the driver
// image has them: this file and the driver's own files are compiled with the
// image's code generation (efi.cmake: -mno-sse everywhere but the SSE2
// kernels, the same optimisation), only for the host's calling convention,
// into a shared object whose one door is the C functions below.
#include <stdint.h>

#include "drivers/os_chooser/surface.h"

namespace {
os_chooser::Surface gPicture;
}

#define SHIPPED_EXPORT extern "C" __attribute__((visibility("default")))

// Loads the picture `file` from the firmware volume of `bs` exactly as the
// chooser does (read, header pass, padded buffer, decode, own-size surface).
SHIPPED_EXPORT uint64_t ShippedLoadPicture(uefi::BootServices* bs, const uefi::Guid* file,
                                           uint64_t* width, uint64_t* height,
                                           const uint32_t** pixels) {
  os_chooser::PrepareSurface(&gPicture, bs);
  uefi::Status s = gPicture.ops->LoadPicture(&gPicture, file);
  *width = gPicture.width;
  *height = gPicture.height;
  *pixels = reinterpret_cast<const uint32_t*>(gPicture.pixels);
  return s;
}

SHIPPED_EXPORT void ShippedFreePicture() {
  if (gPicture.ops != nullptr) gPicture.ops->Free(&gPicture);
}
