// libFuzzer target: kelvar-sim's key scripts. Any text must parse or be
// refused with a ScriptError; a script that parses is run against a board
// whose screen never changes, until it ends or waits in vain.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/board/board.h"
#include "sim/board/errors.h"
#include "tools/kelvar-sim/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  sim::Board board;  // outlives the script, which unhooks itself from it
  tool::KeyScript script;
  try {
    script = tool::KeyScript::Parse(text, "fuzz.keys");
  } catch (const tool::ScriptError&) {
    return 0;
  }
  // A script may wait up to a day of virtual time, which a run steps through
  // millisecond by millisecond; the run here is kept to scripts of a minute.
  uint64_t waits = 0;
  for (const auto& step : script.Steps())
    if (step.kind == tool::KeyScript::Step::kWait) waits += step.ms;
  if (waits > 60'000) return 0;
  script.SetExpectTimeout(5 * sim::kSecond);
  script.Attach(board);
  try {
    for (int i = 0; i < 64 && !script.Finished(); ++i) {
      script.WaitForKey(board.keyboard);
      board.keyboard.Clear();  // the firmware took the keys
    }
    script.CheckFinished();
  } catch (const sim::RunError&) {
  }
  return 0;
}
