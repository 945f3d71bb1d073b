#include "drivers/os_chooser/jpeg_decoder.h"

#include "drivers/common/memory.h"
#include "drivers/os_chooser/jpeg_decoder_internal.h"
#include "drivers/os_chooser/jpeg_kernels.h"

// This file is built without vector registers everywhere it ships. Host
// builds (where the compiler targets SSE2 anyway) also carry the AVX2
// kernels.
#if defined(__x86_64__) && defined(__SSE2__)
#define KELVAR_JPEG_AVX2 1
#endif

namespace os_chooser {

const uint8_t kZigZagToNatural[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

namespace {

// ---------------------------------------------------------------------------
// Header pass

uint16_t Be16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// Builds the decoding structures of one table from its 16 counts and symbols.
// Codes are assigned in the canonical order: counted up within a length and
// doubled when the length grows. A table with more codes than a length can
// hold leaves the excess (and every longer code) unmatchable, as a search of
// the code list would.
void BuildHuffman(HuffmanTable* t, const uint8_t* counts, const uint8_t* symbols, bool dc) {
  drivers::FillMem(t, 0, sizeof(*t));
  int32_t code = 0;
  int32_t index = 0;
  for (int len = 1; len <= 16; ++len) {
    int32_t n = counts[len - 1];
    t->firstCode[len] = code;
    t->count[len] = n;
    t->offset[len] = index;
    for (int32_t i = 0; i < n; ++i)
      t->symbols[index + i] = symbols[index + i];
    if (len <= kHuffLookupBits) {
      int32_t limit = 1 << len;
      int shift = kHuffLookupBits - len;
      for (int32_t i = 0; i < n && code + i < limit; ++i) {
        int32_t base = (code + i) << shift;
        uint8_t sym = symbols[index + i];
        for (int32_t j = 0; j < (1 << shift); ++j) {
          t->lookupLength[base + j] = static_cast<uint8_t>(len);
          t->lookupSymbol[base + j] = sym;
        }
        // Code and value in one lookup where both fit. Symbols a block
        // decoder refuses (a DC category beyond 11) stay on the slow path.
        int run = dc ? 0 : sym >> 4, size = dc ? sym : sym & 15;
        if (size > 11 || len + size > kHuffLookupBits) continue;
        int32_t head = run << 8 | (!dc && sym == 0 ? kFastEnd : 0) | (len + size);
        int rest = shift - size;  // bits after the value
        for (int32_t bits = 0; bits < (1 << size); ++bits) {
          int32_t v = bits;
          if (size > 0 && v < (1 << (size - 1))) v = v - (1 << size) + 1;
          int32_t entry = static_cast<int32_t>(static_cast<uint32_t>(v) << 16) | head;
          int32_t* at = t->lookupFast + base + (bits << rest);
          for (int32_t j = 0; j < (1 << rest); ++j)
            at[j] = entry;
        }
      }
    }
    index += n;
    code = (code + n) << 1;
  }
}

struct Segment {
  size_t start;  // offset of the table data (after marker and length)
  size_t end;    // one past the last byte of the segment
};

}  // namespace

uefi::Status JpegReadHeader(JpegDecoder* dec, const uint8_t* data, size_t size) {
  // Everything but the Huffman tables, which are built or cleared below.
  drivers::FillMem(dec, 0, offsetof(JpegDecoder, huff));
  dec->kernels = kJpegKernelsPortable;
  bool built[4] = {false, false, false, false};
  Segment quantSeg[2], huffSeg[4];
  int quantSegs = 0, huffSegs = 0;
  bool frameSeen = false, jfifSeen = false, scanSeen = false;
  size_t frame = 0;

  // Every 0xFF byte and the byte after it, across the whole file.
  for (size_t i = 0; i + 1 < size; ++i) {
    // Eight bytes at a time past stretches without 0xFF.
    while (i + 10 <= size) {
      uint64_t w = 0;
      for (int k = 0; k < 8; ++k)
        w = w << 8 | data[i + k];
      uint64_t inv = ~w;
      if (((inv - 0x0101010101010101ull) & ~inv & 0x8080808080808080ull) != 0) break;
      i += 8;
    }
    if (data[i] != 0xFF) continue;
    uint8_t marker = data[i + 1];
    if (marker == 0xD9) break;
    if (marker == 0xDD) return uefi::kUnsupported;
    if (marker != 0xC0 && marker != 0xC4 && marker != 0xDB && marker != 0xDA && marker != 0xE0)
      continue;
    // A segment with a length: the length must fit and stay inside the file.
    if (i + 4 > size) return uefi::kUnsupported;
    size_t length = Be16(data + i + 2);
    if (length < 2 || i + 2 + length > size) return uefi::kUnsupported;
    size_t end = i + 2 + length;
    switch (marker) {
      case 0xC0:
        frameSeen = true;
        frame = i;
        // 8-bit samples and three components are all the scan decoder
        // knows: 12-bit precision or another count would be decoded wrongly.
        if (length < 17 || data[i + 4] != 8 || data[i + 9] != 3) return uefi::kUnsupported;
        break;
      case 0xC4:
        if (huffSegs < 4) huffSeg[huffSegs] = {i + 4, end};
        ++huffSegs;
        break;
      case 0xDB:
        if (quantSegs < 2) quantSeg[quantSegs] = {i + 4, end};
        ++quantSegs;
        break;
      case 0xDA:
        if (!scanSeen) {
          scanSeen = true;
          dec->scanStart = i + 14;
          if (dec->scanStart > size) return uefi::kUnsupported;
        }
        break;
      case 0xE0:
        if (length >= 7 && data[i + 4] == 'J' && data[i + 5] == 'F' && data[i + 6] == 'I' &&
            data[i + 7] == 'F' && data[i + 8] == 0)
          jfifSeen = true;
        break;
    }
  }
  if (!frameSeen || !jfifSeen || !scanSeen) return uefi::kUnsupported;

  // The tables: one segment may carry all of its kind.
  size_t quantTable[2];
  size_t quantEnd[2];
  if (quantSegs == 1) {
    quantTable[0] = quantSeg[0].start;
    quantTable[1] = quantSeg[0].start + 65;
    quantEnd[0] = quantEnd[1] = quantSeg[0].end;
  } else if (quantSegs == 2) {
    for (int k = 0; k < 2; ++k) {
      quantTable[k] = quantSeg[k].start;
      quantEnd[k] = quantSeg[k].end;
    }
  } else {
    return uefi::kUnsupported;
  }
  size_t huffTable[4];
  size_t huffEnd[4];
  if (huffSegs == 1) {
    size_t p = huffSeg[0].start;
    for (int k = 0; k < 4; ++k) {
      if (p + 17 > huffSeg[0].end) return uefi::kUnsupported;
      huffTable[k] = p;
      huffEnd[k] = huffSeg[0].end;
      size_t sum = 0;
      for (int j = 0; j < 16; ++j)
        sum += data[p + 1 + j];
      p += 17 + sum;
    }
  } else if (huffSegs == 4) {
    for (int k = 0; k < 4; ++k) {
      huffTable[k] = huffSeg[k].start;
      huffEnd[k] = huffSeg[k].end;
    }
  } else {
    return uefi::kUnsupported;
  }

  for (int k = 0; k < 2; ++k) {
    size_t p = quantTable[k];
    if (p + 65 > quantEnd[k]) return uefi::kUnsupported;
    uint8_t id = data[p];
    if (id <= 1) drivers::CopyMem(dec->quant[id], data + p + 1, 64);
  }
  for (int k = 0; k < 4; ++k) {
    size_t p = huffTable[k];
    if (p + 17 > huffEnd[k]) return uefi::kUnsupported;
    size_t sum = 0;
    for (int j = 0; j < 16; ++j)
      sum += data[p + 1 + j];
    if (sum > 256 || p + 17 + sum > huffEnd[k]) return uefi::kUnsupported;
    int slot;
    switch (data[p]) {
      case 0x00:
        slot = 0;
        break;
      case 0x01:
        slot = 1;
        break;
      case 0x10:
        slot = 2;
        break;
      case 0x11:
        slot = 3;
        break;
      default:
        slot = -1;
        break;
    }
    if (slot >= 0) {
      BuildHuffman(&dec->huff[slot], data + p + 1, data + p + 17, slot < 2);
      built[slot] = true;
    }
  }
  // A table the file does not give has no codes.
  for (int k = 0; k < 4; ++k) {
    if (!built[k]) drivers::FillMem(&dec->huff[k], 0, sizeof(dec->huff[k]));
  }

  dec->height = Be16(data + frame + 5);
  dec->width = Be16(data + frame + 7);
  if (dec->width == 0 || dec->height == 0) return uefi::kUnsupported;
  uint8_t s1 = data[frame + 11], s2 = data[frame + 14], s3 = data[frame + 17];
  if (s2 != 0x11 || s3 != 0x11) {
    dec->layout = kLayoutOther;
  } else if (s1 == 0x11) {
    dec->layout = kLayout444;
  } else if (s1 == 0x22) {
    dec->layout = kLayout420;
  } else {
    dec->layout = kLayoutOther;
  }
  return uefi::kSuccess;
}

namespace {

// The portable decoder: plain C++ for the firmware where vector registers
// are not usable, and the reference the vector kernels must match.
uefi::Status DecodeScanPortable(const JpegDecoder* dec, BitReader r, uint32_t* out,
                                uint64_t rowLength, uint64_t rows) {
  int32_t block[64] = {};
  int32_t predictor[3] = {0, 0, 0};
  int unit = dec->layout == kLayout420 ? 16 : 8;
  uint64_t across = (dec->width + unit - 1) / unit;
  uint64_t down = (dec->height + unit - 1) / unit;
  for (uint64_t uy = 0; uy < down; ++uy) {
    for (uint64_t ux = 0; ux < across; ++ux) {
      if (!DecodeUnitPortable(r, dec, predictor, block, out, rowLength, rows, ux * unit, uy * unit))
        return kJpegCorrupt;
    }
  }
  return uefi::kSuccess;
}

}  // namespace

#if KELVAR_JPEG_AVX2
JpegKernels JpegHostKernels() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") ? kJpegKernelsAvx2
                                                                          : kJpegKernelsSse2;
}
#endif

uefi::Status JpegDecodeScan(JpegDecoder* dec, const uint8_t* data, size_t size,
                            uefi::BltPixel* pixels, uint64_t rowLength, uint64_t rows) {
  if (dec->layout == kLayoutOther) return uefi::kSuccess;
  if (dec->scanStart > size) return kJpegCorrupt;
  const uint8_t* start = data + dec->scanStart;
  const uint8_t* end = data + size;
  auto* out = reinterpret_cast<uint32_t*>(pixels);
  switch (dec->kernels) {
    case kJpegKernelsAvx2:
#if KELVAR_JPEG_AVX2
      if (JpegHostKernels() == kJpegKernelsAvx2)
        return JpegScanAvx2(dec, start, end, out, rowLength, rows);
#endif
      [[fallthrough]];
    case kJpegKernelsSse2:
      return JpegScanSse2(dec, start, end, out, rowLength, rows);
    default:
      return DecodeScanPortable(dec, BitReader{start, end, 0, 0, 0}, out, rowLength, rows);
  }
}

}  // namespace os_chooser
