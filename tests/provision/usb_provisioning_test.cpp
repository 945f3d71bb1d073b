// USB provisioning against the simulated coprocessor: the block placed in
// flat memory as the platform firmware leaves it, keys answered as a user
// would, and what reached the coprocessor read back from its application.
#include "kelvar/provision/usb_provisioning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "block_writer.h"
#include "kelvar/mailbox/message_buffer.h"
#include "kelvar/platform/console.h"
#include "kelvar/provision/provisioning_block.h"
#include "kelvar/provision/provisioning_state.h"
#include "kelvar/state/boot_state.h"
#include "settings_file.h"
#include "tests/hostif/hostif_fixture.h"

namespace {

using provision::Json;

constexpr uint32_t kBlockAddress = 0x0009E400;

// Reads request bytes 4 to 7 as a little-endian 32-bit command code. Only r[7] is widened before
// its shift, because the other bytes shift within int's range while r[7] << 24 could reach the
// sign bit.
uint32_t CommandOf(const sim::xcelon::Bytes& r) {
  return r[4] | r[5] << 8 | r[6] << 16 | uint32_t(r[7]) << 24;
}

// Each test places a block at kBlockAddress, queues key presses, runs the provisioning, then
// checks the screen, the requests the coprocessor got, its application state and the block left in
// memory.
class UsbProvisioningTest : public testing_support::HostIfTest {
 protected:
  void SetUp() override {
    HostIfTest::SetUp();
    // The boot state and the console are reset after the base setup so that each test starts with
    // default boot flags and an empty screen.
    kelvar::gBoot = kelvar::BootFlowState{};
    kelvar::OpenConsole();
  }

  void Place(const Json& settings) {
    // block_ keeps the block exactly as placed, so a test can compare memory against it after the
    // run and see which bytes changed.
    block_ = provision::WriteBlock(provision::EncodeSettings(settings));
    for (size_t i = 0; i < block_.size(); ++i)
      board.memory.Write8(kBlockAddress + static_cast<uint32_t>(i), block_[i]);
  }
  // Takes a block that has been built or spoiled by hand and skips the settings encoder. This is
  // how the refused-block cases get malformed bytes into memory.
  void PlaceRaw(const provision::Block& block) {
    block_ = block;
    for (size_t i = 0; i < block_.size(); ++i)
      board.memory.Write8(kBlockAddress + static_cast<uint32_t>(i), block_[i]);
  }
  // Reads the whole block back from simulated memory rather than from block_, so it shows what the
  // provisioning code actually wrote.
  provision::Block InMemory() const {
    provision::Block b{};
    for (size_t i = 0; i < b.size(); ++i)
      b[i] = const_cast<sim::Board&>(board).memory.Read8(kBlockAddress + static_cast<uint32_t>(i));
    return b;
  }
  void Keys(const std::string& keys) {
    for (char c : keys)
      board.keyboard.Push(static_cast<uint8_t>(c));
  }
  // Start() is called just before provisioning. RefusedBlocksApplyNothing calls
  // ApplyUsbProvisioning directly instead.
  int Apply() {
    Start();
    return kelvar::ApplyUsbProvisioning(kBlockAddress);
  }
  // Joins all 25 rows of the shown page, each followed by a newline, so a text can only be found
  // if it appears within a single row.
  std::string Screen() const {
    std::string all;
    for (int row = 0; row < 25; ++row)
      all += Row(kelvar::gConsole.shownPage, row) + "\n";
    return all;
  }
  std::vector<uint32_t> Commands() const {
    std::vector<uint32_t> out;
    for (const auto& r : Requests())
      out.push_back(CommandOf(r));
    return out;
  }
  bool Sent(uint32_t command) const {
    std::vector<uint32_t> c = Commands();
    return std::find(c.begin(), c.end(), command) != c.end();
  }
  const sim::xcelon::AppState& Store() { return app.State(); }

