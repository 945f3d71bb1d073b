// Delays, flat memory, PCI BIOS calls and checkpoint codes against the board.
#include <gtest/gtest.h>

#include "kelvar/platform/checkpoint.h"
#include "kelvar/platform/delay.h"
#include "kelvar/platform/flat.h"
#include "kelvar/platform/pci.h"
#include "tests/support/board_fixture.h"

namespace {

using testing_support::BoardTest;

// Port 0x61 whose toggle flips on every read; counts the falling edges the
// firmware could have seen.
class EdgeCounter : public sim::PortDevice {
 public:
  uint8_t In8(uint16_t) override {
    level_ ^= 0x10;
    ++reads;
    if (last_ == 0x10 && level_ == 0) ++fallingEdges;
    last_ = level_;
    return stuck ? 0 : level_;
  }
  void Out8(uint16_t, uint8_t) override {}
  uint64_t reads = 0;
  uint64_t fallingEdges = 0;
  bool stuck = false;

 private:
  uint8_t level_ = 0;
  uint8_t last_ = 0;
};

class HardwareTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    kelvar::EnableStatusCodes(0);
  }
};

TEST_F(HardwareTest, DelayWaitsTheFallingEdgesOfItsCount) {
  for (auto [ms, edges] : {std::pair<uint32_t, uint64_t>{0, 0}, {1, 34}, {15, 501}, {500, 16667}}) {
    auto counter = std::make_shared<EdgeCounter>();
    board.ports.Map(0x61, 1, counter);
    kelvar::DelayMs(ms);
    // The last read of a delay is the one that saw the final edge fall.
    EXPECT_EQ(counter->fallingEdges, edges) << ms << " ms";
  }
}

TEST_F(HardwareTest, DelayTakesItsLengthInVirtualTime) {
  const sim::Nanos start = board.clock.Now();
  kelvar::DelayMs(1000);
  const sim::Nanos took = board.clock.Now() - start;
  // 33334 edges of a 30-us toggle: one second, within one period.
  EXPECT_NEAR(static_cast<double>(took), 1e9, 30e3 * 2);
}

TEST_F(HardwareTest, DelayOnAStuckToggleStillEnds) {
  auto counter = std::make_shared<EdgeCounter>();
  counter->stuck = true;
  board.ports.Map(0x61, 1, counter);
  kelvar::DelayMs(1);
  EXPECT_GT(counter->reads, 0u);
  EXPECT_LT(counter->reads, 34u * 0x10000u + 100u);
}

// A device region that counts the width of each access.
class AccessCounter : public sim::MmioDevice {
 public:
  uint32_t Read32(uint32_t offset) override {
    ++words;
    return 0x44332211u + offset;
  }
  void Write32(uint32_t, uint32_t value) override {
    ++words;
    written.push_back(value);
  }
  uint8_t Read8(uint32_t offset) override {
    ++bytes;
    return static_cast<uint8_t>(0xA0 + offset);
  }
  void Write8(uint32_t, uint8_t value) override {
    ++bytes;
    written.push_back(value);
  }
  int words = 0, bytes = 0;
  std::vector<uint32_t> written;
};

TEST_F(HardwareTest, FlatCopiesMoveFourBytesAtATimeThenSingleBytes) {
  auto dev = std::make_shared<AccessCounter>();
  board.memory.MapDevice(0xFED00000, 0x100, dev);
  uint8_t buffer[8] = {0};
  kelvar::CopyFromFlat(0xFED00000, buffer, 7);
  EXPECT_EQ(dev->words, 1);
  EXPECT_EQ(dev->bytes, 3);
  EXPECT_EQ(buffer[0], 0x11);
  EXPECT_EQ(buffer[3], 0x44);
  EXPECT_EQ(buffer[4], 0xA4);
  EXPECT_EQ(buffer[7], 0);  // nothing past the count

  const uint8_t out[5] = {1, 2, 3, 4, 5};
  kelvar::CopyToFlat(out, 0xFED00010, 5);
  EXPECT_EQ(dev->words, 2);
  EXPECT_EQ(dev->bytes, 4);
  EXPECT_EQ(dev->written[0], 0x04030201u);
  EXPECT_EQ(dev->written[1], 5u);
}

