/*
 * Checks a provisioning block before anything is applied, and converts the PID, PPS and server
 * address that later steps use. CheckProvisioningBlock works in a fixed order and stops at the
 * first fault: the header fields, a bounds-checked walk to the end record, the presence of the XC
 * current password, then every XC record and then every applied manageability record, in list
 * order. All iteration goes through NextProvisioningVariable with a cursor that starts at 0 and
 * afterwards holds the next record's block offset. Each view's data points into the caller's
 * block. The manageability pass also carries state from record to record: a custom hash count and
 * the host and domain name lengths.
 */
#include "kelvar/provision/provisioning_block.h"

#include "kelvar/hostif/pid_pps.h"
#include "kelvar/hostif/wire_bytes.h"
#include "kelvar/platform/text.h"

namespace kelvar {

namespace {

// Upper bound for the header's record size field. ProvisioningHeaderValid only range-checks that
// field, and the walk never uses it to step between records.
constexpr uint16_t kRecordSizeMax = 10;

// Rounds a data length up to the next multiple of 4, which is the step between records: 5 gives 8,
// 8 stays 8 and 0 stays 0. The sum is done in 32 bits, so 0xFFFF gives 0x10000 without wrapping.
uint32_t Padded(uint16_t length) {
  return (static_cast<uint32_t>(length) + 3u) & ~3u;
}

// Offset of the first variable, or 0 when the header's offset leaves no room
// for a record header inside the block.
uint32_t FirstVariableOffset(const uint8_t* block) {
  // The header's 16-bit value counts from kProvisioningRecordStart, so a value of 20 read at byte
  // 34 puts the first record at block offset 36.
  return kProvisioningRecordStart + GetLe16(block + kProvisioningVariablesOffset);
}

// True when an 8-byte record header starting at `offset` ends within the 1024 bytes: offset 1016
// passes and 1017 fails.
bool RecordHeaderInside(uint32_t offset) {
  return offset + sizeof(ProvisioningVariable) <= kProvisioningBlockSize;
}

// Reads the three little-endian header fields and skips the reserved word. The caller must first
// have checked RecordHeaderInside. The data length is not bounded here.
void ReadRecord(const uint8_t* block, uint32_t offset, VariableView& view) {
  view.module = GetLe16(block + offset);
  view.id = GetLe16(block + offset + 2);
  view.length = GetLe16(block + offset + 4);
  view.data = block + offset + sizeof(ProvisioningVariable);
}

// Only all three fields zero ends the list. A record with module and id 0 but a nonzero length is
// stepped over like any other.
bool IsEndRecord(const VariableView& view) {
  return view.module == 0 && view.id == 0 && view.length == 0;
}

// A one-byte setting: exactly one data byte, at most `maximum`. A longer datum
// would be cut to its first byte; an empty one has no byte to read.
bool OneByte(const VariableView& view, uint8_t maximum) {
  return view.length == 1 && view.data[0] <= maximum;
}

// A value of 1 to 4 data bytes (its field is 32 bits) that must not exceed
// what the command carries: a larger one would be cut.
bool FitsValue(const VariableView& view, uint32_t maximum) {
  // ProvisioningValue assembles the bytes little-endian, so 0x10 0x27 gives 10000, which is within
  // 0xFFFF. A 3-byte 00 00 01 gives 65536 and fails.
  return view.length >= 1 && view.length <= 4 && ProvisioningValue(view) <= maximum;
}

// Inclusive bounds on the data length only; the contents are not looked at.
bool LengthBetween(const VariableView& view, uint16_t low, uint16_t high) {
  return view.length >= low && view.length <= high;
}

// A text of `low` to `high` data bytes that still holds at least `low`
// characters once it ends at its first zero byte: a passcode of zero bytes
// is as empty as no passcode.
bool TextBetween(const VariableView& view, uint16_t low, uint16_t high) {
  // Data "AB" followed by two zero bytes (length 4) passes 1..33 with a text length of 2. Data
  // starting with a zero byte has a text length of 0 and fails.
  return LengthBetween(view, low, high) && ProvisioningTextLength(view) >= low;
}

// Digest size per algorithm code. Any code other than 1, 2 or 3 gives 0, so ParseCustomHashEntry
// then reads the name length straight after the algorithm byte.
uint8_t DigestBytes(uint8_t algorithm) {
  return algorithm == 1 ? 20 : algorithm == 2 ? 32 : algorithm == 3 ? 48 : 0;
}

// Upper-cases letters and keeps digits; stops at the length or at a zero
// byte. Returns the characters taken, or -1 for any other character or for
// more than `capacity` characters.
int32_t NormaliseIdentifier(const uint8_t* text, uint16_t length, char* out, uint32_t capacity) {
  uint32_t count = 0;
  for (uint16_t i = 0; i < length && text[i] != 0; ++i) {
    char c = static_cast<char>(text[i]);
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    bool letter = c >= 'A' && c <= 'Z';
    bool digit = c >= '0' && c <= '9';
    // A dash or a space fails here, so an identifier written with separators is refused rather
    // than stripped.
    if (!letter && !digit) return -1;
    // Checked before the store, so `out` never gets more than `capacity` characters. Exactly
    // `capacity` characters followed by a zero byte, or by the end of the data, still succeeds:
    // "ab12" plus two zero bytes gives "AB12" and returns 4.
    if (count == capacity) return -1;
    out[count++] = c;
  }
  return static_cast<int32_t>(count);
}

// Two upper-case hex digits, high nibble first, with no terminator: 0x3A gives "3A".
void PutHexByte(char* at, uint8_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  at[0] = kDigits[value >> 4];
  at[1] = kDigits[value & 0xF];
}

// Appends the decimal form of `value` (0-255) at `at`; returns the characters written.
uint32_t PutDecimalByte(char* at, uint8_t value) {
  char digits[3];
  uint32_t count = 0;
  // The do-while still writes "0" for a zero value. Digits are gathered least significant first
  // and then reversed: 205 collects '5', '0', '2' and writes "205".
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value = static_cast<uint8_t>(value / 10);
  } while (value != 0);
  for (uint32_t i = 0; i < count; ++i)
    at[i] = digits[count - 1 - i];
  return count;
}

// These texts are shared by the per-variable and block-wide checks, so a host name reads the same
// whether its own length or the joined FQDN failed.
const char kCustomHashInvalidText[] = "#C0fError: Invalid Custom Hash Entry\n";
const char kHostNameInvalidText[] = "#C0fError: Host Name is too large.\n";
const char kDomainNameInvalidText[] = "#C0fError: Domain Name is too large.\n";

// Kind 0 prints the text as it stands. Verdicts of kind 0xFF, which name a piece for the "Error
// applying" report, are built inline where they are needed.
VariableVerdict Valid() {
  return {true, nullptr, 0};
}
VariableVerdict Invalid(const char* text) {
  return {false, text, 0};
}

}  // namespace

