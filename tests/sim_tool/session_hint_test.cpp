// The line an interactive run starts with: the board, the coprocessor
// scenario, how to enter the setup and the password that scenario's
// coprocessor holds.
#include "tools/kelvar-sim/session_hint.h"

#include <gtest/gtest.h>

namespace tool {
namespace {

TEST(SessionHint, NamesTheBoardTheScenarioAndItsPassword) {
  struct Case {
    std::string scenario, board;
    bool mailbox;
    std::vector<std::string> says;
  };
  const std::string root = KELVAR_SOURCE_DIR;
  for (const Case& c : {
           Case{"", "", true, {"the default board", "\"healthy\"", "Ctrl-P", "password P@ssw0rd"}},
           Case{root + "/scenarios/factory-password.json",
                "",
                true,
                {"\"factory-password\"", "password velmo"}},
           Case{"", "", false, {"without a coprocessor", "Ctrl-C"}},
       }) {
    SimOptions o;
    o.scenarioPath = c.scenario;
    o.boardPath = c.board;
    o.mailbox = c.mailbox;
    const std::string hint = SessionHint(o);
    EXPECT_EQ(hint.find('\n'), std::string::npos) << hint;
    for (const std::string& s : c.says)
      EXPECT_NE(hint.find(s), std::string::npos) << "lacks " << s << ": " << hint;
    if (!c.mailbox) EXPECT_EQ(hint.find("password"), std::string::npos) << hint;
  }
}

}  // namespace
}  // namespace tool
