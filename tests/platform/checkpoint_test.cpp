/*
 * These tests check where checkpoint output goes on the simulated board. ProgressByte always
 * writes to port 0x84. Checkpoint codes go nowhere until EnableStatusCodes chooses a target: with
 * port 0 each code is one word write to port 0x80; with a UART port the UART is programmed, sent a
 * banner, and given each code as hex text with CR LF.
 */
#include "kelvar/platform/checkpoint.h"

#include <gtest/gtest.h>

#include "tests/support/board_fixture.h"

namespace {

class CheckpointTest : public testing_support::BoardTest {};

TEST_F(CheckpointTest, ProgressBytesGoToPort84EvenWithStatusCodesOff) {
  // Before EnableStatusCodes, Checkpoint writes nothing, not even for code 0.
  kelvar::Checkpoint(0x1E03);
  kelvar::Checkpoint(0);
  EXPECT_TRUE(board.postCodes->Log().empty());
  kelvar::ProgressByte(0xD1);
  ASSERT_FALSE(board.postCodes->Log().empty());
  EXPECT_EQ(board.postCodes->Log().back().port, 0x84);
  EXPECT_EQ(board.postCodes->Log().back().value, 0xD1);
}

TEST_F(CheckpointTest, PortZeroSendsTheCodeAsOneWordToPort80) {
  kelvar::EnableStatusCodes(0);
  // Code 0x1E03 goes out as one word write, low byte 0x03 and high byte 0x1E.
  kelvar::Checkpoint(0x1E03);
  ASSERT_EQ(board.postCodes->Log().size(), 1u);
  const sim::PostCode& c = board.postCodes->Log()[0];
  EXPECT_TRUE(c.word);
  EXPECT_EQ(c.port, 0x80);
  EXPECT_EQ(c.value & 0xFF, 0x03);  // port 0x80
  EXPECT_EQ(c.value >> 8, 0x1E);    // port 0x81
}

TEST_F(CheckpointTest, SerialPortIsProgrammedAnnouncedAndGetsTextCodes) {
  auto uart = board.AddUart(0x2F8);
  kelvar::EnableStatusCodes(0x2F8);
  EXPECT_EQ(uart->Divisor(), 1);           // 115200 baud
  EXPECT_EQ(uart->LineControl(), 0x07);    // 8 data bits, 2 stop bits, latch closed
  EXPECT_EQ(uart->Sent(), "Kelvar Status Code Available.\r\n");
  // Codes are printed in uppercase hex without leading zeros, so 0x00B1 gives "B1" and 0 gives
  // "0"; no port code is logged while the serial port is the target.
  for (auto [code, text] : {std::pair<uint16_t, const char*>{0xA006, "A006\r\n"},
                            {0x1001, "1001\r\n"},
                            {0x0000, "0\r\n"},
                            {0x00B1, "B1\r\n"}}) {
    // Only the text this Checkpoint call added is compared.
    const size_t before = uart->Sent().size();
    kelvar::Checkpoint(code);
    EXPECT_EQ(uart->Sent().substr(before), text);
  }
  EXPECT_TRUE(board.postCodes->Log().empty());
}

TEST_F(CheckpointTest, SerialWriteAddsTheMissingCarriageReturnOnly) {
  auto uart = board.AddUart(0x3F8);
  kelvar::EnableStatusCodes(0x3F8);
  const size_t before = uart->Sent().size();
  // A lone LF gains a CR before it, an existing CR LF is left as it is, and nothing is added after
  // the final "c".
  kelvar::SerialWrite("a\nb\r\nc");
  EXPECT_EQ(uart->Sent().substr(before), "a\r\nb\r\nc");
}

}  // namespace