const char kHeaderInvalidText[] = "#C0fProvisioning data record header is invalid\n";
const char kMissingCurrentPasswordText[] =
    "#C0fProvisioning data missing current Tarel(R) XC password\n";

// Sums the byte codes of `count` characters in 32 bits, and PidPpsCheckCharacter turns the sum
// into one character. Callers compare it with the character that follows the span.
char ProvisioningCheckCharacter(const char* span, uint32_t count) {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < count; ++i)
    sum += static_cast<uint8_t>(span[i]);
  return PidPpsCheckCharacter(sum);
}

bool ProvisioningHeaderValid(const uint8_t* block) {
  uint16_t recordSize = GetLe16(block + kProvisioningRecordSizeOffset);
  // All three are required. A block whose pending flag is cleared is refused just like a malformed
  // one.
  return (block[kProvisioningFlagsOffset] & kProvisioningPending) != 0 && recordSize >= 1 &&
         recordSize <= kRecordSizeMax && GetLe16(block + kProvisioningVariablesOffset) != 0;
}

bool ProvisioningWalkValid(const uint8_t* block) {
  uint32_t offset = FirstVariableOffset(block);
  // Every step moves forward by at least 8 bytes, so the loop ends within the block.
  while (RecordHeaderInside(offset)) {
    VariableView view;
    ReadRecord(block, offset, view);
    if (IsEndRecord(view)) return true;
    uint32_t next = offset + sizeof(ProvisioningVariable) + Padded(view.length);
    // The data itself must lie inside the block; the padding of the last
    // record before the end of the block may not.
    if (offset + sizeof(ProvisioningVariable) + view.length > kProvisioningBlockSize) return false;
    offset = next;
  }
  // Running off the block without meeting an end record fails, as does a first offset that already
  // leaves no room for a header.
  return false;
}

