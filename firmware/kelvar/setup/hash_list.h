// The certificate hash list: view, add, delete and (de)activate the root
// certificate hashes of PKI provisioning, on the local copy of the table.
#pragma once

#include <stdint.h>

#include "kelvar/hostif/certificate_hashes.h"
#include "kelvar/ui/menu.h"

namespace kelvar {

// Customised hashes the coprocessor holds at most at a time.
constexpr uint32_t kMaxCustomHashes = 3;

// Moves the used slots of the table to its front, in their order, and the
// empty ones behind them. `saved` (the table as last read, or null) is
// reordered with it, slot for slot, so that the save still compares each
// slot with its own saved copy. Returns the used slots; *customised
// receives how many of them are not default hashes.
uint32_t CompactHashTable(CertificateHashTable* table, HashSlot* saved, uint32_t* customised);

// Runs the list below the menu `menu` titled `title` (the TLS PKI menu).
// Returns when the user leaves, or right after an add, a delete or a change
// of the active state, so that the caller writes the table at once.
void RunHashList(CertificateHashTable* table, const char* title, Menu* menu);

}  // namespace kelvar
