// Baseline JPEG decoder for the chooser's pictures: 8-bit, three components,
// 4:4:4 or 4:2:0, no restart intervals, JFIF. The arithmetic (fixed-point
// inverse DCT, colour conversion) is this platform's own, so decoded pixels
// are exact and repeatable; Huffman codes are decoded through lookup tables.
//
// Two steps: JpegReadHeader scans the file and builds the tables, the caller
// then allocates a pixel buffer of JpegPaddedWidth x JpegPaddedHeight and
// JpegDecodeScan fills it. The decoder reads only inside `data[0, size)` and
// writes only inside the buffer it is given.
//
// Kernels: the portable ones are plain integer C++ and run anywhere. The
// SSE2 ones use vector registers and may run only where the caller has
// checked that the processor and the firmware allow it (Sse2Usable in
// drivers/common/vector_state.h); they compute exactly the same pixels.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "drivers/uefi/graphics_output.h"
#include "drivers/uefi/types.h"

namespace os_chooser {

enum JpegLayout : uint8_t {
  kLayoutOther = 0,  // sampling we do not draw: the picture stays black
  kLayout444 = 1,    // units of one 8x8 block per component
  kLayout420 = 2,    // units of 16x16 pixels: four luminance blocks, one of each chrominance
};

// A Huffman table: a lookup of the next kHuffLookupBits bits for the short
// codes and the canonical (first code, count) ranges of every length for the
// long ones.
constexpr int kHuffLookupBits = 10;
// lookupFast entries: bits used (code and value) in bits 0-4, kFastEnd for
// the end-of-block code, the run of zeros before the value in bits 8-11, the
// value (signed) in bits 16-31; 0 when the code and its value do not both fit
// in the lookup bits.
constexpr int32_t kFastEnd = 1 << 5;
struct HuffmanTable {
  uint8_t lookupLength[1 << kHuffLookupBits];  // 0: no code of <= kHuffLookupBits starts so
  uint8_t lookupSymbol[1 << kHuffLookupBits];
  int32_t lookupFast[1 << kHuffLookupBits];  // DC tables: run 0, value the difference
  int32_t firstCode[17];                     // first code of each length
  int32_t count[17];                         // codes of each length
  int32_t offset[17];                        // index in `symbols` of the first code of each length
  uint8_t symbols[256];
};

enum JpegKernels : uint8_t {
  kJpegKernelsPortable = 0,  // no vector registers: always safe
  kJpegKernelsSse2 = 1,      // 128-bit integer vectors
  kJpegKernelsAvx2 = 2,      // host builds only, where the host processor has AVX2 and BMI2
};

struct JpegDecoder {
  uint32_t width;
  uint32_t height;
  JpegLayout layout;
  size_t scanStart;      // offset of the first byte of coded data
  uint8_t quant[2][64];  // 0 luminance, 1 chrominance; zig-zag order
  HuffmanTable huff[4];  // luminance DC, chrominance DC, luminance AC, chrominance AC
  // Which kernels JpegDecodeScan uses. JpegReadHeader sets the portable ones;
  // the caller may then ask for vector ones it has found usable. Kernels a
  // build does not carry fall back to the next simpler ones.
  JpegKernels kernels;
};

// The largest picture the driver decodes: one that fills a 7680 x 4320
// (8K UHD) screen, the largest that graphics modes offer. Above it the two
// pixel buffers (padded and final, 127 MiB each at the limit) are not asked
// of the pool at all; a header may claim up to 65535 x 65535 (16 GiB each).
constexpr uint64_t kJpegMostPixels = 7680ull * 4320ull;

// Decoding errors that are not a refusal of the header: coded data that is
// corrupt (a code that matches nothing within 16 bits, a value category beyond
// 8-bit baseline, a run past the end of a block) or runs past the end.
constexpr uefi::Status kJpegCorrupt = uefi::Error(10);  // EFI_VOLUME_CORRUPTED

// The header pass. EFI_UNSUPPORTED when the file is refused (no baseline
// frame, no JFIF mark, wrong number of tables, a restart interval, a segment
// reaching past the end of the file, a frame that is not 8-bit with exactly
// three components, a zero width or height).
uefi::Status JpegReadHeader(JpegDecoder* dec, const uint8_t* data, size_t size);

// Pixel buffer size: width and height rounded up to multiples of 16.
inline uint64_t JpegPaddedWidth(const JpegDecoder& dec) {
  return (dec.width + 15ull) & ~15ull;
}
inline uint64_t JpegPaddedHeight(const JpegDecoder& dec) {
  return (dec.height + 15ull) & ~15ull;
}

// True when the padded picture stays within kJpegMostPixels.
inline bool JpegFitsTheDriver(const JpegDecoder& dec) {
  return JpegPaddedWidth(dec) * JpegPaddedHeight(dec) <= kJpegMostPixels;
}

// Decodes the coded data into `pixels` (rowLength x rows pixels, already zero:
// pixels outside the decoded units and the reserved bytes are left alone).
// A layout other than 4:4:4 or 4:2:0 writes nothing and succeeds.
uefi::Status JpegDecodeScan(JpegDecoder* dec, const uint8_t* data, size_t size,
                            uefi::BltPixel* pixels, uint64_t rowLength, uint64_t rows);

#if defined(__SSE2__)
// Host builds: the fastest kernels this processor runs (AVX2 where it has
// it). The driver never asks for these: it checks the firmware's state.
JpegKernels JpegHostKernels();
#endif

// Zig-zag position -> natural (row-major) position in an 8x8 block.
extern const uint8_t kZigZagToNatural[64];

}  // namespace os_chooser
