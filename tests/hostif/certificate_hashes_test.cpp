// The certificate hash table against the simulated application: the load
// into slots and the saved copy, and the save that turns the user's edits
// into active-state changes, deletes and adds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kelvar/hostif/certificate_hashes.h"
#include "kelvar/hostif/link_services.h"
#include "tests/hostif/settings_fixture.h"

namespace {

using namespace kelvar;
using sim::xcelon::CertificateHash;

class HashTableTest : public testing_support::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    // Two defaults and a customised hash of the user's.
    auto& h = App().hashes;
    h.resize(2);
    h.push_back(CertificateHash{7, false, true, 1, sim::xcelon::Bytes(20, 0xC7), "Lab Root"});
    App().nextHandle = 8;
  }
  CertificateHashTable& t = gCertificateHashes;
  FailureCode Load() { return LoadCertificateHashes(&t); }
  FailureCode Save() { return SaveCertificateHashes(&t); }
  const CertificateHash* Held(const std::string& name) {
    for (const CertificateHash& h : App().hashes)
      if (h.name == name) return &h;
    return nullptr;
  }
};

TEST_F(HashTableTest, LoadFillsTheSlotsAndTheSavedCopy) {
  Start();
  ASSERT_EQ(Load(), 0u);
  EXPECT_EQ(+t.slots[0].handle, 1u);
  EXPECT_EQ(+t.slots[0].isDefault, 1u);
  EXPECT_EQ(+t.slots[0].algorithm, 2);
  EXPECT_EQ(+t.slots[0].digest[31], App().hashes[0].digest[31]);
  EXPECT_EQ(+t.slots[0].digest[32], 0) << "SHA-256: 32 digest bytes";
  EXPECT_STREQ(t.slots[2].name, "Lab Root");
  EXPECT_EQ(+t.slots[2].nameLength, 8);
  EXPECT_TRUE(HashSlotEmpty(t.slots[3]));
  EXPECT_EQ(std::memcmp(savedCertificateHashes, t.slots, sizeof t.slots), 0);
}

TEST_F(HashTableTest, LocalEditsAreKeptUntilWrittenOrCancelledByAReloadRequest) {
  Start();
  ASSERT_EQ(Load(), 0u);
  t.slots[0].active = 0;
  t.changeWord = kMarkChanged;
  ForgetCommands();
  ASSERT_EQ(Load(), 0u);
  EXPECT_EQ(+t.slots[0].active, 0u);
  EXPECT_EQ(Count(SettingCommands(), 0x0400002C), 0u) << "the table is not read again";
  RequestReload();
  ASSERT_EQ(Load(), 0u);
  EXPECT_EQ(+t.slots[0].active, 1u) << "read afresh";
  EXPECT_FALSE(reloadRequest.certificateHashes);
  EXPECT_TRUE(reloadRequest.featureSettings) << "each record consumes its own request";
}

TEST_F(HashTableTest, ADefaultHashOnlyChangesItsActiveState) {
  Start();
  ASSERT_EQ(Load(), 0u);
  t.slots[1].active = 0;
  t.slots[1].name[0] = 'X';  // the list never edits a default hash's name; only the state goes
  t.changeWord = kMarkChanged;
  ForgetCommands();
  ASSERT_EQ(Save(), 0u);
  EXPECT_EQ(SettingCommands(), std::vector<uint32_t>{0x04000037});
  EXPECT_FALSE(App().hashes[1].active);
  EXPECT_EQ(+t.changeWord, 0u);
}

TEST_F(HashTableTest, AnEditedCustomHashIsDeletedAndAddedAgain) {
  Start();
  ASSERT_EQ(Load(), 0u);
  std::strcpy(t.slots[2].name, "Lab Root 2");
  t.slots[2].nameLength = 10;
  t.changeWord = kMarkChanged;
  ForgetCommands();
  ASSERT_EQ(Save(), 0u);
  EXPECT_EQ(SettingCommands(), (std::vector<uint32_t>{0x04000039, 0x04000038}));
  EXPECT_EQ(Held("Lab Root"), nullptr);
  ASSERT_NE(Held("Lab Root 2"), nullptr);
  EXPECT_EQ(Held("Lab Root 2")->digest, sim::xcelon::Bytes(20, 0xC7));

  // A reload shows what the coprocessor now holds.
  ASSERT_EQ(Load(), 0u);
  EXPECT_STREQ(t.slots[2].name, "Lab Root 2");
  EXPECT_EQ(+t.slots[2].handle, 8u);
}

