// Loading a picture: the raw section of a firmware-volume file, decoded into a
// padded buffer, then copied into the surface at the picture's own size.
#include "drivers/common/debug_text.h"
#include "drivers/common/memory.h"
#include "drivers/common/vector_state.h"
#include "drivers/os_chooser/jpeg_decoder.h"
#include "drivers/os_chooser/surface.h"
#include "drivers/uefi/firmware_volume.h"
#include "drivers/uefi/guids.h"

namespace os_chooser {

namespace {

// Decoder tables live here rather than on the driver's stack.
JpegDecoder gDecoder;

// The raw section of `file` from the first volume that has it.
uefi::Status ReadPictureFile(uefi::BootServices* bs, const uefi::Guid* file, void** data,
                             uint64_t* size) {
  uefi::Handle* handles = nullptr;
  uint64_t count = 0;
  uefi::Status s = bs->LocateHandleBuffer(uefi::kByProtocol, &uefi::kFirmwareVolumeProtocolGuid,
                                          nullptr, &count, &handles);
  if (uefi::IsError(s) || count == 0) {
    if (handles != nullptr) bs->FreePool(handles);
    return uefi::kNotFound;
  }
  uefi::Status result = uefi::kNotFound;
  for (uint64_t i = 0; i < count; ++i) {
    void* found = nullptr;
    if (uefi::IsError(bs->HandleProtocol(handles[i], &uefi::kFirmwareVolumeProtocolGuid, &found)) ||
        found == nullptr)
      continue;
    auto* volume = static_cast<uefi::FirmwareVolumeProtocol*>(found);
    void* buffer = nullptr;
    uint64_t bufferSize = 0;
    uint32_t authentication = 0;
    s = volume->ReadSection(volume, file, uefi::kSectionRaw, 0, &buffer, &bufferSize,
                            &authentication);
    if (s == uefi::kSuccess) {
      *data = buffer;
      *size = bufferSize;
      result = uefi::kSuccess;
      break;
    }
    if (s == uefi::kBufferTooSmall) {
      result = s;
      break;
    }
  }
  bs->FreePool(handles);
  return result;
}

// The decoder's vector kernels where the processor and the firmware allow
// them, the portable ones otherwise; the choice goes to the debug console.
JpegKernels ChooseKernels(const JpegDecoder& dec) {
  JpegKernels kernels = drivers::Sse2Usable() ? kJpegKernelsSse2 : kJpegKernelsPortable;
  char line[96];
  size_t n = 0;
  auto put = [&](const char* text) {
    for (; *text != 0 && n + 1 < sizeof(line); ++text)
      line[n++] = *text;
  };
  char number[66];
  put("os_chooser: picture ");
  drivers::NumberToText(dec.width, 10, number);
  put(number);
  put("x");
  drivers::NumberToText(dec.height, 10, number);
  put(number);
  put(kernels == kJpegKernelsSse2 ? ", SSE2 decoder kernels\n" : ", portable decoder kernels\n");
  line[n] = 0;
  drivers::DebugText(line);
  return kernels;
}

}  // namespace

uefi::Status EFIAPI SurfaceLoadPicture(Surface* self, const uefi::Guid* file) {
  uefi::BootServices* bs = gSurfaceProtocols.bootServices;
  void* data = nullptr;
  uint64_t size = 0;
  uefi::Status s = ReadPictureFile(bs, file, &data, &size);
  if (uefi::IsError(s)) return s;

  const auto* bytes = static_cast<const uint8_t*>(data);
  s = JpegReadHeader(&gDecoder, bytes, size);
  // Larger than the largest screen: never asked of the pool.
  if (uefi::IsError(s) || !JpegFitsTheDriver(gDecoder)) {
    bs->FreePool(data);
    return uefi::kUnsupported;
  }
  gDecoder.kernels = ChooseKernels(gDecoder);
  // A picture whose sides are already multiples of 16 needs no padding: its
  // padded buffer would be the surface itself, so it is decoded in place
  // (the same pixels, half the memory, no copy). Its units then cover every
  // pixel, reserved byte included, so the zeroing is left out unless the
  // sampling is one the decoder leaves black; a failed decode frees the
  // surface, so unwritten pixels are never seen.
  if (JpegPaddedWidth(gDecoder) == gDecoder.width &&
      JpegPaddedHeight(gDecoder) == gDecoder.height) {
    s = AllocateSurface(self, gDecoder.width, gDecoder.height, gDecoder.layout == kLayoutOther);
    if (!uefi::IsError(s))
      s = JpegDecodeScan(&gDecoder, bytes, size, self->pixels, self->width, self->height);
    if (uefi::IsError(s)) self->ops->Free(self);
    bs->FreePool(data);
    return s;
  }
  Surface padded;
  PrepareSurface(&padded, bs);
  s = padded.ops->Create(&padded, JpegPaddedWidth(gDecoder), JpegPaddedHeight(gDecoder));
  if (uefi::IsError(s)) {
    bs->FreePool(data);
    return uefi::kOutOfResources;
  }
  s = JpegDecodeScan(&gDecoder, bytes, size, padded.pixels, padded.width, padded.height);
  if (!uefi::IsError(s)) {
    s = self->ops->Create(self, gDecoder.width, gDecoder.height);
    if (!uefi::IsError(s))
      s = self->ops->CopyFrom(self, &padded, 0, 0, 0, 0, gDecoder.width, gDecoder.height, 0);
  }
  padded.ops->Free(&padded);
  bs->FreePool(data);
  return s;
}

}  // namespace os_chooser
