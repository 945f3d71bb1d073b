// The default board's inventory sources, generated with the files of
// sim/board/default/ by tools/board-fixtures/make-default-board.
#pragma once

#include <cstdint>
#include <vector>

namespace sim {

extern const std::vector<uint8_t> kDefaultSmbiosEntryPoint;
extern const std::vector<uint8_t> kDefaultSmbiosTable;
extern const std::vector<uint8_t> kDefaultAsfTable;

}  // namespace sim
