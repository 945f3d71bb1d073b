// libFuzzer target: kelvar-sim's board file. Any text must load or be
// refused with a std::runtime_error naming the file; a board that loads is
// put on a simulated board (processor, chipset, inventory tables in flat
// memory). Paths in the file are taken from the default board's data folder,
// so the seeds name real tables.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "sim/board/board.h"
#include "sim/board/board_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  sim::BoardDescription description;
  try {
    description = sim::ParseBoardFile(text, "fuzz.board", KELVAR_BOARD_DATA_DIR);
  } catch (const std::runtime_error& e) {
    if (std::string(e.what()).rfind("fuzz.board", 0) != 0) __builtin_trap();  // unnamed file
    return 0;
  }
  sim::Board board;
  sim::PlaceBoard(board, description);
  return 0;
}
