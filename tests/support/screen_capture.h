// Golden screens: a text page written as two blocks a reviewer can read in a
// diff, 25 rows of characters and 25 rows of attributes (one letter per cell,
// with a legend of the attributes in hexadecimal), and read back again.
//
// Characters are code page 437 glyphs written as UTF-8 (printable ASCII as
// itself, box drawing as box drawing, U+2400 for a zero byte); each row is
// enclosed in '|' so trailing blanks stay visible.
//
// CompareWithGolden rewrites the file instead of comparing when the
// environment variable KELVAR_UPDATE_GOLDEN is 1.
#pragma once

#include <string>

#include "sim/board/video.h"

namespace testing_support {

// The golden form of `page`; `name` goes into the first line.
std::string FormatScreen(const sim::TextPage& page, const std::string& name);
// A page from its golden form (characters and attributes; the cursor at 0, 0).
// Throws std::runtime_error when the text is not a golden screen.
sim::TextPage ParseScreen(const std::string& golden);

// Compares `page` with the golden file at `path` (absolute, or relative to the
// source tree). Returns an empty text on a match, else what differs. With
// KELVAR_UPDATE_GOLDEN=1 the file is written from `page` and "" returned.
std::string CompareWithGolden(const sim::TextPage& page, const std::string& path);

// True when goldens are being rewritten.
bool UpdatingGoldens();

}  // namespace testing_support
