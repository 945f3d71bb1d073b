// The wire trace names what crosses the mailbox.
#include <gtest/gtest.h>

#include <sstream>

#include "sim/xcelon/scenario.h"
#include "sim/xcelon/wire_trace.h"

namespace {

using sim::xcelon::Bytes;
using sim::xcelon::DescribeMessage;
using sim::xcelon::Direction;
using sim::xcelon::MessageKind;

struct DecodeCase {
  MessageKind kind;
  Direction direction;
  Bytes bytes;
  const char* text;
};

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, Describes) {
  const DecodeCase& c = GetParam();
  EXPECT_EQ(DescribeMessage(c.kind, c.direction, c.bytes), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, DecodeTest,
    ::testing::Values(DecodeCase{MessageKind::kKernel,
                                 Direction::kToXc,
                                 {0x03, 0x02, 0, 0, 0x1D, 0, 0, 0},
                                 "GetRule rule 0x1D"},
                      DecodeCase{MessageKind::kKernel,
                                 Direction::kToHost,
                                 {0x03, 0x82, 0, 0, 0x1D, 0, 0, 0, 2, 0x10, 0x40},
                                 "GetRule reply result 0 rule 0x1D length 2 data 10 40"},
                      DecodeCase{MessageKind::kKernel,
                                 Direction::kToHost,
                                 {0xFF, 0x81, 0, 0, 1, 0, 1, 0},
                                 "GetKernelVersion reply result 0 version 1.1"},
                      DecodeCase{MessageKind::kKernel,
                                 Direction::kToHost,
                                 {0xFF, 0x8E, 0, 3},
                                 "GetUnconfigureState reply state 3"},
                      DecodeCase{MessageKind::kKernel,
                                 Direction::kToHost,
                                 {0xFF, 0x01, 0, 0},
                                 "GetKernelVersion reply (reply bit missing) result 0 version 0.0"},
                      DecodeCase{MessageKind::kBus,
                                 Direction::kToXc,
                                 {6, 0x20, 1, 0},
                                 "Connect client 0x20 from host 1"},
                      DecodeCase{MessageKind::kCredit,
                                 Direction::kToHost,
                                 {8, 0x20, 1, 0, 0, 0, 0, 0},
                                 "credit for client 0x20 host 1"},
                      // Host-interface traffic is named by the application's decoder.
                      DecodeCase{MessageKind::kClient,
                                 Direction::kToXc,
                                 {1, 1, 0, 0, 0x0D, 0, 0, 4, 6, 0, 0, 0, 1, 0, 0, 0, 0x23, 0x01},
                                 "SetVlan enabled=1 tag=291"},
                      DecodeCase{MessageKind::kClient,
                                 Direction::kToHost,
                                 {1, 1, 0, 0, 0x11, 0, 0x80, 4, 8, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0},
                                 "GetProvisionState reply status=0 length=8 state=2"}));

TEST(WireTraceTest, ClassifiesByAddress) {
  EXPECT_EQ(sim::xcelon::Classify(0, 0, {8, 1, 1}), MessageKind::kCredit);
  EXPECT_EQ(sim::xcelon::Classify(0, 0, {4, 0, 0, 0}), MessageKind::kBus);
  EXPECT_EQ(sim::xcelon::Classify(7, 0, {0xFF, 1, 0, 0}), MessageKind::kKernel);
  EXPECT_EQ(sim::xcelon::Classify(0x20, 1, {1, 1, 0, 0}), MessageKind::kClient);
}

TEST(WireTraceTest, LinesCarryTimeDirectionAndBytes) {
  std::ostringstream out;
  sim::xcelon::WireTrace trace(out);
  trace.Message(1500 * sim::kMicro, Direction::kToXc, 7, 0, {0xFF, 0x01, 0, 0});
  EXPECT_NE(out.str().find("0.001500 s"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("host>XC"), std::string::npos);
  EXPECT_NE(out.str().find("GetKernelVersion"), std::string::npos);
  EXPECT_NE(out.str().find("FF 01 00 00"), std::string::npos);
}

}  // namespace