TEST_F(HardwareTest, FlatCopiesRoundTripThroughMemory) {
  const char text[] = "parameter frame";
  kelvar::CopyToFlat(text, 0x9F000, sizeof text);
  char back[sizeof text] = {};
  kelvar::CopyFromFlat(0x9F000, back, sizeof back);
  EXPECT_STREQ(back, text);
  EXPECT_EQ(kelvar::ReadFlat32(0x9F000), 0x61726170u);  // "para"
}

TEST_F(HardwareTest, PciBiosReadsWritesAndAbsentFunctions) {
  auto fn = std::make_shared<sim::ConfigSpace>();
  fn->Set32(0x40, 0x00000205);
  board.pci.Attach(0x00B0, fn);
  EXPECT_EQ(kelvar::PciPresent(), 1u);
  EXPECT_EQ(kelvar::PciReadDword(0x00B0, 0x40), 0x205u);
  EXPECT_EQ(kelvar::PciReadByte(0x00B0, 0x41), 0x02);
  kelvar::PciWriteByte(0x00B0, 0x4F, 0x20);
  EXPECT_EQ(fn->Get8(0x4F), 0x20);
  EXPECT_EQ(kelvar::PciReadDword(0x00B8, 0x40), 0xFFFFFFFFu);
  EXPECT_EQ(kelvar::PciReadByte(0x00B8, 0x48), 0xFF);
}

TEST_F(HardwareTest, WithoutAPciBiosReadsYieldTheClearedRegister) {
  board.pci.SetPresent(false);
  EXPECT_EQ(kelvar::PciPresent(), 0u);
  EXPECT_EQ(kelvar::PciReadDword(0x00B0, 0x40), 0u);
}

// The PCI BIOS refuses a register number it cannot address (above 255, or a
// dword register that is not a multiple of four) with the carry set and
// BAD_REGISTER_NUMBER, leaving the output register alone: the firmware, which
// clears its registers and tests no carry, reads 0 and writes nothing.
TEST_F(HardwareTest, PciBiosRefusesBadRegisterNumbers) {
  auto fn = std::make_shared<sim::ConfigSpace>();
  for (uint16_t r = 0; r < 0x100; ++r)
    fn->Set8(r, static_cast<uint8_t>(0xA0 | (r & 0x0F)));
  board.pci.Attach(0x00B0, fn);
  struct Case {
    uint16_t function;  // AX
    uint16_t reg;
    bool refused;
  };
  const Case cases[] = {
      {0xB10A, 0x40, false}, {0xB10A, 0xFC, false}, {0xB10A, 0x41, true},
      {0xB10A, 0x42, true},  {0xB10A, 0x100, true}, {0xB108, 0xFF, false},
      {0xB108, 0x100, true}, {0xB10B, 0xFF, false}, {0xB10B, 0x100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "AX 0x" << c.function << " DI 0x" << c.reg);
    kelvar::port::BiosRegs r{};
    r.eax = c.function;
    r.ebx = 0x00B0;
    r.edi = c.reg;
    r.ecx = 0x5A;
    board.Interrupt(0x1A, r);
    EXPECT_EQ((r.eflags & kelvar::port::kCarryFlag) != 0, c.refused);
    EXPECT_EQ(kelvar::port::High8(r.eax), c.refused ? 0x87 : 0x00);
    if (c.refused) EXPECT_EQ(r.ecx, 0x5Au);
  }
  EXPECT_EQ(fn->Get8(0xFF), 0x5A);  // the good write landed
  EXPECT_EQ(kelvar::PciReadDword(0x00B0, 0x42), 0u);
  EXPECT_EQ(kelvar::PciReadByte(0x00B0, 0x100), 0u);
  EXPECT_EQ(kelvar::PciReadDword(0x00B0, 0x44), 0xA7A6A5A4u);
}

TEST_F(HardwareTest, PciAddressPacksBusDeviceFunction) {
  EXPECT_EQ(kelvar::PciAddress(0, 0x16, 0), 0x00B0);
  EXPECT_EQ(kelvar::PciAddress(0, 0x1F, 0), 0x00F8);
  EXPECT_EQ(kelvar::PciAddress(2, 3, 1), 0x0219);
}

}  // namespace
