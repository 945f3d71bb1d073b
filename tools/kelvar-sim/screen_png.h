// Draws a text page as a VGA text-mode screen would show it: 720 x 400 pixels
// (80 x 25 cells of 9 x 16), the 16-colour text palette, the code page 437
// glyphs of the VGA font.
#pragma once

#include <string>

#include "sim/board/video.h"

namespace tool {

// Writes `page` as a PNG file; throws std::runtime_error naming what failed.
void WriteScreenPng(const sim::TextPage& page, const std::string& path);
// The same picture as the bytes of a PNG file.
std::string ScreenPng(const sim::TextPage& page);

}  // namespace tool
