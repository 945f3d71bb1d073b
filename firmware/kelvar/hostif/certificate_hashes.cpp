#include "kelvar/hostif/certificate_hashes.h"

#include "kelvar/hostif/host_if_link.h"
#include "kelvar/hostif/settings_common.h"
#include "kelvar/mailbox/firmware_rules.h"
#include "kelvar/mailbox/kernel_messages.h"
#include "kelvar/platform/text.h"

namespace kelvar {

CertificateHashTable gCertificateHashes;
HashSlot savedCertificateHashes[kHashSlots];
uint32_t certificateHashLoads;

void ResetCertificateHashState() {
  FillBytes(&gCertificateHashes, 0, sizeof(gCertificateHashes));
  FillBytes(savedCertificateHashes, 0, sizeof(savedCertificateHashes));
  certificateHashLoads = 0;
}

bool HashSlotEmpty(const HashSlot& slot) {
  for (uint8_t b : slot.digest)
    if (b != 0) return false;
  return true;
}

namespace {

// Digest bytes the table keeps for an algorithm: SHA1, SHA256, SHA384; none
// for any other value.
uint16_t SlotDigestLength(uint8_t algorithm) {
  return algorithm >= 1 && algorithm <= 3 ? HashDigestLength(algorithm) : 0;
}

// Reads every entry the coprocessor holds into the table's slots, in the
// order of its handles.
FailureCode ReadEntries(CertificateHashTable* table) {
  uint32_t handles[kHashSlots];
  uint32_t count = 0;
  if (!EnumerateHashHandles(&count, handles)) return kFailHashHandles;
  FillBytes(table->slots, 0, sizeof(table->slots));
  for (uint32_t i = 0; i < count; ++i) {
    HashEntry entry;
    if (!GetHashEntry(handles[i], &entry)) return kFailHashEntry;
    HashSlot& slot = table->slots[i];
    slot.addedHere = 0;
    slot.handle = handles[i];
    slot.isDefault = entry.isDefault;
    slot.active = entry.isActive;
    CopyBytes(slot.digest, entry.digest, SlotDigestLength(entry.algorithm));
    slot.algorithm = entry.algorithm;
    slot.nameLength = entry.nameLength;
    FillBytes(slot.name, 0, kHashNameSize);
    CopyBytes(slot.name, entry.name, entry.nameLength);
  }
  return 0;
}

bool SameSlot(const HashSlot& a, const HashSlot& b) {
  return CompareBytes(&a, &b, sizeof(HashSlot)) == 0;
}

// The saved slot that holds the same coprocessor entry as `slot`: one read
// from the coprocessor with the same handle; for a slot added here (no
// handle yet), the same content, which is how a slot already written by an
// earlier, interrupted save is known.
int FindSaved(const HashSlot& slot) {
  for (uint16_t j = 0; j < kHashSlots; ++j) {
    const HashSlot& saved = savedCertificateHashes[j];
    if (HashSlotEmpty(saved) || saved.addedHere != slot.addedHere) continue;
    if (slot.addedHere ? SameSlot(saved, slot) : saved.handle == slot.handle) return j;
  }
  return -1;
}

bool HeldByTable(const CertificateHashTable* table, uint32_t handle) {
  for (const HashSlot& slot : table->slots)
    if (!HashSlotEmpty(slot) && !slot.addedHere && slot.handle == handle) return true;
  return false;
}

bool AddEntry(const HashSlot& slot) {
  return AddCertificateHash(slot.active, slot.digest, slot.algorithm, slot.nameLength, slot.name);
}

// Records in the saved copy what the coprocessor now holds, so that a save
// interrupted later and run again does not send it twice.
void Remember(const HashSlot& slot, int at) {
  if (at < 0)
    for (uint16_t j = 0; j < kHashSlots && at < 0; ++j)
      if (HashSlotEmpty(savedCertificateHashes[j])) at = j;
  if (at >= 0) CopyBytes(&savedCertificateHashes[at], &slot, sizeof(HashSlot));
}

FailureCode WriteChanges(const CertificateHashTable* table) {
  // Entries the user deleted: held before, in no slot now.
  for (HashSlot& saved : savedCertificateHashes) {
    if (HashSlotEmpty(saved) || saved.addedHere || HeldByTable(table, saved.handle)) continue;
    if (!DeleteCertificateHash(saved.handle)) return kFailHashDelete;
    FillBytes(&saved, 0, sizeof(saved));
  }
  for (const HashSlot& slot : table->slots) {
    if (HashSlotEmpty(slot)) continue;
    const int at = FindSaved(slot);
    if (slot.isDefault == 1) {
      // A default hash can only be switched on or off.
      if (at < 0 || savedCertificateHashes[at].active == slot.active) continue;
      if (!SetHashActiveState(slot.handle, slot.active)) return kFailHashActiveState;
      savedCertificateHashes[at].active = slot.active;
      continue;
    }
    if (at >= 0 && SameSlot(savedCertificateHashes[at], slot)) continue;
    // A changed entry is replaced: the old one goes first, so that a
    // coprocessor that keeps one entry per digest, or has no room for a
    // second, takes the new one.
    HashSlot old;
    const bool replacing = at >= 0;
    if (replacing) {
      CopyBytes(&old, &savedCertificateHashes[at], sizeof(HashSlot));
      if (!DeleteCertificateHash(old.handle)) return kFailHashDelete;
      FillBytes(&savedCertificateHashes[at], 0, sizeof(HashSlot));
    }
    if (!AddEntry(slot)) {
      // Refused: put the old entry back rather than leave the user's hash
      // deleted. It comes back under a handle the table does not know, so
      // the table is read afresh at its next load. When even that is
      // refused, the edit stays pending and a later save adds it.
      if (replacing && AddEntry(old)) reloadRequest.certificateHashes = true;
      return kFailHashAdd;
    }
    Remember(slot, at);
  }
  return 0;
}

}  // namespace

FailureCode LoadCertificateHashes(CertificateHashTable* table) {
  uint32_t caps = 0;
  if (!GetCapabilities(&caps)) return kFailLinkOpen;
  uint32_t word = 0;
  if (!GetFeatureRuleWord(&word)) return kFailRuleRead;
  uint32_t offers = 0;
  const bool offered = GetRule(kRuleRemoteOffers, &offers, 4) && (offers & kOffersProvisioning);
  if ((word & kFeatureWordNoSettings) || !offered) {
    ++certificateHashLoads;
    return 0;
  }
  if (!OpenHostIfLink()) return kFailLinkOpen;
  if (reloadRequest.certificateHashes || certificateHashLoads == 0) table->changeWord = 0;
  reloadRequest.certificateHashes = false;

  FailureCode code = 0;
  if (!Marked(table->changeWord)) {
    code = ReadEntries(table);
    if (code == 0) CopyBytes(savedCertificateHashes, table->slots, sizeof(table->slots));
  }
  ++certificateHashLoads;
  if (!CloseHostIfLink() && code == 0) code = kFailLinkClose;
  return code;
}

FailureCode SaveCertificateHashes(CertificateHashTable* table) {
  uint32_t caps = 0;
  if (!GetCapabilities(&caps)) return kFailLinkOpen;
  uint32_t word = 0;
  if (!GetFeatureRuleWord(&word)) return kFailRuleRead;
  // A feature set that takes no settings writes nothing; the user's edits
  // stay marked rather than being dropped as if written.
  if (!FeatureSettingsWritable(word)) return 0;
  if (!OpenHostIfLink()) return kFailLinkOpen;
  if (Marked(table->changeWord)) {
    if (FailureCode code = WriteChanges(table)) {
      CloseHostIfLink();
      return code;
    }
  }
  table->changeWord &= ~kMarkChanged;
  CloseHostIfLink();
  return 0;
}

}  // namespace kelvar
