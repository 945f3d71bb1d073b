/*
 * Wraps the certificate-hash commands: list the handles, read one entry, switch its active state,
 * add, and delete. Each emits its checkpoint first. The reads make sure the bytes named by a count
 * or a length have arrived before copying them out.
 */
#include "kelvar/hostif/config_hashes.h"

#include "kelvar/hostif/wire_bytes.h"
#include "kelvar/hostif/wrapper_support.h"
#include "kelvar/platform/checkpoint.h"
#include "kelvar/platform/text.h"

namespace kelvar {

bool EnumerateHashHandles(uint32_t* count, uint32_t* handles) {
  Checkpoint(0xB02A);
  if (!HostIfCommand(0x0400002C, 0, 8)) return false;
  uint32_t n = GetLe32(ReplyPayload() + 4);
  // The count is cut before the length check. A count of 30 therefore checks only 8 + 4 × 23 = 100
  // bytes, and the handles past 23 are never read.
  if (n > kHashHandleSlots) n = kHashHandleSlots;
  if (!ReplyHolds(8 + 4 * n)) return false;
  for (uint32_t i = 0; i < n; ++i)
    handles[i] = GetLe32(ReplyPayload() + 8 + 4 * i);
  *count = n;
  return true;
}

bool GetHashEntry(uint32_t handle, HashEntry* entry) {
  Checkpoint(0xB02B);
  PutLe32(RequestPayload(), handle);
  if (!HostIfCommand(0x0400002D, 4, 4 + kHashEntryFixed)) return false;
  const uint8_t* reply = ReplyPayload() + 4;
  uint16_t length = GetLe16(reply + offsetof(HashEntry, nameLength));
  if (length > kHashNameSize) length = kHashNameSize;
  // The name length sits inside the fixed 75 bytes. Because it is cut to 80 first, a claim of 200
  // needs only 4 + 75 + 80 bytes to have arrived.
  if (!ReplyHolds(4 + kHashEntryFixed + length)) return false;
  CopyBytes(entry, reply, kHashEntryFixed);
  entry->nameLength = length;
  CopyReplyText(entry->name, kHashNameSize, reply + kHashEntryFixed, length);
  return true;
}

bool SetHashActiveState(uint32_t handle, uint32_t active) {
  Checkpoint(0xB02E);
  PutLe32(RequestPayload(), handle);
  PutLe32(RequestPayload() + 4, active);
  return HostIfCommand(0x04000037, 8, 4);
}

bool AddCertificateHash(uint32_t active, const uint8_t* digest, uint8_t algorithm,
                        uint16_t nameLength, const char* name) {
  Checkpoint(0xB02C);
  constexpr uint16_t kRequest = 4 + kHashDigestArea + 1 + 2 + kHashNameSize;
  static_assert(kRequest == 151);
  uint8_t* p = RequestPayload();
  // Zeroing the whole request first keeps the digest bytes past the algorithm's length, and the
  // name bytes past nameLength, at zero.
  FillBytes(p, 0, kRequest);
  PutLe32(p, active);
  CopyBytes(p + 4, digest, HashDigestLength(algorithm));
  p[68] = algorithm;
  if (nameLength > kHashNameSize) nameLength = kHashNameSize;
  PutLe16(p + 69, nameLength);
  CopyBytes(p + 71, name, nameLength);
  return HostIfCommand(0x04000038, kRequest, 4);
}

bool DeleteCertificateHash(uint32_t handle) {
  Checkpoint(0xB02D);
  PutLe32(RequestPayload(), handle);
  return HostIfCommand(0x04000039, 4, 4);
}

}  // namespace kelvar
