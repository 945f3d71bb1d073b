// Entry points of the vector kernel sets of the scan decoder, called by
// JpegDecodeScan once the caller has chosen them (jpeg_decoder.h). Each lives
// in a file of its own, compiled with the vector registers it uses; nothing
// else is.
#pragma once

#include <stdint.h>

#include "drivers/os_chooser/jpeg_decoder.h"

namespace os_chooser {

// Coded data from `start` to `end` into `out` (rowLength x rows pixels).
uefi::Status JpegScanSse2(const JpegDecoder* dec, const uint8_t* start, const uint8_t* end,
                          uint32_t* out, uint64_t rowLength, uint64_t rows);
// Host builds only.
uefi::Status JpegScanAvx2(const JpegDecoder* dec, const uint8_t* start, const uint8_t* end,
                          uint32_t* out, uint64_t rowLength, uint64_t rows);

}  // namespace os_chooser
