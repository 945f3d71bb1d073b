/*
 * Builds the one-line hint for an interactive run from the options alone. It gives the board's
 * name from its file, or, with a coprocessor, also the scenario's name and password.
 */
#include "tools/kelvar-sim/session_hint.h"

#include "sim/board/board_file.h"
#include "sim/xcelon/scenario.h"

namespace tool {

std::string SessionHint(const SimOptions& o) {
  // The files were checked before the run; they are read again here.
  const std::string board = o.boardPath.empty()
                                ? "the default board"
                                : "board \"" + sim::LoadBoardFile(o.boardPath).name + "\"";
  std::string hint = "kelvar-sim: " + board;
  if (!o.mailbox)
    return hint + " without a coprocessor; Ctrl-T keys, Ctrl-S screenshot, Ctrl-C end";
  // An empty path gives a default-constructed Scenario here, not DefaultScenario() as
  // StartingScenario uses, so the name and password shown are that type's defaults.
  const sim::xcelon::Scenario scenario =
      o.scenarioPath.empty() ? sim::xcelon::Scenario{} : sim::xcelon::LoadScenario(o.scenarioPath);
  return hint + ", coprocessor \"" + scenario.name +
         "\"; setup: Ctrl-P at \"Press <CTRL-P>\" (about 3 s), password " + scenario.password +
         "; Ctrl-T keys, Ctrl-S screenshot, Ctrl-C end";
}

}  // namespace tool
