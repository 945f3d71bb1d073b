// Compaction of the certificate hash table before it is listed: used slots
// move to the front in their order, and each keeps its saved copy beside it
// so that the save still compares like with like.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelvar/hostif/certificate_hashes.h"
#include "kelvar/setup/hash_list.h"

namespace {

using kelvar::CertificateHashTable;
using kelvar::HashSlot;

HashSlot Slot(char name, uint32_t isDefault) {
  HashSlot s{};
  s.handle = static_cast<uint32_t>(name);
  s.isDefault = isDefault;
  s.active = 1;
  s.digest[0] = static_cast<uint8_t>(name);
  s.algorithm = 1;
  s.nameLength = 1;
  s.name[0] = name;
  return s;
}

// The table as a string: a slot's name, '.' for an empty slot.
std::string Layout(const HashSlot* slots) {
  std::string out;
  for (uint32_t i = 0; i < kelvar::kHashSlots; ++i)
    out += kelvar::HashSlotEmpty(slots[i]) ? '.' : slots[i].name[0];
  return out;
}

struct Case {
  const char* what;
  std::string before;  // upper case: default hash, lower case: customised
  std::string after;
  uint32_t used, customised;
};

TEST(HashTableCompaction, Table) {
  const std::string empty(kelvar::kHashSlots, '.');
  const Case cases[] = {
      {"already compact", "ABc" + empty.substr(3), "ABc" + empty.substr(3), 3, 1},
      {"one hole", "A.Bc" + empty.substr(4), "ABc." + empty.substr(4), 3, 1},
      {"holes everywhere", ".a..B.c" + empty.substr(7), "aBc...." + empty.substr(7), 3, 2},
      {"last slot only", empty.substr(1) + "z", "z" + empty.substr(1), 1, 1},
      {"empty table", empty, empty, 0, 0},
  };
  for (const Case& c : cases) {
    CertificateHashTable table{};
    for (uint32_t i = 0; i < kelvar::kHashSlots; ++i)
      if (c.before[i] != '.') table.slots[i] = Slot(c.before[i], c.before[i] < 'a' ? 1 : 0);
    uint32_t customised = 99;
    EXPECT_EQ(kelvar::CompactHashTable(&table, nullptr, &customised), c.used) << c.what;
    EXPECT_EQ(customised, c.customised) << c.what;
    EXPECT_EQ(Layout(table.slots), c.after) << c.what;
    // Emptied places are wholly zero, not only their digests.
    for (uint32_t i = c.used; i < kelvar::kHashSlots; ++i) {
      HashSlot zero{};
      EXPECT_EQ(std::memcmp(&table.slots[i], &zero, sizeof zero), 0) << c.what << " slot " << i;
    }
  }
}

// A hash deleted in the list but not yet written leaves a hole whose saved
// copy still names it. After compaction every used slot still sits beside
// its own saved copy, and the hole beside the deleted hash's copy, so the
// save deletes exactly that hash.
TEST(HashTableCompaction, SavedCopyMovesAlong) {
  CertificateHashTable table{};
  HashSlot saved[kelvar::kHashSlots] = {};
  const char names[] = {'A', 'b', 'C', 'd'};
  for (int i = 0; i < 4; ++i)
    table.slots[i] = saved[i] = Slot(names[i], names[i] < 'a');
  table.slots[1] = HashSlot{};  // 'b' deleted locally
  uint32_t customised = 0;
  ASSERT_EQ(kelvar::CompactHashTable(&table, saved, &customised), 3u);
  EXPECT_EQ(Layout(table.slots).substr(0, 4), "ACd.");
  for (uint32_t i = 0; i < 3; ++i)
    EXPECT_EQ(std::memcmp(&table.slots[i], &saved[i], sizeof(HashSlot)), 0) << i;
  EXPECT_EQ(saved[3].name[0], 'b');
  EXPECT_TRUE(kelvar::HashSlotEmpty(table.slots[3]));
}

}  // namespace