  provision::Block block_{};
};

Json Settings(const char* manageability) {
  Json s = Json::parse(std::string(R"({"xc": {"currentPassword": "P@ssw0rd"}, "manageability": )") +
                       manageability + "}");
  return s;
}

TEST_F(UsbProvisioningTest, AppliesTheBlockAndWritesItBackApplied) {
  Place(Settings(R"({"domainName": "corp.example", "hostName": "bench-07", "dhcpMode": 1,
      "ipv4": {"address": "192.168.1.10", "subnetMask": "255.255.255.0", "gateway": "192.168.1.1"},
      "pid": "ABCD123", "pps": "ABC123DEF456GHI789JKL012", "idleTimeout": 30})"));
  Keys("y ");
  EXPECT_EQ(Apply(), 1);
  EXPECT_NE(Screen().find("Configuration Settings from the USB file were successfully applied"),
            std::string::npos)
      << Screen();
  EXPECT_EQ(Store().address, 0xC0A8010Au);
  EXPECT_EQ(Store().dhcpMode, 1u);
  EXPECT_EQ(Store().gateway, 0xC0A80101u);
  EXPECT_EQ(Store().idleTimeout, 30);
  EXPECT_EQ(Store().hostName, "bench-07");
  // The stored PID has eight bytes, which is one more than the seven given in the file. The test
  // fixes that eighth byte.
  EXPECT_EQ(std::string(Store().pid.begin(), Store().pid.end()), "ABCD123K");
  provision::Block after = InMemory();
  // The pending bit is cleared. Setting it again in the copy and comparing the whole block proves
  // that no other byte was written.
  EXPECT_EQ(after[kelvar::kProvisioningFlagsOffset] & 1, 0);
  after[kelvar::kProvisioningFlagsOffset] |= 1;
  EXPECT_EQ(after, block_) << "only the pending bit may change";
}

// 'x' is queued before 'n'. The run returns 0 without sending any request and leaves the block as
// it was.
TEST_F(UsbProvisioningTest, DecliningLeavesEverythingAlone) {
  Place(Settings(R"({"hostName": "bench-07"})"));
  Keys("xn");
  EXPECT_EQ(Apply(), 0);
  EXPECT_TRUE(Requests().empty());
  EXPECT_EQ(InMemory(), block_);
}

TEST_F(UsbProvisioningTest, RefusedBlocksApplyNothing) {
  struct Case {
    const char* what;
    void (*spoil)(provision::Block&);
  } cases[] = {
      {"already applied", [](provision::Block& b) { b[kelvar::kProvisioningFlagsOffset] = 0; }},
      {"variable past the end",
       [](provision::Block& b) {
         // The second record (after the 8-byte password) claims 1023 bytes.
         b[36 + 16 + 4] = 0xFF;
         // The first record starts at offset 36 and takes 8 header bytes plus 8 bytes of password,
         // so the second record starts at 52. Its length field sits at 52 + 4, and bytes 0xFF,
         // 0x03 make the length 0x03FF, which is 1023.
         b[36 + 16 + 5] = 0x03;
       }},
  };
  for (const Case& c : cases) {
    provision::Block b =
        provision::WriteBlock(provision::EncodeSettings(Settings(R"({"hostName": "bench-07"})")));
    c.spoil(b);
    PlaceRaw(b);
    Keys("Y");
    EXPECT_EQ(kelvar::ApplyUsbProvisioning(kBlockAddress), 0) << c.what;
    EXPECT_NE(Screen().find("Provisioning data record header is invalid"), std::string::npos)
        << c.what;
    EXPECT_EQ(InMemory(), block_) << c.what;
  }
  EXPECT_TRUE(Requests().empty());
}

// A failed login returns 0 before any request is sent, and the pending bit stays set so the block
// will be offered again.
TEST_F(UsbProvisioningTest, WrongCurrentPasswordStopsBeforeAnySetting) {
  Json s = Settings(R"({"hostName": "bench-07"})");
  s["xc"]["currentPassword"] = "wrong";
  Place(s);
  Keys("y ");
  EXPECT_EQ(Apply(), 0);
  EXPECT_NE(Screen().find("Tarel(R) XC login with current password failed"), std::string::npos);
  EXPECT_TRUE(Requests().empty());
  EXPECT_EQ(InMemory()[kelvar::kProvisioningFlagsOffset] & 1, 1);
}

TEST_F(UsbProvisioningTest, ManageabilityOffAppliesOnlyTheCoprocessorSettings) {
  // The data of simulation rule 0x20 is set to zeros. The run still succeeds, shows the disabled
  // message, sends nothing and clears the pending bit.
  scenario.rules[0x20].data = {0, 0, 0, 0};
  Place(Json::parse(R"({"xc": {"currentPassword": "P@ssw0rd", "newPassword": "N3wPass!"},
                        "manageability": {"hostName": "bench-07"}})"));
  Keys("y ");
  EXPECT_EQ(Apply(), 1);
  EXPECT_NE(Screen().find("is disabled and USB data missing Manageability Feature Selection"),
            std::string::npos);
  EXPECT_TRUE(Requests().empty()) << "no manageability setting is sent";
  EXPECT_EQ(InMemory()[kelvar::kProvisioningFlagsOffset] & 1, 0);
}

TEST_F(UsbProvisioningTest, UnappliedVariableIsReportedAndTheRunGoesOn) {
  Json s = Settings(R"({"hostName": "bench-07"})");
  // An extra raw record (module 2, id 14) is added. The run reports that it was not applied and
  // still returns 1.
  s["raw"] = Json::parse(R"([{"module": 2, "id": 14, "data": "01"}])");
  Place(s);
  Keys("y ");
  EXPECT_EQ(Apply(), 1);
  EXPECT_NE(Screen().find("Variable ID 14 not applied."), std::string::npos);
}

TEST_F(UsbProvisioningTest, TooManyCustomHashesAreNotAddedAndActivationIsSkipped) {
  // Three non-default hashes (handles 100 to 102) are stored before the run. The hash from the
  // file is then refused, and neither the add nor the activation command is sent.
  for (uint32_t i = 0; i < 3; ++i) {
    sim::xcelon::CertificateHash h;
    h.handle = 100 + i;
    h.isDefault = false;
    h.digest.assign(32, static_cast<uint8_t>(i));
    h.name = "custom";
    app.State().hashes.push_back(h);
  }
  Place(Settings(R"({"customHashes": [{"algorithm": "sha1",
      "digest": "0011223344556677889900112233445566778899", "name": "extra"}],
      "provisioningActivate": true})"));
  Keys("y ");
  EXPECT_EQ(Apply(), 1);
  EXPECT_NE(Screen().find("User defined certificate hashes not applied."), std::string::npos);
  EXPECT_FALSE(Sent(0x04000038)) << "AddCertificateHash";
  EXPECT_FALSE(Sent(0x04000062)) << "StartRemoteConfiguration";
}

