// The inventory tables: the CRC, the blocks built from the platform's lists
// and tables, and the SMBIOS walk on malformed tables. Tables are sent to the
// simulated application over an open link, so each test sees the exact bytes
// the coprocessor received.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "kelvar/entry/crc32.h"
#include "kelvar/entry/inventory_tables.h"
#include "kelvar/hostif/host_if_frame.h"
#include "kelvar/hostif/host_if_link.h"
#include "kelvar/mailbox/corvex_device.h"
#include "kelvar/mailbox/corvex_transport.h"
#include "tests/entry/boot_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(Crc32Test, MatchesTheMpeg2CheckValueAndStartsAtAllOnes) {
  kelvar::BuildCrcTable();
  const char* text = "123456789";
  EXPECT_EQ(kelvar::Crc32(reinterpret_cast<const uint8_t*>(text), 9, kelvar::kCrcInitial),
            0x0376E6E7u);
  EXPECT_EQ(kelvar::Crc32(nullptr, 0, kelvar::kCrcInitial), 0xFFFFFFFFu);
  // Chained: the CRC of the halves is the CRC of the whole.
  const uint32_t first =
      kelvar::Crc32(reinterpret_cast<const uint8_t*>(text), 4, kelvar::kCrcInitial);
  EXPECT_EQ(kelvar::Crc32(reinterpret_cast<const uint8_t*>(text) + 4, 5, first), 0x0376E6E7u);
}

