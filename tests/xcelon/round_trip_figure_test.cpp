// Prints the virtual and real time of 1000 kernel-message round trips (a
// figure, not a check: nothing here asserts on the wall clock).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "kelvar/mailbox/corvex_transport.h"
#include "kelvar/mailbox/firmware_rules.h"
#include "tests/mailbox/mailbox_fixture.h"

namespace {

// Runs 1000 calls on the mailbox fixture at a given reply delay and prints the virtual and real
// time spent.
class RoundTripFigure : public testing_support::MailboxTest {
 protected:
  void Measure(uint32_t replyDelayMs) {
    // Set before Start(), so the delay is in place for every call in the loop.
    scenario.replyDelayMs = replyDelayMs;
    Start();
    const sim::Nanos virtualStart = board.clock.Now();
    const auto realStart = std::chrono::steady_clock::now();
    int ok = 0;
    for (int i = 0; i < 1000; ++i) {
      uint32_t caps = 0;
      // A false return counts as an unanswered round trip.
      ok += kelvar::GetCapabilities(&caps) ? 1 : 0;
    }
    const double real =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();
    // The virtual clock counts in sim::Nanos, so dividing by sim::kSecond gives seconds.
    const double virt = static_cast<double>(board.clock.Now() - virtualStart) / sim::kSecond;
    std::printf(
        "1000 GetRule round trips, reply latency %u ms: %d answered, virtual %.3f s, real %.3f s\n",
        replyDelayMs, ok, virt, real);
    // Only the answered count is checked; the times are printed and not asserted.
    EXPECT_EQ(ok, 1000);
  }
};

TEST_F(RoundTripFigure, ImmediateReplies) {
  Measure(0);
}
TEST_F(RoundTripFigure, OneMillisecondReplies) {
  Measure(1);
}

}  // namespace
