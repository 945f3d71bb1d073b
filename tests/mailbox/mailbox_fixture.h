// A board with the simulated coprocessor at the default Corvex address and
// the firmware's mailbox state as the image starts it.
#pragma once

#include <memory>

#include "kelvar/mailbox/corvex_device.h"
#include "kelvar/mailbox/corvex_transport.h"
#include "kelvar/mailbox/kernel_messages.h"
#include "sim/xcelon/xcelon.h"
#include "tests/support/board_fixture.h"

namespace testing_support {

class MailboxTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    kelvar::ResetMailboxState();
    kelvar::gCorvexDevice = kelvar::kDefaultCorvexDevice;
    kelvar::gNoMoreAttempts = false;
    scenario = sim::xcelon::DefaultScenario();
  }
  // Installs the coprocessor of `scenario`; with `init`, runs MailboxInit.
  void Start(bool init = true) {
    xc = sim::xcelon::Xcelon::Install(board, kelvar::kDefaultCorvexDevice, scenario);
    if (init) ASSERT_TRUE(kelvar::MailboxInit());
  }
  double Seconds() const { return static_cast<double>(board.clock.Now()) / sim::kSecond; }
  // Messages the coprocessor received (host to XC), in order.
  std::vector<sim::xcelon::Bytes> Received() const {
    std::vector<sim::xcelon::Bytes> out;
    for (const auto& m : xc->Messages())
      if (m.direction == sim::xcelon::Direction::kToXc) out.push_back(m.bytes);
    return out;
  }
  std::vector<uint32_t> HeadersTo(sim::xcelon::Direction d) const {
    std::vector<uint32_t> out;
    for (const auto& f : xc->Fragments())
      if (f.direction == d) out.push_back(f.header);
    return out;
  }

  sim::xcelon::Scenario scenario;
  std::shared_ptr<sim::xcelon::Xcelon> xc;
};

}  // namespace testing_support
