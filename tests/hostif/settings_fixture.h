// The host-interface fixture with the settings records, counts and flags as
// the image stores them, and what the tests of the services look at: the
// commands the application received, by code, and the XC reset flag.
#pragma once

#include <algorithm>
#include <vector>

#include "kelvar/hostif/settings_common.h"
#include "kelvar/state/boot_state.h"
#include "sim/xcelon/app_trace.h"
#include "tests/hostif/hostif_fixture.h"

namespace testing_support {

class SettingsTest : public HostIfTest {
 protected:
  void SetUp() override {
    HostIfTest::SetUp();
    kelvar::ResetSettingsState();
    kelvar::gBoot = kelvar::BootFlowState{};
  }

  // Command codes received since the last call, in order.
  std::vector<uint32_t> Commands() {
    std::vector<uint32_t> out;
    const auto& r = Requests();
    for (; seen_ < r.size(); ++seen_)
      out.push_back(r[seen_][4] | r[seen_][5] << 8 | r[seen_][6] << 16 |
                    uint32_t(r[seen_][7]) << 24);
    return out;
  }
  void ForgetCommands() { Commands(); }
  // The commands received since the last call without the two of every link
  // open (interface version and maximum transfer length).
  std::vector<uint32_t> SettingCommands() {
    std::vector<uint32_t> out = Commands();
    std::erase_if(out, [](uint32_t c) { return c == 0x04000000 || c == 0x04000001; });
    return out;
  }
  static size_t Count(const std::vector<uint32_t>& commands, uint32_t code) {
    return static_cast<size_t>(std::count(commands.begin(), commands.end(), code));
  }
  // Connections made to and dropped from a client.
  size_t Connects() const { return BusMessagesSent(0x06); }
  size_t Disconnects() const { return BusMessagesSent(0x07); }

  bool ResetFlag() const { return kelvar::gBoot.xcResetRequested; }
  sim::xcelon::AppState& App() { return app.State(); }

 private:
  size_t seen_ = 0;
};

}  // namespace testing_support