bool NextProvisioningVariable(const uint8_t* block, uint32_t& cursor, VariableView& view) {
  // Real record offsets are at least 16, so a cursor of 0 can only mean "start".
  uint32_t offset = cursor == 0 ? FirstVariableOffset(block) : cursor;
  if (!RecordHeaderInside(offset)) return false;
  ReadRecord(block, offset, view);
  if (IsEndRecord(view)) return false;
  // The same data bound as the walk, so iteration stops rather than hand out a view whose data
  // runs past byte 1024.
  if (offset + sizeof(ProvisioningVariable) + view.length > kProvisioningBlockSize) return false;
  // A record at 36 with length 5 moves the cursor to 36 + 8 + 8 = 52.
  cursor = offset + sizeof(ProvisioningVariable) + Padded(view.length);
  return true;
}

// Returns the first match in list order. Later duplicates are not seen here, though the passes in
// CheckProvisioningBlock check each of them.
bool FindProvisioningVariable(const uint8_t* block, uint16_t module, uint16_t id,
                              VariableView& view) {
  uint32_t cursor = 0;
  while (NextProvisioningVariable(block, cursor, view)) {
    if (view.module == module && view.id == id) return true;
  }
  return false;
}

// Byte i is shifted by 8*i and bytes past the fourth are ignored: 0x01 0x02 gives 513, and length
// 0 gives 0.
uint32_t ProvisioningValue(const VariableView& view) {
  uint32_t value = 0;
  for (uint16_t i = 0; i < view.length && i < 4; ++i) {
    value |= static_cast<uint32_t>(view.data[i]) << (8 * i);
  }
  return value;
}

uint16_t ProvisioningTextLength(const VariableView& view) {
  uint16_t n = 0;
  while (n < view.length && view.data[n] != 0)
    ++n;
  return n;
}

// Ids 0, 9, 14, 30 and anything above 35 are skipped by the block check and get no verdict.
bool ManageabilityVariableApplied(uint16_t id) {
  return id != 0 && id != 9 && id != 14 && id != 30 && id <= MV_LAST;
}

VariableVerdict CheckXcVariable(const VariableView& view) {
  switch (view.id) {
    case XV_CURRENT_PASSWORD:
      // Only the upper bound is checked: exactly 32 bytes passes, and so does an empty password.
      return view.length <= kProvisioningPasswordMax
                 ? Valid()
                 : Invalid("#C0fError: Current Tarel(R) XC password invalid.\n");
    case XV_NEW_PASSWORD:
      return view.length <= kProvisioningPasswordMax
                 ? Valid()
                 : Invalid("#C0fError: New Tarel(R) XC password invalid.\n");
    case XV_LOCAL_FW_UPDATE:
      // These two failures carry kind 0xFF with a piece name instead of a full error line.
      return FitsValue(view, 0xFF) ? Valid() : VariableVerdict{false, "#C0fLocal FW Update", 0xFF};
    case XV_POWER_PACKAGE:
      return LengthBetween(view, 1, kPowerPackageIdSize)
                 ? Valid()
                 : VariableVerdict{false, "#C0fPower Packages", 0xFF};
    default:
      return Valid();
  }
}

bool FqdnJoinFits(uint16_t hostLength, bool domainGiven, uint16_t domainLength) {
  // Host 64 plus a dot plus a domain of 191 gives 256, which fits; a domain of 192 gives 257 and
  // is refused. Without a domain, no dot is counted.
  uint32_t total = hostLength + (domainGiven ? 1u + domainLength : 0u);
  return total <= kProvisioningLongText;
}

