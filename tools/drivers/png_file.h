// Writing 32-bit blue-green-red pixels as a PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace drivers_tool {

// `pixels` is width x height, each 0x??RRGGBB (the UEFI blue, green, red,
// reserved byte order); throws std::runtime_error when writing fails.
void WritePng(const std::string& path, uint32_t width, uint32_t height,
              const std::vector<uint32_t>& pixels);
// The same picture as the bytes of a PNG file.
std::string PngBytes(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels);

}  // namespace drivers_tool