// One SMBIOS structure: header, formatted bytes, string area.
Bytes Structure(uint8_t type, Bytes formatted, Bytes strings = {0, 0}) {
  Bytes s{type, static_cast<uint8_t>(4 + formatted.size()), 0x34, 0x12};
  s.insert(s.end(), formatted.begin(), formatted.end());
  s.insert(s.end(), strings.begin(), strings.end());
  return s;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes EntryPoint(size_t tableLength) {
  Bytes e(31, 0);
  std::memcpy(e.data(), "_SM_", 4);
  e[5] = 0x1F;
  std::memcpy(e.data() + 0x10, "_DMI_", 5);
  e[0x16] = static_cast<uint8_t>(tableLength);
  e[0x17] = static_cast<uint8_t>(tableLength >> 8);
  return e;
}

class InventoryTest : public testing_support::BootTest {
 protected:
  void SetUp() override {
    BootTest::SetUp();
    AddCorvex();
    kelvar::ResetMailboxState();
    kelvar::ResetHostIfState();
    kelvar::gCorvexDevice = kelvar::kDefaultCorvexDevice;
    kelvar::BuildCrcTable();
  }
  void TearDown() override {
    kelvar::CloseHostIfLink();
    BootTest::TearDown();
  }
  // Places the board's sources and points the boot's frame copy at them;
  // the link is open.
  void Place() {
    const sim::InventoryPlacement placed = sim::PlaceBoard(board, description);
    sim::BootFrameSetup setup;
    setup.smbiosEntryAddress = placed.smbiosEntryPoint;
    setup.rsdtAddress = placed.rsdt;
    setup.fruListAddress = placed.fruList;
    setup.mediaListAddress = placed.mediaList;
    setup.inventoryPresence = placed.presence;
    const uint32_t frame = sim::PlaceBootFrame(board, setup);
    kelvar::gBoot = {};
    kelvar::gBoot.quiet = true;
    kelvar::gBoot.frame.ktrDataAddress = board.memory.Read32(frame + 24);
    ASSERT_TRUE(kelvar::MailboxInit());
    ASSERT_TRUE(kelvar::OpenHostIfLink());
  }
  Bytes Sent(uint32_t type) { return app->State().tables[type]; }
  uint32_t Fingerprint(uint32_t type) { return app->State().fingerprints[type]; }
};

TEST_F(InventoryTest, FruBlockHoldsEachRecordBehindItsEntryHead) {
  Place();
  ASSERT_TRUE(kelvar::SyncFruTable());
  const Bytes sent = Sent(2);
  const auto& fru = *description.fru;
  ASSERT_EQ(sent.size(), 4 + 24 * fru.size());
  EXPECT_EQ(sent[0] | sent[1] << 8, 24 * fru.size());
  EXPECT_EQ(sent[2] | sent[3] << 8, fru.size());
  for (size_t i = 0; i < fru.size(); ++i) {
    const uint8_t* e = sent.data() + 4 + 24 * i;
    EXPECT_EQ(Bytes(e, e + 8), (Bytes{0, 24, 0, 0, 1, 0, 0, 0})) << i;
    EXPECT_EQ(Bytes(e + 8, e + 24), fru[i]) << i;
  }
  EXPECT_EQ(Fingerprint(2),
            kelvar::Crc32(sent.data(), static_cast<uint32_t>(sent.size()), kelvar::kCrcInitial));
}

TEST_F(InventoryTest, AbsentListGivesFourZeroBytes) {
  description.presence = 0;  // the lists are there, the presence bits say no
  Place();
  ASSERT_TRUE(kelvar::SyncFruTable());
  ASSERT_TRUE(kelvar::SyncMediaTable());
  EXPECT_EQ(Sent(2), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(Sent(4), (Bytes{0, 0, 0, 0}));
}

TEST_F(InventoryTest, MediaCountBeyondTheBufferFailsTheTable) {
  // 63 entries of 130 bytes do not fit behind offset 24 of the 8192-byte
  // buffer; 62 do.
  for (size_t count : {62u, 63u}) {
    description.media = std::vector<sim::TableBytes>(count, sim::MediaRecordBytes({0, 0, "D"}));
    Place();
    EXPECT_EQ(kelvar::SyncMediaTable(), count == 62) << count;
    kelvar::CloseHostIfLink();
  }
}

TEST_F(InventoryTest, SmbiosOfTheDefaultBoardDropsTheListedTypesAndMasksVolatileFields) {
  Place();
  ASSERT_TRUE(kelvar::SyncSmbiosTable());
  const Bytes sent = Sent(3);
  // Walk what was sent: no dropped type, and the last structure is 127.
  size_t at = 0;
  uint8_t last = 0;
  while (at < sent.size()) {
    const uint8_t type = sent[at];
    for (uint8_t dropped : {13, 15, 25, 32, 126})
      EXPECT_NE(type, dropped);
    if (type == 1) EXPECT_EQ(sent[at + 0x18], 0) << "wake-up type";
    if (type == 4) {
      EXPECT_EQ(sent[at + 0x14] | sent[at + 0x15] << 8, 3900) << "max speed (3950 on the board)";
      EXPECT_EQ(sent[at + 0x16] | sent[at + 0x17] << 8, 3300) << "current speed (3392)";
    }
    if (type == 23) EXPECT_EQ(sent[at + 5] | sent[at + 6] << 8, 0) << "reset count";
    at += sent[at + 1];
    while (!(sent[at] == 0 && sent[at + 1] == 0))
      ++at;
    at += 2;
    last = type;
  }
  EXPECT_EQ(at, sent.size());
  EXPECT_EQ(last, 127);
  // The default board carries one structure of every dropped type: exactly
  // their bytes are missing from what was sent.
  size_t droppedBytes = 0;
  std::set<uint8_t> droppedTypes;
  const Bytes& table = *description.smbiosTable;
  for (size_t t = 0; t < table.size();) {
    const uint8_t type = table[t];
    const size_t start = t;
    t += table[t + 1];
    while (!(table[t] == 0 && table[t + 1] == 0))
      ++t;
    t += 2;
    if (type == 13 || type == 15 || type == 25 || type == 32 || type == 126) {
      droppedBytes += t - start;
      droppedTypes.insert(type);
    }
    if (type == 127) break;
  }
  EXPECT_EQ(droppedTypes, (std::set<uint8_t>{13, 15, 25, 32, 126}));
  EXPECT_EQ(sent.size(), table.size() - droppedBytes);
}

TEST_F(InventoryTest, SmbiosTableOfLengthZeroFailsAndSendsNothing) {
  // An entry point that states no structure at all: nothing to fingerprint
  // or send, and not the "empty" table's success.
  description.smbiosEntryPoint = EntryPoint(0);
  Place();
  EXPECT_FALSE(kelvar::SyncSmbiosTable());
  EXPECT_TRUE(Sent(3).empty());
}

TEST_F(InventoryTest, SmbiosFingerprintIgnoresSpeedAndWakeUpChanges) {
  Place();
  ASSERT_TRUE(kelvar::SyncSmbiosTable());
  const uint32_t before = Fingerprint(3);
  // Find the processor's current speed and the wake-up type in the table and
  // change them as the next boot would.
  Bytes& table = *description.smbiosTable;
  for (size_t at = 0; at < table.size();) {
    if (table[at] == 4) table[at + 0x16] = static_cast<uint8_t>(3399 & 0xFF);  // 3392 -> 3399
    if (table[at] == 1) table[at + 0x18] = 0x03;
    if (table[at] == 127) break;
    at += table[at + 1];
    while (!(table[at] == 0 && table[at + 1] == 0))
      ++at;
    at += 2;
  }
  kelvar::CloseHostIfLink();
  Place();
  ASSERT_TRUE(kelvar::SyncSmbiosTable());
  EXPECT_EQ(Fingerprint(3), before);
}

struct MalformedCase {
  const char* what;
  Bytes table;
  size_t statedLength;  // the entry point's table length; 0 = the table's size
  bool ok;
};

class SmbiosWalkTest : public InventoryTest, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(SmbiosWalkTest, StaysInsideTheStatedLength) {
  const MalformedCase& c = GetParam();
  const size_t length = c.statedLength ? c.statedLength : c.table.size();
  description.smbiosEntryPoint = EntryPoint(length);
  // What lies behind the stated length must never be read as table.
  Bytes placed = c.table;
  placed.resize(placed.size() + 64, 0xAA);
  description.smbiosTable = placed;
  Place();
  EXPECT_EQ(kelvar::SyncSmbiosTable(), c.ok) << c.what;
}

const Bytes kEnd = Structure(127, {});
INSTANTIATE_TEST_SUITE_P(
    Tables, SmbiosWalkTest,
    ::testing::Values(
        MalformedCase{"two structures and the end", Cat({Structure(2, Bytes(11, 1)), kEnd}), 0,
                      true},
        MalformedCase{"ends at its length without type 127", Structure(2, Bytes(11, 1)), 0, true},
        MalformedCase{"formatted length below the header", Cat({Bytes{2, 3, 0, 0, 0, 0}, kEnd}), 0,
                      false},
        MalformedCase{"formatted area crosses the end", Structure(2, Bytes(40, 1)), 20, false},
        MalformedCase{"strings run past the end", Structure(2, {}, Bytes{'a', 'b', 'c'}), 0, false},
        MalformedCase{"a header cut by the end", Cat({kEnd, Bytes{}}), 2, false},
        MalformedCase{"stated length above 0x1FE7", kEnd, 0x1FE8, false}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(InventoryTest, SmbiosWithoutItsAnchorFails) {
  (*description.smbiosEntryPoint)[1] = 'X';
  Place();
  EXPECT_FALSE(kelvar::SyncSmbiosTable());
}

TEST_F(InventoryTest, AsfTableIsFoundThroughTheRsdtAndSentWhole) {
  Bytes other(36, 0);
  std::memcpy(other.data(), "FACP", 4);
  other[4] = 36;
  description.acpiTables = std::vector<sim::TableBytes>{other, (*description.acpiTables)[0]};
  Place();
  ASSERT_TRUE(kelvar::SyncAsfTable());
  EXPECT_EQ(Sent(1), (*description.acpiTables)[1]);
}

TEST_F(InventoryTest, RsdtShorterThanItsHeaderFailsTheAsfTable) {
  Place();
  board.memory.Write32(sim::kRsdtAddress + 4, 20);  // length 20 < 36
  EXPECT_FALSE(kelvar::SyncAsfTable());
}

// A wild RSDT length would have the walk read up to a billion entries (found
// by fuzzing; before the bound this test ran until ctest's time-out): an RSDT
// said to list more than 1024 tables fails the ASF table at once.
TEST_F(InventoryTest, RsdtWithAWildLengthFailsTheAsfTableWithoutWalkingIt) {
  Place();
  EXPECT_TRUE(kelvar::SyncAsfTable());
  board.memory.Write32(sim::kRsdtAddress + 4, 0xFFFFFFFF);
  board.memory.Write32(sim::kRsdtAddress + 36, 0);  // the ASF table is not listed first
  EXPECT_FALSE(kelvar::SyncAsfTable());
}

TEST_F(InventoryTest, CheckOnlyPassComparesWithTheKernelRulesAndNeedsEightBytes) {
  // Fingerprints the kernel holds, 8 bytes each with the CRC in bytes 4-7.
  Place();
  ASSERT_TRUE(kelvar::SyncFruTable() && kelvar::SyncMediaTable() && kelvar::SyncSmbiosTable() &&
              kelvar::SyncAsfTable());
  kelvar::CloseHostIfLink();
  sim::xcelon::Scenario scenario = sim::xcelon::DefaultScenario();
  for (uint32_t type = 1; type <= 4; ++type) {
    Bytes rule(8, 0);
    const uint32_t f = Fingerprint(type);
    for (int i = 0; i < 4; ++i)
      rule[4 + i] = static_cast<uint8_t>(f >> (8 * i));
    scenario.rules[0x30000 + type].data = rule;
  }
  board.pci.Detach(0x00B0);
  AddCorvex(scenario);
  kelvar::ResetMailboxState();
  ASSERT_TRUE(kelvar::MailboxInit());
  EXPECT_TRUE(kelvar::TablesUnchanged());

  // A rule cut to 7 bytes holds no fingerprint: not a match.
  scenario.rules[0x30004].data.resize(7);
  board.pci.Detach(0x00B0);
  AddCorvex(scenario);
  kelvar::ResetMailboxState();
  ASSERT_TRUE(kelvar::MailboxInit());
  EXPECT_FALSE(kelvar::TablesUnchanged());
}

}  // namespace