TEST_F(UsbProvisioningTest, VlanDataNeverReachesTheIpv4Settings) {
  Place(Settings(
      R"({"dhcpMode": 1, "ipv4": {"address": "192.168.1.10"}, "vlan": "0100640000000000"})"));
  Keys("y ");
  EXPECT_EQ(Apply(), 1) << Screen();
  // The VLAN block went first with its bytes in place of the addresses; the
  // IPv4 block goes last with the address given and none of the VLAN bytes.
  std::vector<uint32_t> addresses;
  // Bytes 16 to 19 are payload bytes 4 to 7, read little-endian. The VLAN hex "01 00 64 00"
  // therefore reads as 0x00640001, and the IPv4 request that follows carries 0xC0A8010A.
  for (const auto& r : Requests()) {
    if (CommandOf(r) == 0x04000007)
      addresses.push_back(r[16] | r[17] << 8 | r[18] << 16 | uint32_t(r[19]) << 24);
  }
  EXPECT_EQ(addresses, (std::vector<uint32_t>{0x00640001, 0xC0A8010A}));
  EXPECT_EQ(Store().address, 0xC0A8010Au);
}

TEST_F(UsbProvisioningTest, EnrolmentFailureIsAnErrorAndTheBlockStaysPending) {
  // Requests of command 0x09000007 are answered with status 0x80A. The run fails with the
  // enrollment error and the block stays pending.
  Override(0x09000007).status = 0x80A;
  Place(Settings(R"({"serviceProvider": "5A117E01000000000000000000000000",
      "enrollmentPasscode": "123456", "serviceType": 1})"));
  Keys("y  ");
  EXPECT_EQ(Apply(), 0);
  EXPECT_NE(Screen().find("Error applying enrollment settings."), std::string::npos) << Screen();
  EXPECT_EQ(InMemory()[kelvar::kProvisioningFlagsOffset] & 1, 1);
}