BlockVerdict CheckProvisioningBlock(const uint8_t* block) {
  if (!ProvisioningHeaderValid(block) || !ProvisioningWalkValid(block)) {
    // Module and id 0 mark a fault in the header or the walk.
    return {false, 0, 0, {false, kHeaderInvalidText, 0}};
  }
  VariableView view;
  // The current password must exist before any record is judged, and its absence is reported
  // against the XC module and id 1.
  if (!FindProvisioningVariable(block, PM_XC, XV_CURRENT_PASSWORD, view)) {
    return {false, PM_XC, XV_CURRENT_PASSWORD, {false, kMissingCurrentPasswordText, 0}};
  }
  uint32_t cursor = 0;
  while (NextProvisioningVariable(block, cursor, view)) {
    if (view.module != PM_XC) continue;
    VariableVerdict verdict = CheckXcVariable(view);
    if (!verdict.valid) return {false, view.module, view.id, verdict};
  }
  uint32_t hashes = 0;
  uint16_t hostLength = 0, domainLength = 0;
  bool domainGiven = false;
  cursor = 0;
  while (NextProvisioningVariable(block, cursor, view)) {
    if (view.module != PM_MANAGEABILITY || !ManageabilityVariableApplied(view.id)) continue;
    VariableVerdict verdict = CheckManageabilityVariable(view);
    if (verdict.valid && view.id == MV_CUSTOM_HASH_ENTRY) {
      // An empty entry resets the count. Entries E, E, empty, E, E, E count 1, 2, 0, 1, 2, 3 and
      // pass; four entries in a row reach 4 and fail.
      hashes = view.length == 0 ? 0 : hashes + 1;
      if (hashes > kCustomHashesMax) verdict = Invalid(kCustomHashInvalidText);
    } else if (verdict.valid && view.id == MV_HOST_NAME) {
      // Each check uses the other name's length as seen so far, so the joined length is checked
      // whichever name comes last. A repeated host name replaces the earlier length.
      hostLength = ProvisioningTextLength(view);
      if (!FqdnJoinFits(hostLength, domainGiven, domainLength))
        verdict = Invalid(kHostNameInvalidText);
    } else if (verdict.valid && view.id == MV_DOMAIN_NAME) {
      domainGiven = true;
      domainLength = ProvisioningTextLength(view);
      if (!FqdnJoinFits(hostLength, domainGiven, domainLength)) {
        verdict = Invalid(kDomainNameInvalidText);
      }
    }
    if (!verdict.valid) return {false, view.module, view.id, verdict};
  }
  return {true, 0, 0, Valid()};
}

