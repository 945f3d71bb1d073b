// Why the OS chooser's decoder refuses a picture, in words: the decoder
// itself only says "unsupported", so kelvar-jpeg walks the file's markers and
// names the first property the driver does not take.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace drivers_tool {

// "progressive JPEG (SOF2): the driver decodes baseline pictures only", ...;
// a general sentence when no single property explains the refusal.
std::string JpegRefusal(const std::vector<uint8_t>& file);

}  // namespace drivers_tool
