// A plain, slow decoder of the same arithmetic as the driver's JPEG decoder,
// written the straightforward way (segment walk, code-list search bit by bit,
// recursive inverse DCT, one pixel at a time), to check the fast one against.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace reference {

struct Image {
  uint32_t width = 0, height = 0;
  uint32_t paddedWidth = 0, paddedHeight = 0;
  std::vector<uint32_t> pixels;  // paddedWidth x paddedHeight, 0x00RRGGBB
};

// Baseline, three components, 4:4:4 or 4:2:0; nullopt when not decodable.
std::optional<Image> Decode(const std::vector<uint8_t>& file);

// One 8-point pass of the inverse DCT as the driver defines it (DC scaled by
// 1/sqrt(2), recursive even/odd split, result halved).
std::vector<int32_t> InversePass(std::vector<int32_t> v);

}  // namespace reference
