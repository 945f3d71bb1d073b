// A board with the simulated coprocessor at the default Corvex address, the
// simulated manageability application behind its host-interface client, and
// the firmware's mailbox and link state as the image starts it. Status codes
// go to port 0x80 so that every checkpoint can be read back.
#pragma once

#include <memory>
#include <vector>

#include "kelvar/hostif/host_if_frame.h"
#include "kelvar/hostif/host_if_link.h"
#include "kelvar/mailbox/corvex_device.h"
#include "kelvar/mailbox/corvex_transport.h"
#include "kelvar/mailbox/message_buffer.h"
#include "kelvar/platform/checkpoint.h"
#include "sim/xcelon/app_management.h"
#include "sim/xcelon/xcelon.h"
#include "tests/support/board_fixture.h"

namespace testing_support {

class HostIfTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    kelvar::ResetMailboxState();
    kelvar::ResetHostIfState();
    kelvar::gCorvexDevice = kelvar::kDefaultCorvexDevice;
    kelvar::EnableStatusCodes(0);
    scenario = sim::xcelon::DefaultScenario();
  }
  // Installs the coprocessor and the application, and initialises the mailbox.
  void Start() {
    xc = sim::xcelon::Xcelon::Install(board, kelvar::kDefaultCorvexDevice, scenario);
    xc->SetClientHandler(app.Handler(board.clock));
    ASSERT_TRUE(kelvar::MailboxInit());
  }
  void Open() {
    Start();
    ASSERT_TRUE(kelvar::OpenHostIfLink());
  }

  // Checkpoint codes emitted since the last call, without the transport's
  // own (0xA0xx, one per fragment and message).
  std::vector<uint16_t> Codes() {
    std::vector<uint16_t> out;
    const auto& log = board.postCodes->Log();
    for (; seen_ < log.size(); ++seen_)
      if (log[seen_].port == 0x80 && log[seen_].word && (log[seen_].value & 0xF000) != 0xA000)
        out.push_back(log[seen_].value);
    return out;
  }
  void ForgetCodes() { Codes(); }

  // Host-interface requests the application received.
  const std::vector<sim::xcelon::Bytes>& Requests() const { return app.Requests(); }
  // Messages the host sent of a kind: bus messages (address 0) with command `busCommand`.
  size_t BusMessagesSent(uint8_t busCommand) const {
    size_t n = 0;
    for (const auto& m : xc->Messages())
      if (m.direction == sim::xcelon::Direction::kToXc && m.xcAddress == 0 && !m.bytes.empty() &&
          m.bytes[0] == busCommand)
        ++n;
    return n;
  }
  // An override of one command's reply.
  sim::xcelon::StatusOverride& Override(uint32_t command) { return app.State().overrides[command]; }

  sim::xcelon::Scenario scenario;
  sim::xcelon::ManagementApp app;
  std::shared_ptr<sim::xcelon::Xcelon> xc;

 private:
  size_t seen_ = 0;
};

}  // namespace testing_support