TEST_F(HashTableTest, AnUnchangedTableSendsNothing) {
  Start();
  ASSERT_EQ(Load(), 0u);
  ForgetCommands();
  ASSERT_EQ(Save(), 0u);
  EXPECT_EQ(SettingCommands(), std::vector<uint32_t>{});
  t.changeWord = kMarkChanged;  // marked, but nothing differs
  ASSERT_EQ(Save(), 0u);
  EXPECT_EQ(SettingCommands(), std::vector<uint32_t>{});
  EXPECT_EQ(+t.changeWord, 0u);
}

TEST_F(HashTableTest, AFeatureSetThatTakesNoSettingsKeepsTheEditsMarked) {
  Start();
  ASSERT_EQ(Load(), 0u);
  t.slots[0].active = 0;
  t.changeWord = kMarkChanged;
  xc->SetClientHandler(app.Handler(board.clock));
  scenario.rules[0x1D].data = {0x10, 0x30, 0, 0};  // Dravik
  Start();
  ForgetCommands();
  EXPECT_EQ(Save(), 0u);
  EXPECT_EQ(SettingCommands(), std::vector<uint32_t>{});
  EXPECT_EQ(+t.changeWord, kMarkChanged) << "not dropped as if written";
}

TEST_F(HashTableTest, SlotsAreMatchedByHandleAfterTheListClosedAGap) {
  App().hashes.push_back(CertificateHash{9, false, false, 2, sim::xcelon::Bytes(32, 0x99), "Old"});
  Start();
  ASSERT_EQ(Load(), 0u);
  // The user deletes "Lab Root"; the save fails, and the list, opened again,
  // moves "Old" down into the emptied slot.
  std::memset(&t.slots[2], 0, sizeof(HashSlot));
  t.changeWord = kMarkChanged;
  Override(0x04000039).status = 1;
  Override(0x04000039).times = 1;
  EXPECT_EQ(Save(), kFailHashDelete);
  EXPECT_EQ(+t.changeWord, kMarkChanged);
  t.slots[2] = t.slots[3];
  std::memset(&t.slots[3], 0, sizeof(HashSlot));
  ForgetCommands();
  ASSERT_EQ(Save(), 0u);
  EXPECT_EQ(SettingCommands(), std::vector<uint32_t>{0x04000039})
      << "only the deleted hash goes; the moved one is the same entry";
  EXPECT_EQ(Held("Lab Root"), nullptr);
  EXPECT_NE(Held("Old"), nullptr);
}

TEST_F(HashTableTest, ASaveRunAgainAfterAFailedAddSendsNothingTwice) {
  Start();
  ASSERT_EQ(Load(), 0u);
  HashSlot& added = t.slots[3];
  added.addedHere = 1;
  added.handle = kHashHandleNew;
  added.active = 1;
  added.algorithm = 3;
  std::memset(added.digest, 0x38, 48);
  std::strcpy(added.name, "New Root");
  added.nameLength = 8;
  t.slots[0].active = 0;
  t.changeWord = kMarkChanged;
  // The add goes through, then the coprocessor refuses a second edit.
  std::strcpy(t.slots[2].name, "Lab Root B");
  t.slots[2].nameLength = 10;
  Override(0x04000038).status = 1;
  Override(0x04000038).skip = 1;
  Override(0x04000038).times = 1;
  EXPECT_EQ(Save(), kFailHashAdd);
  ForgetCommands();
  ASSERT_EQ(Save(), 0u);
  const auto sent = SettingCommands();
  EXPECT_EQ(Count(sent, 0x04000037), 0u) << "the active state was written already";
  EXPECT_EQ(Count(sent, 0x04000039), 0u) << "the old entry was deleted already";
  EXPECT_EQ(Count(sent, 0x04000038), 1u) << "only the add that failed";
  EXPECT_EQ(App().hashes.size(), 4u);
}

}  // namespace