VariableVerdict CheckManageabilityVariable(const VariableView& view) {
  // Receives the normalised PID or PPS, which is then discarded. At 32 bytes it also holds the 8
  // PID characters.
  char scratch[kPpsLength];
  switch (view.id) {
    case MV_PID:
      return NormalisePid(view.data, view.length, scratch)
                 ? Valid()
                 : VariableVerdict{false, "#C0fPID", 0xFF};
    case MV_PPS:
      return NormalisePps(view.data, view.length, scratch)
                 ? Valid()
                 : VariableVerdict{false, "#C0fPPS", 0xFF};
    case MV_PKI_DNS_SUFFIX:
      return view.length <= kProvisioningLongText ? Valid()
                                                  : Invalid("#C0fError: PKI DNS Suffix invalid\n");
    case MV_CONFIG_SERVER_FQDN:
      return view.length <= kProvisioningLongText
                 ? Valid()
                 : Invalid("#C0fError: Configuration Server FQDN invalid\n");
    case MV_REMOTE_CONFIGURATION:
      return OneByte(view, 1) ? Valid()
                              : Invalid("#C0fError: Remote Configuration en/dis invalid\n");
    case MV_DEFAULT_HASH_ENABLE:
      return OneByte(view, 1) ? Valid() : Invalid("#C0fError: Default Hash enable invalid\n");
    case MV_CUSTOM_HASH_CONFIG:
      return OneByte(view, 2) ? Valid() : Invalid("#C0fError: Custom Hash config invalid.\n");
    case MV_CUSTOM_HASH_ENTRY: {
      // An empty record empties the gathered list; any other must hold a whole entry.
      if (view.length == 0) return Valid();
      CustomHashEntry entry;
      bool ok = LengthBetween(view, 22, 80) && ParseCustomHashEntry(view.data, view.length, entry);
      // Only the verdict is kept, so the parsed copy is cleared before returning.
      FillBytes(&entry, 0, sizeof entry);
      return ok ? Valid() : Invalid(kCustomHashInvalidText);
    }
    case MV_SOL_IDER:
      return OneByte(view, 0xFF) ? Valid() : Invalid("#C0fError: SOL/IDER config invalid.\n");
    case MV_HOST_NAME:
      // This checks the raw length, zero bytes included; the joined FQDN check later uses the text
      // length.
      return view.length <= kProvisioningHostNameMax ? Valid() : Invalid(kHostNameInvalidText);
    case MV_DOMAIN_NAME:
      return view.length <= kProvisioningLongText ? Valid() : Invalid(kDomainNameInvalidText);
    case MV_DHCP_MODE:
      return OneByte(view, 2) ? Valid() : Invalid("#C0fError: DHCP invalid.\n");
    case MV_IDLE_TIMEOUT:
      return FitsValue(view, 0xFFFF) ? Valid() : Invalid("#C0fError: Idle timeout invalid.\n");
    case MV_PROVISION_MODE:
      // Bytes 02 00 pass; a value of 3 fails.
      return LengthBetween(view, 1, 2) && ProvisioningValue(view) <= 2
                 ? Valid()
                 : Invalid("#C0fError: Provision Mode invalid.\n");
    case MV_SERVER_ADDRESS: {
      char text[kServerAddressTextSize];
      // The formatted text is thrown away; only data lengths 4 and 16 pass.
      return FormatProvisioningServerAddress(view.data, view.length, text)
                 ? Valid()
                 : Invalid("#C0fError: Provisioning server address invalid.\n");
    }
    case MV_SERVER_PORT:
      return FitsValue(view, 0xFFFF) ? Valid()
                                     : Invalid("#C0fError: Provisioning server port invalid.\n");
    case MV_IPV4_PARAMETERS:
      return LengthBetween(view, 1, kIpv4ParametersSize)
                 ? Valid()
                 : Invalid("#C0fError: IPV4 parameters invalid.\n");
    case MV_VLAN:
      return LengthBetween(view, 1, kIpv4ParametersSize)
                 ? Valid()
                 : Invalid("#C0fError: VLAN data invalid.\n");
    case MV_PASSWORD_POLICY:
      return LengthBetween(view, 1, 4) ? Valid()
                                       : Invalid("#C0fError: password policy data invalid.\n");
    case MV_IPV6_SETTINGS:
      return LengthBetween(view, 1, kIpv6VariableMax) ? Valid()
                                                      : Invalid("#C0fError: IPV6 data invalid.\n");
    case MV_SHARED_FQDN:
      return OneByte(view, 1) ? Valid() : Invalid("#C0fError: Shared FQDN invalid.\n");
    case MV_DYNAMIC_DNS:
      return OneByte(view, 1) ? Valid() : Invalid("#C0fError: DDNS value invalid.\n");
    case MV_KVM_STATE:
      return OneByte(view, 1) ? Valid() : Invalid("Error: KVM state invalid.\n");
    case MV_OPT_IN_USER:
      // The one-byte datum cannot carry the "All" value of the setting; only
      // the two plain values are taken.
      return OneByte(view, 1) ? Valid() : Invalid("#C0fError: Opt-in user data invalid.\n");
    case MV_OPT_IN_REMOTE:
      return OneByte(view, 1) ? Valid() : Invalid("#C0fError: Opt-in remote data invalid.\n");
    case MV_PROVISIONING_HALT:
      return OneByte(view, 1) ? Valid()
                              : Invalid("#C0fError: XC provisioning Halt data invalid.\n");
    case MV_MANUAL_SETUP:
      return OneByte(view, 1) ? Valid()
                              : Invalid("#C0fError: Manual setup and config data invalid.\n");
    case MV_SUPPORT_CHANNEL:
      return LengthBetween(view, 1, 61)
                 ? Valid()
                 : Invalid("#C0fError: Support channel description invalid.\n");
    case MV_ACCOUNT_NUMBER:
      return TextBetween(view, 1, 33) ? Valid()
                                      : Invalid("#C0fError: Service account number invalid.\n");
    case MV_ENROLLMENT_PASSCODE:
      return TextBetween(view, 1, 33) ? Valid()
                                      : Invalid("#C0fError: Enrollment passcode invalid.\n");
    case MV_SERVICE_TYPE:
      return LengthBetween(view, 1, 4) ? Valid() : Invalid("#C0fError: Service type invalid.\n");
    case MV_SERVICE_PROVIDER:
      return view.length <= kServiceProviderIdSize
                 ? Valid()
                 : Invalid("#C0fError: Service Provider ID invalid.\n");
    default:
      return Valid();  // not applied; nothing to check
  }
}

