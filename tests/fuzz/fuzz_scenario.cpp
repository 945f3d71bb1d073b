// libFuzzer target: the scenario file of the simulated coprocessor. Any text
// must load or be refused with a std::runtime_error naming the file (and the
// field); a scenario that loads must build a coprocessor on a board. Any
// other exception, a crash or a sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "kelvar/mailbox/corvex_device.h"
#include "sim/board/board.h"
#include "sim/xcelon/scenario.h"
#include "sim/xcelon/xcelon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  sim::xcelon::Scenario scenario;
  try {
    scenario = sim::xcelon::ParseScenario(text, "fuzz.json");
  } catch (const std::runtime_error& e) {
    if (std::string(e.what()).rfind("fuzz.json", 0) != 0) __builtin_trap();  // unnamed file
    return 0;
  }
  sim::Board board;
  auto xc = sim::xcelon::Xcelon::Install(board, kelvar::kDefaultCorvexDevice, scenario);
  xc->FirmwareStatus();
  board.clock.Advance(50 * sim::kMilli);  // the start-up timers the scenario sets
  return 0;
}
