/*
 * Explains in words why the decoder refused a picture, by walking the file's segments from the
 * start-of-image marker up to the first scan. It returns at the first marker whose kind, precision
 * or component count the driver does not take. Otherwise it checks what it collected in a fixed
 * order: JFIF header, baseline frame, scan, then the counts of quantisation and Huffman segments.
 * When all of these pass, it returns a general sentence.
 */
#include "jpeg_refusal.h"

#include <cstdio>

namespace drivers_tool {
namespace {

// Formats a marker as in "0xC2"; eight bytes hold those four characters and the terminator.
std::string Hex(uint8_t marker) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", marker);
  return text;
}

}  // namespace

std::string JpegRefusal(const std::vector<uint8_t>& f) {
  if (f.size() < 4 || f[0] != 0xFF || f[1] != 0xD8)
    return "not a JPEG file (it does not start with the start-of-image marker FF D8)";
  bool jfif = false, frame = false, scan = false;
  int quantSegments = 0, huffmanSegments = 0;
  size_t i = 2;
  // The walk stops at the first scan, so the entropy-coded data after it is never read; a marker
  // cut off before its length bytes also ends the walk and leaves the verdict to the checks below.
  while (i + 1 < f.size() && !scan) {
    if (f[i] != 0xFF) return "the marker at byte " + std::to_string(i) + " is damaged";
    const uint8_t marker = f[i + 1];
    if (marker == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    if (marker == 0xD9) break;
    // Restart markers and TEM stand alone with no length field, so only the two marker bytes are
    // skipped.
    if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      i += 2;
      continue;
    }
    if (i + 4 > f.size()) break;
    // The big-endian length counts its own two bytes but not the marker: a segment at byte 20 with
    // length 67 puts the next marker at 20 + 2 + 67 = 89.
    const size_t length = static_cast<size_t>(f[i + 2]) << 8 | f[i + 3];
    if (length < 2 || i + 2 + length > f.size())
      return "the segment of marker " + Hex(marker) + " at byte " + std::to_string(i) +
             " runs past the end of the file";
    switch (marker) {
      case 0xC2:
      case 0xC6:
      case 0xCA:
      case 0xCE:
        return "progressive JPEG (marker " + Hex(marker) +
               "): the driver decodes baseline pictures only";
      case 0xC1:
      case 0xC3:
      case 0xC5:
      case 0xC7:
      case 0xC9:
      case 0xCB:
      case 0xCD:
      case 0xCF:
        return "extended, lossless or arithmetic-coded JPEG (marker " + Hex(marker) +
               "): the driver decodes baseline pictures only";
      case 0xDD:
        return "the picture has a restart interval (marker 0xDD): the driver decodes pictures "
               "without one";
      case 0xC0:
        frame = true;
        // A length of 8 or more keeps both the precision at i + 4 and the component count at i + 9
        // inside the segment, which the earlier bound check already placed inside the file.
        if (length >= 8 && f[i + 4] != 8)
          return std::to_string(f[i + 4]) + "-bit samples: the driver decodes 8-bit ones";
        if (length >= 8 && f[i + 9] != 3)
          return std::to_string(f[i + 9]) +
                 " components: the driver decodes three (YCbCr; no greyscale or CMYK)";
        break;
      case 0xC4:
        ++huffmanSegments;
        break;
      case 0xDB:
        ++quantSegments;
        break;
      case 0xDA:
        scan = true;
        break;
      case 0xE0:
        if (length >= 7 && f[i + 4] == 'J' && f[i + 5] == 'F' && f[i + 6] == 'I' &&
            f[i + 7] == 'F' && f[i + 8] == 0)
          jfif = true;
        break;
      default:
        break;
    }
    i += 2 + length;
  }
  if (!jfif) return "no JFIF header (APP0 \"JFIF\"): the driver decodes JFIF files only";
  if (!frame) return "no baseline frame header (marker 0xC0)";
  if (!scan) return "no scan (marker 0xDA)";
  if (quantSegments != 1 && quantSegments != 2)
    return std::to_string(quantSegments) +
           " quantisation table segments: the driver takes the two tables in one or two";
  if (huffmanSegments != 1 && huffmanSegments != 4)
    return std::to_string(huffmanSegments) +
           " Huffman table segments: the driver takes the four tables in one or four";
  return "a table or the frame header is damaged, or the sampling is not one the driver knows";
}

}  // namespace drivers_tool