bool NormalisePid(const uint8_t* text, uint16_t length, char out[kPidLength]) {
  char pid[kPidLength];
  // NormaliseIdentifier stops at a zero byte, so eight characters followed by padding zeros in a
  // longer record still count as 8. `out` is written only on success, while the local copy is
  // wiped on both paths.
  bool ok = NormaliseIdentifier(text, length, pid, kPidLength) == kPidLength &&
            ProvisioningCheckCharacter(pid, kPidLength - 1) == pid[kPidLength - 1];
  if (ok) CopyBytes(out, pid, kPidLength);
  FillBytes(pid, 0, sizeof pid);
  return ok;
}

bool NormalisePps(const uint8_t* text, uint16_t length, char out[kPpsLength]) {
  char pps[kPpsLength];
  bool ok = NormaliseIdentifier(text, length, pps, kPpsLength) == kPpsLength;
  // The 32 characters form eight groups of four, and each group's fourth character checks its
  // first three. Because `ok` is in the loop condition, the loop stops at the first bad group.
  for (uint32_t group = 0; ok && group < kPpsLength / kPpsGroup; ++group) {
    const char* span = pps + group * kPpsGroup;
    ok = ProvisioningCheckCharacter(span, kPpsGroup - 1) == span[kPpsGroup - 1];
  }
  if (ok) CopyBytes(out, pps, kPpsLength);
  FillBytes(pps, 0, sizeof pps);
  return ok;
}

bool FormatProvisioningServerAddress(const uint8_t* data, uint16_t length,
                                     char text[kServerAddressTextSize]) {
  // Zero-filling first leaves a terminator: the longest IPv4 form is 15 characters and the IPv6
  // form 39, both within 46.
  FillBytes(text, 0, kServerAddressTextSize);
  if (length == 4) {
    uint32_t at = 0;
    for (int i = 3; i >= 0; --i) {
      at += PutDecimalByte(text + at, data[i]);
      if (i != 0) text[at++] = '.';
    }
    return true;
  }
  if (length == 16) {
    // Eight groups of two bytes, from the last byte to the first: 39 characters.
    uint32_t at = 0;
    for (int i = 15; i >= 0; --i) {
      PutHexByte(text + at, data[i]);
      at += 2;
      // A colon follows every byte with an even index except the last. This gives seven colons
      // between eight groups of four digits: 32 + 7 = 39.
      if (i % 2 == 0 && i != 0) text[at++] = ':';
    }
    return true;
  }
  return false;
}

bool ParseCustomHashEntry(const uint8_t* data, uint16_t length, CustomHashEntry& entry) {
  // Cleared first, so a failed parse leaves no partial data in `entry`.
  FillBytes(&entry, 0, sizeof entry);
  if (length < 1) return false;
  entry.algorithm = data[0];
  uint32_t digest = DigestBytes(entry.algorithm);
  uint32_t nameLengthAt = 1 + digest;
  // The name-length byte must lie inside the data. For algorithm 1 it sits at index 21, so the
  // data needs at least 22 bytes.
  if (nameLengthAt >= length) return false;
  uint32_t nameLength = data[nameLengthAt];
  // The name must fit both the 80-byte area and the data: algorithm 2 with 40 bytes puts the name
  // length at index 33, allowing a name of up to 6 bytes.
  if (nameLength > kCustomHashNameMax || nameLengthAt + 1 + nameLength > length) return false;
  // For an unknown algorithm, `digest` is 0 and nothing is copied.
  CopyBytes(entry.digest, data + 1, static_cast<uint16_t>(digest));
  entry.nameLength = static_cast<uint16_t>(nameLength);
  CopyBytes(entry.name, data + nameLengthAt + 1, static_cast<uint16_t>(nameLength));
  return true;
}

}  // namespace kelvar