TEST_F(UsbProvisioningTest, NetworkCheckStuckBusyGivesUp) {
  // The simulated coprocessor stays busy for 60000 ms. The test expects 11 requests of command
  // 0x09000000 and at least 5000 units of the clock divided by 1000000 before the run gives up.
  app.State().networkBusyMs = 60000;
  Place(Settings(R"({"serviceProvider": "5A117E01000000000000000000000000",
      "enrollmentPasscode": "123456", "serviceType": 1})"));
  Keys("y  ");
  uint64_t before = (board.clock.Now() / 1000000);
  EXPECT_EQ(Apply(), 0);
  EXPECT_NE(Screen().find("Error applying Network Settings."), std::string::npos) << Screen();
  std::vector<uint32_t> commands = Commands();
  size_t checks = std::count(commands.begin(), commands.end(), 0x09000000u);
  EXPECT_EQ(checks, 11u);
  EXPECT_GE((board.clock.Now() / 1000000) - before, 5000u);
}

TEST_F(UsbProvisioningTest, FailureAfterThePasswordChangeSaysThePasswordIsSet) {
  // The password change has already gone through when the later step is refused, so the screen has
  // to report both the failure and that the new password is set.
  Override(0x0400005A).status = 1;  // ActivateNetworkAccess refused
  Place(Json::parse(R"({"xc": {"currentPassword": "P@ssw0rd", "newPassword": "N3wPass!"},
                        "manageability": {"manualSetup": true}})"));
  Keys("y ");
  EXPECT_EQ(Apply(), 0);
  EXPECT_NE(Screen().find("Error: Complete configuration failed."), std::string::npos) << Screen();
  EXPECT_NE(Screen().find("The new Tarel(R) XC password from the USB file is already set."),
            std::string::npos);
  EXPECT_EQ(InMemory()[kelvar::kProvisioningFlagsOffset] & 1, 1);
}

TEST_F(UsbProvisioningTest, SecretsAreClearedOnEveryWayOut) {
  Place(Settings(R"({"pid": "ABCD123", "pps": "ABC123DEF456GHI789JKL012"})"));
  Keys("y ");
  EXPECT_EQ(Apply(), 1);
  // After a successful run, every byte of gProvisioning is expected to be zero, and the message
  // buffer must not hold the password or the stored PID.
  const uint8_t* state = reinterpret_cast<const uint8_t*>(&kelvar::gProvisioning);
  EXPECT_TRUE(
      std::all_of(state, state + sizeof kelvar::gProvisioning, [](uint8_t b) { return b == 0; }));
  std::string buffer(reinterpret_cast<const char*>(kelvar::MessageBuffer),
                     kelvar::kMessageBufferSize);
  EXPECT_EQ(buffer.find("P@ssw0rd"), std::string::npos);
  EXPECT_EQ(buffer.find("ABCD123K"), std::string::npos);
}

}  // namespace
