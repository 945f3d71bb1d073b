// sio_resume in the simulated UEFI: its port writes in their exact order, the
// boot script it records, and what it does without the script protocol.
#include <gtest/gtest.h>

#include "drivers/sio_resume/sio_resume.h"
#include "sim/uefi/environment.h"

namespace {

using sim::efi::Environment;
using sim::efi::PortWrite;

// One port write cut to a byte, so expected sequences can be written as short port/value pairs.
struct W {
  uint16_t port;
  uint8_t value;
};

// Keeps only the low byte of each recorded value; the port stays as recorded.
std::vector<W> Byte(const std::vector<PortWrite>& writes) {
  std::vector<W> out;
  for (const PortWrite& w : writes)
    out.push_back({w.port, static_cast<uint8_t>(w.value)});
  return out;
}

// operator== and PrintTo are found through W's namespace, letting EXPECT_EQ compare W vectors and
// print a mismatch as port<-value in hex.
bool operator==(const W& a, const W& b) {
  return a.port == b.port && a.value == b.value;
}
void PrintTo(const W& w, std::ostream* os) {
  *os << std::hex << "0x" << w.port << "<-0x" << int(w.value);
}

class SioResume : public testing::Test {
 protected:
  // Cleared before each test because DriverEntry keeps what it first stores in gGlobals, as
  // SecondEntryKeepsTheFirstGlobals checks.
  void SetUp() override { sio_resume::gGlobals = {}; }
  // Presets device 7 register 0x72 and CMOS byte 0x55 to nonzero values so the driver's clearing
  // shows, then runs the entry once in a new environment.
  void Run(const sim::efi::Options& options, uint8_t device7Reg72) {
    env = std::make_unique<Environment>(options);
    env->Ports().superIo->SetRegister(7, 0x72, device7Reg72);
    env->Ports().cmos->ram[0x55] = 0xA5;
    ASSERT_EQ(sio_resume::DriverEntry(env->ImageHandle(), env->SystemTable()), uefi::kSuccess);
  }
  std::unique_ptr<Environment> env;
};

// Everything up to the device-7 update, which both runs share.
const std::vector<W> kSetUp = {
    {0x70, 0x55}, {0x71, 0x00},                              // CMOS byte 0x55 cleared
    {0x2E, 0x87}, {0x2E, 0x01}, {0x2E, 0x55}, {0x2E, 0x55},  // configuration mode
    {0x2E, 0x07}, {0x2F, 0x04},                              // logical device 4
    {0x2E, 0xF5}, {0x2F, 0x35}, {0x2E, 0xF6}, {0x2F, 0x00},  // its registers
    {0x2E, 0x02}, {0x2E, 0x02},                              // leave
};

// Enter configuration mode, select device 7, read register 0x72 (its index written twice, once for
// the read and once for the write), write the cleared value, leave; for 0xFF the cleared value is
// 0xBF.
std::vector<W> Device7Update(uint8_t cleared) {
  return {{0x2E, 0x87}, {0x2E, 0x01}, {0x2E, 0x55},    {0x2E, 0x55}, {0x2E, 0x07}, {0x2F, 0x07},
          {0x2E, 0x72}, {0x2E, 0x72}, {0x2F, cleared}, {0x2E, 0x02}, {0x2E, 0x02}};
}

// Takes a by value so the caller's vector is copied and extended in place.
std::vector<W> Concat(std::vector<W> a, const std::vector<W>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(SioResume, WritesPortsInOrderAndRecordsTheUpdate) {
  // 0xFF has bit 6 set, so the driver writes 0xBF.
  Run({}, 0xFF);
  // The recorded repeat writes all but the register value now.
  std::vector<W> recordedRun = {{0x2E, 0x87}, {0x2E, 0x01}, {0x2E, 0x55},
                                {0x2E, 0x55}, {0x2E, 0x07}, {0x2F, 0x07},
                                {0x2E, 0x72}, {0x2E, 0x02}, {0x2E, 0x02}};
  // Three segments in order: shared setup, the device-7 update, then the recorded script played
  // back by the simulated save.
  EXPECT_EQ(Byte(env->Ports().Writes()), Concat(Concat(kSetUp, Device7Update(0xBF)), recordedRun));

  const auto& script = env->BootScript();
  std::vector<W> expected = {{0x2E, 0x87}, {0x2E, 0x01}, {0x2E, 0x55}, {0x2E, 0x55}, {0x2E, 0x07},
                             {0x2F, 0x07}, {0x2E, 0x72}, {0x2F, 0xBF}, {0x2E, 0x02}, {0x2E, 0x02}};
  // Ten entries, one for each byte write of the device-7 update.
  ASSERT_EQ(script.size(), expected.size());
  for (size_t i = 0; i < script.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(script[i].table, uefi::kS3ResumeScriptTable);
    EXPECT_EQ(script[i].opcode, uefi::kBootScriptIoWriteOpcode);
    EXPECT_EQ(script[i].width, uefi::kBootScriptWidthUint8);
    EXPECT_EQ(script[i].count, 1u);
    ASSERT_EQ(script[i].data.size(), 1u);
    // The script address is narrowed to 16 bits to compare with W's port.
    EXPECT_EQ((W{static_cast<uint16_t>(script[i].address), script[i].data[0]}), expected[i]);
  }

  // The chip: device 4 programmed, bit 6 of device 7's register 0x72 clear,
  // configuration mode left; CMOS byte 0x55 cleared.
  EXPECT_EQ(env->Ports().superIo->Register(4, 0xF5), 0x35);
  EXPECT_EQ(env->Ports().superIo->Register(4, 0xF6), 0x00);
  EXPECT_EQ(env->Ports().superIo->Register(7, 0x72), 0xBF);
  EXPECT_FALSE(env->Ports().superIo->InConfigMode());
  EXPECT_EQ(env->Ports().cmos->ram[0x55], 0x00);
}

// 0x25 has bit 6 (0x40) already clear, so the value read is recorded unchanged as the eighth
// entry's data write to 0x2F and the register keeps 0x25.
TEST_F(SioResume, RecordsTheValueReadWhenBitSixWasAlreadyClear) {
  Run({}, 0x25);
  ASSERT_EQ(env->BootScript().size(), 10u);
  EXPECT_EQ(env->BootScript()[7].address, 0x2Fu);
  EXPECT_EQ(env->BootScript()[7].data[0], 0x25);
  EXPECT_EQ(env->Ports().superIo->Register(7, 0x72), 0x25);
}

// Without the script protocol there is no recorded playback segment, yet the register is still
// updated to 0xBF.
TEST_F(SioResume, WithoutTheScriptProtocolMakesTheUpdateAndRecordsNothing) {
  sim::efi::Options options;
  options.bootScript = false;
  Run(options, 0xFF);
  EXPECT_EQ(Byte(env->Ports().Writes()), Concat(kSetUp, Device7Update(0xBF)));
  EXPECT_TRUE(env->BootScript().empty());
  EXPECT_EQ(env->Ports().superIo->Register(7, 0x72), 0xBF);
}

TEST_F(SioResume, SecondEntryKeepsTheFirstGlobals) {
  Run({}, 0xFF);
  uefi::SystemTable* first = env->SystemTable();
  // Copies share the first table's function pointers but have new addresses, so only the pointer
  // checks below tell which table gGlobals holds.
  uefi::SystemTable other = *first;
  uefi::BootServices otherBoot = *first->bootServices;
  other.bootServices = &otherBoot;
  EXPECT_EQ(sio_resume::DriverEntry(reinterpret_cast<uefi::Handle>(0x1234), &other),
            uefi::kSuccess);
  // A second DriverEntry with a different handle and table leaves every remembered field at its
  // first value.
  EXPECT_EQ(sio_resume::gGlobals.systemTable, first);
  EXPECT_EQ(sio_resume::gGlobals.bootServices, first->bootServices);
  EXPECT_EQ(sio_resume::gGlobals.runtimeServices, first->runtimeServices);
  EXPECT_EQ(sio_resume::gGlobals.imageHandle, env->ImageHandle());
  // The second run recorded its ten entries through the remembered services.
  EXPECT_EQ(env->BootScript().size(), 20u);
}

}  // namespace
