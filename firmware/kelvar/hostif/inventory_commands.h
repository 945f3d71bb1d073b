// Inventory table group (0x02): a platform table sent in chunks, and the
// CRC-32 fingerprint the coprocessor keeps of each table. Table types: 1 ASF,
// 2 FRU, 3 SMBIOS, 4 media. The link must be open.
#pragma once

#include <stdint.h>

namespace kelvar {

// Buffer offset of the table bytes (behind the header and the 12 bytes of
// table type, offset and chunk length).
constexpr uint16_t kTableDataOffset = 24;
// The most table bytes that stand in MessageBuffer behind that offset.
constexpr uint16_t kTableAreaSize = 8192 - kTableDataOffset;

// Checkpoint 0xB012. Sends the `length` table bytes that stand in
// MessageBuffer from offset 24 (0x02000000), in chunks of at most
// maxTransferLength, each starting at the end offset the coprocessor reported
// for the one before (the first byte it has not taken). The table is copied
// to an area of its own first, since the exchanges overwrite the buffer. A
// table longer than the area behind offset 24 fails at once: its bytes cannot
// be there. A reply that takes nothing, or more than was sent, fails.
bool WriteInventoryTable(uint32_t tableType, uint16_t length);
// The same for a table kept in an area of the caller's (not MessageBuffer):
// each chunk is copied to offset 24 before it is sent.
bool WriteInventoryTableFrom(uint32_t tableType, const uint8_t* table, uint16_t length);

// Checkpoint 0xB010; 0x02000001 with one 4-byte item.
bool SetInventoryFingerprint(uint32_t tableType, uint32_t fingerprint);

// Checkpoint 0xB011; 0x02000002 built and received in a 41-byte buffer of its
// own. No stored fingerprint (status 5), or an item count other than 1, gives
// 0xFFFFFFFF and success.
bool GetInventoryFingerprint(uint32_t tableType, uint32_t* fingerprint);

}  // namespace kelvar