namespace {

// A coprocessor handle of 0xFF is an ordinary handle: a hash added in the
// setup is known by its own word, not by that value.
TEST_F(HashTableTest, AHashWithHandle0xFFIsReplacedAndDeletedByItsHandle) {
  App().hashes[2].handle = 0xFF;
  App().nextHandle = 0x100;
  Start();
  ASSERT_EQ(Load(), 0u);
  ASSERT_EQ(+t.slots[2].handle, 0xFFu);
  EXPECT_EQ(+t.slots[2].addedHere, 0u);
  t.slots[2].active = 0;
  t.changeWord = kMarkChanged;
  ForgetCommands();
  ASSERT_EQ(Save(), 0u);
  EXPECT_EQ(SettingCommands(), (std::vector<uint32_t>{0x04000039, 0x04000038}));
  ASSERT_EQ(App().hashes.size(), 3u) << "replaced, not added beside it";
  EXPECT_FALSE(Held("Lab Root")->active);

  App().hashes[2].handle = 0xFF;  // as read again
  ASSERT_EQ(Load(), 0u);
  std::memset(&t.slots[2], 0, sizeof(HashSlot));
  t.changeWord = kMarkChanged;
  ForgetCommands();
  ASSERT_EQ(Save(), 0u);
  EXPECT_EQ(SettingCommands(), std::vector<uint32_t>{0x04000039});
  EXPECT_EQ(Held("Lab Root"), nullptr) << "a deleted root hash is no longer trusted";
}

// Replacing a customised hash deletes its entry first; when the coprocessor
// then refuses the new one, the old entry is added back and the table is
// read afresh at its next load. When even that is refused, the edit stays
// pending and the next save adds it.
TEST_F(HashTableTest, ARefusedReplacementPutsTheOldEntryBack) {
  struct Case {
    const char* what;
    uint32_t refusals;
    bool heldAfter;    // "Lab Root" on the coprocessor after the failed save
    bool activeAfter;  // its active state there
    bool reloadAfter;  // the table is read afresh at the next load
  };
  const Case cases[] = {
      {"the old entry goes back", 1, true, true, true},
      {"the old entry is refused too", 2, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    App().hashes.resize(2);
    App().hashes.push_back(
        CertificateHash{7, false, true, 1, sim::xcelon::Bytes(20, 0xC7), "Lab Root"});
    App().nextHandle = 8;
    ResetSettingsState();
    Start();
    ASSERT_EQ(Load(), 0u);
    t.slots[2].active = 0;
    t.changeWord = kMarkChanged;
    Override(0x04000038).status = 1;
    Override(0x04000038).skip = 0;
    Override(0x04000038).times = c.refusals;
    ForgetCommands();
    EXPECT_EQ(Save(), kFailHashAdd);
    const CertificateHash* held = Held("Lab Root");
    EXPECT_EQ(held != nullptr, c.heldAfter);
    if (held != nullptr) {
      EXPECT_EQ(held->active, c.activeAfter);
      EXPECT_EQ(held->digest, sim::xcelon::Bytes(20, 0xC7));
    }
    EXPECT_EQ(+t.changeWord, kMarkChanged);
    EXPECT_EQ(reloadRequest.certificateHashes, c.reloadAfter);
    App().overrides.clear();
    ASSERT_EQ(Load(), 0u);
    if (c.reloadAfter) {
      EXPECT_EQ(+t.changeWord, 0u) << "read afresh";
      EXPECT_EQ(+t.slots[2].active, 1u) << "the coprocessor's state is shown";
    } else {
      ForgetCommands();
      ASSERT_EQ(Save(), 0u);
      EXPECT_EQ(SettingCommands(), std::vector<uint32_t>{0x04000038}) << "only the add";
      ASSERT_NE(Held("Lab Root"), nullptr);
      EXPECT_FALSE(Held("Lab Root")->active);
    }
  }
}

}  // namespace
