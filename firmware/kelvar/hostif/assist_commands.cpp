#include "kelvar/hostif/assist_commands.h"

#include "kelvar/hostif/wire_bytes.h"
#include "kelvar/hostif/wrapper_support.h"
#include "kelvar/platform/checkpoint.h"
#include "kelvar/platform/text.h"

namespace kelvar {

namespace {

// Walks a reply from a reply offset to the end of the bytes received. Every
// read checks that its bytes are there; the first that is not marks the walk
// failed and makes every later read a no-op. With null destinations a walk
// only checks.
struct WireReader {
  uint32_t at;
  uint32_t end;
  bool ok;
};

WireReader StartWalk(uint16_t replyOffset) {
  return WireReader{replyOffset, HostIfReplyLength(), true};
}

const uint8_t* Take(WireReader& r, uint32_t n) {
  if (!r.ok || r.at + n > r.end) {
    r.ok = false;
    return nullptr;
  }
  const uint8_t* p = ReplyPayload() + r.at;
  r.at += n;
  return p;
}

uint32_t TakeU32(WireReader& r) {
  const uint8_t* p = Take(r, 4);
  return p ? GetLe32(p) : 0;
}

void TakeRaw(WireReader& r, uint8_t* destination, uint16_t n) {
  const uint8_t* p = Take(r, n);
  if (p && destination) CopyBytes(destination, p, n);
}

// A WireText into a FixedText, keeping at most `keep` bytes of it.
void TakeText(WireReader& r, FixedText* destination, uint16_t keep = kAssistTextArea) {
  const uint8_t* head = Take(r, 2);
  if (!head) return;
  const uint16_t length = GetLe16(head);
  const uint8_t* p = Take(r, length);
  if (!p || !destination) return;
  destination->length = length;
  FillBytes(destination->text, 0, kAssistTextArea);
  CopyBytes(destination->text, p, length < keep ? length : keep);
}

// Sends a command. On failure its status is reported (the listed checkpoint,
// or nothing) and handed to `status` (when given). The success checkpoint is
// the caller's (Succeeded), once it knows the reply can be used.
bool Exchange(uint32_t command, uint16_t requestLength, uint16_t minReply,
              const StatusCheckpoint* report, uint16_t reportCount, uint32_t* status) {
  if (HostIfCommand(command, requestLength, minReply)) return true;
  if (report != nullptr) ReportStatus(false, HostIfStatus(), report, reportCount);
  if (status != nullptr) *status = HostIfStatus();
  return false;
}
template <uint16_t N>
bool Exchange(uint32_t command, uint16_t requestLength, uint16_t minReply,
              const StatusCheckpoint (&report)[N], uint32_t* status) {
  return Exchange(command, requestLength, minReply, report, N, status);
}

// The success report: checkpoint 0.
bool Succeeded() {
  ReportStatus(true, 0, nullptr, 0);
  return true;
}

// A reply that passed HostIfCommand but cannot be walked: the command fails
// with the status it carried (0), which reports nothing.
bool Malformed(uint32_t* status) {
  if (status != nullptr) *status = HostIfStatus();
  return false;
}

void ProviderTexts(WireReader& r, ProviderRecord* provider) {
  TakeText(r, provider ? &provider->name : nullptr);
  TakeText(r, provider ? &provider->phone : nullptr);
  TakeText(r, provider ? &provider->third : nullptr);
}

// A field that a reply of the command's minimum length does not reach: when
// the reply ends exactly where the field would start, the field is absent
// and taken as empty. A reply that ends inside a field is still malformed.
bool Absent(const WireReader& r) {
  return r.ok && r.at >= r.end;
}

void ClearText(FixedText* text) {
  text->length = 0;
  FillBytes(text->text, 0, kAssistTextArea);
}

// The three texts of a single provider reply, each one empty when the reply
// ends before it.
void TrailingProviderTexts(WireReader& r, ProviderRecord* provider) {
  FixedText* texts[] = {provider ? &provider->name : nullptr, provider ? &provider->phone : nullptr,
                        provider ? &provider->third : nullptr};
  for (FixedText* text : texts) {
    if (Absent(r)) {
      if (text) ClearText(text);
    } else {
      TakeText(r, text);
    }
  }
}

// The reply of GetDataForConnV2 from reply offset 4, into `d` (null: check).
void WalkConnectionData(WireReader& r, AssistanceConnectionData* d) {
  TakeRaw(r, d ? d->firstId : nullptr, kAssistIdSize);
  TakeText(r, d ? &d->textA : nullptr);
  const uint32_t valueA = TakeU32(r);
  TakeText(r, d ? &d->textB : nullptr);
  const uint32_t shortCount = TakeU32(r);
  if (d) {
    d->valueA = valueA;
    d->shortCount = shortCount;
  }
  const uint32_t shorts = shortCount < kShortEntries ? shortCount : kShortEntries;
  for (uint32_t i = 0; i < shorts; ++i) {
    AssistanceShortEntry* e = d ? &d->shortEntries[i] : nullptr;
    const uint32_t value = TakeU32(r);
    TakeText(r, e ? &e->text : nullptr);
    if (e) e->value = value;
  }
  if (shortCount > kShortEntries) return;  // the walk cannot know where the rest starts

  TakeRaw(r, d ? d->secondId : nullptr, kAssistIdSize);
  TakeText(r, d ? &d->textC : nullptr);
  const uint32_t longCount = TakeU32(r);
  if (d) d->longCount = longCount;
  const uint32_t longs = longCount < kLongEntries ? longCount : kLongEntries;
  for (uint32_t i = 0; i < longs; ++i) {
    AssistanceLongEntry* e = d ? &d->longEntries[i] : nullptr;
    TakeText(r, e ? &e->text1 : nullptr);
    const uint32_t flags = TakeU32(r);
    TakeRaw(r, e ? e->id : nullptr, kAssistIdSize);
    TakeText(r, e ? &e->text2 : nullptr, kLongEntryText2Cut);
    TakeText(r, e ? &e->text3 : nullptr);
    TakeText(r, e ? &e->text4 : nullptr);
    const uint32_t value = TakeU32(r);
    TakeText(r, e ? &e->text5 : nullptr);
    uint32_t extra[3] = {0, 0, 0};
    if (flags & 2u)
      for (uint32_t& x : extra)
        x = TakeU32(r);
    if (e) {
      e->flags = flags;
      e->value = value;
      for (int k = 0; k < 3; ++k)
        e->extra[k] = extra[k];
    }
  }
}

}  // namespace

bool CheckAssistanceNetwork(uint32_t* status) {
  static constexpr StatusCheckpoint kReport[] = {{1, 1}, {2, 2}, {2077, 2077}};
  Checkpoint(0xB056);
  return Exchange(0x09000000, 0, 4, kReport, status) && Succeeded();
}

bool SelectServiceProvider(uint32_t value, const uint8_t* providerId, uint32_t* status) {
  static constexpr StatusCheckpoint kReport[] = {{1, 1}, {2077, 2077}, {36, 35}, {16, 15}};
  Checkpoint(0xB059);
  PutLe32(RequestPayload(), value);
  CopyBytes(RequestPayload() + 4, providerId, kAssistIdSize);
  return Exchange(0x09000004, 20, 4, kReport, status) && Succeeded();
}

bool ReactiveSessionStart(uint32_t mode, const uint8_t* providerId, const FixedText* passcode,
                          uint32_t* status) {
  static constexpr StatusCheckpoint kReport[] = {{1, 1},       {2, 2},       {16, 15},
                                                 {36, 35},     {1024, 2048}, {2054, 2057},
                                                 {2072, 2072}, {2077, 2077}, {2080, 2080}};
  Checkpoint(0xB05E);
  PutLe32(RequestPayload(), mode);
  CopyBytes(RequestPayload() + 4, providerId, kAssistIdSize);
  CopyBytes(RequestPayload() + 20, passcode, sizeof(FixedText));
  return Exchange(0x09000005, 102, 4, kReport, status) && Succeeded();
}

bool SetPasscode(const FixedText* passcode, uint32_t* status) {
  static constexpr StatusCheckpoint kReport[] = {{1, 1}};
  Checkpoint(0xB05A);
  CopyBytes(RequestPayload(), passcode, sizeof(FixedText));
  return Exchange(0x09000006, sizeof(FixedText), 4, kReport, status) && Succeeded();
}

bool EnrollServiceProvider(uint32_t serviceType, const uint8_t* providerId, uint16_t accountLength,
                           const char* account, uint16_t passcodeLength, const char* passcode,
                           uint32_t* status) {
  constexpr uint16_t kPayload = 184;
  Checkpoint(0xB05F);
  if (4u + kAssistIdSize + 2 + accountLength + 2 + passcodeLength > kPayload) {
    if (status != nullptr) *status = 0;  // nothing was sent
    return false;
  }
  uint8_t* p = RequestPayload();
  FillBytes(p, 0, kPayload);
  PutLe32(p, serviceType);
  CopyBytes(p + 4, providerId, kAssistIdSize);
  uint16_t at = 4 + kAssistIdSize;
  PutLe16(p + at, accountLength);
  CopyBytes(p + at + 2, account, accountLength);
  at = static_cast<uint16_t>(at + 2 + accountLength);
  PutLe16(p + at, passcodeLength);
  CopyBytes(p + at + 2, passcode, passcodeLength);
  return Exchange(0x09000007, kPayload, 28, nullptr, 0, status);
}

bool RemoveAssistanceConfiguration(uint32_t* status) {
  static constexpr StatusCheckpoint kReport[] = {{1, 1}, {2, 2}, {16, 15}, {2077, 2077}};
  Checkpoint(0xB05C);
  return Exchange(0x09000009, 0, 4, kReport, status) && Succeeded();
}

bool GetCurrentServiceProvider(uint32_t* value, ProviderRecord* provider, uint32_t* status) {
  static constexpr StatusCheckpoint kReport[] = {{1, 1}, {2057, 2058}};
  Checkpoint(0xB060);
  if (!Exchange(0x0900000A, 0, 14, kReport, status)) return false;
  // The minimum reply (14) carries the value and part of the 16 bytes that
  // are not taken; the texts at 24 follow only in a longer reply.
  WireReader check = StartWalk(24);
  TrailingProviderTexts(check, nullptr);
  if (!check.ok) return Malformed(status);
  *value = GetLe32(ReplyPayload() + 4);
  WireReader r = StartWalk(24);
  TrailingProviderTexts(r, provider);
  return Succeeded();
}

bool GetDataForConnV2(AssistanceConnectionData* data, uint32_t* status) {
  static constexpr StatusCheckpoint kReport[] = {{1, 1}, {16, 15}, {2077, 2077}};
  Checkpoint(0xB064);
  if (!Exchange(0x0900000D, 0, 106, kReport, status)) return false;
  WireReader check = StartWalk(4);
  WalkConnectionData(check, nullptr);
  if (!check.ok) return Malformed(status);
  FillBytes(data, 0, sizeof(AssistanceConnectionData));
  WireReader r = StartWalk(4);
  WalkConnectionData(r, data);
  return Succeeded();
}

bool GetServiceProviderList(uint32_t kind, uint32_t first, uint32_t maxCount, uint32_t* count,
                            ProviderRecord* providers, uint32_t* status) {
  static constexpr StatusCheckpoint kReport[] = {{1, 1},   {2, 2},       {16, 15},
                                                 {36, 35}, {2077, 2077}, {2079, 2079}};
  Checkpoint(0xB063);
  PutLe32(RequestPayload(), kind);
  PutLe32(RequestPayload() + 4, first);
  PutLe32(RequestPayload() + 8, maxCount);
  if (!Exchange(0x0900000E, 12, 8, kReport, status)) return false;
  uint32_t n = GetLe32(ReplyPayload() + 4);
  if (n > maxCount) n = maxCount;
  for (int pass = 0; pass < 2; ++pass) {
    WireReader r = StartWalk(8);
    for (uint32_t i = 0; i < n; ++i) {
      ProviderRecord* record = pass == 1 ? &providers[i] : nullptr;
      if (record) {
        FillBytes(&record->name, 0, sizeof(FixedText));
        FillBytes(&record->phone, 0, sizeof(FixedText));
        FillBytes(&record->third, 0, sizeof(FixedText));
      }
      TakeRaw(r, record ? record->id : nullptr, kAssistIdSize);
      ProviderTexts(r, record);
    }
    if (!r.ok) return Malformed(status);
  }
  *count = n;
  return Succeeded();
}

bool GetEnvironmentList(uint32_t* count, uint32_t* ids) {
  static constexpr StatusCheckpoint kReport[] = {{1, 1}, {2, 2}, {4, 4}, {2077, 2077}};
  Checkpoint(0xB06C);
  if (!Exchange(0x0900000F, 0, 8, kReport, nullptr)) return false;
  uint32_t n = GetLe32(ReplyPayload() + 4);
  if (n > kEnvironmentSlots) n = kEnvironmentSlots;
  if (!ReplyHolds(8 + 4 * n)) return false;
  for (uint32_t i = 0; i < n; ++i)
    ids[i] = GetLe32(ReplyPayload() + 8 + 4 * i);
  *count = n;
  return Succeeded();
}

bool GetEnvironmentName(uint32_t id, FixedText* name) {
  static constexpr StatusCheckpoint kReport[] = {
      {1, 1}, {2, 2}, {4, 4}, {2053, 2054}, {2077, 2077}};
  Checkpoint(0xB06D);
  PutLe32(RequestPayload(), id);
  if (!Exchange(0x09000010, 4, 6, kReport, nullptr)) return false;
  FillBytes(name, 0, sizeof(FixedText));
  const uint16_t received = static_cast<uint16_t>(HostIfReplyLength() - 6);
  const uint16_t n = received < kAssistTextArea - 1 ? received : kAssistTextArea - 1;
  CopyBytes(name->text, ReplyPayload() + 6, n);
  return Succeeded();
}

bool SetEnvironment(uint32_t id) {
  static constexpr StatusCheckpoint kReport[] = {{1, 1},   {2, 2},       {4, 4},
                                                 {16, 15}, {2053, 2054}, {2077, 2077}};
  Checkpoint(0xB06E);
  PutLe32(RequestPayload(), id);
  return Exchange(0x09000011, 4, 4, kReport, nullptr) && Succeeded();
}

bool GetCurrentEnvironment(uint32_t* id) {
  Checkpoint(0xB06F);
  if (!HostIfCommand(0x09000012, 0, 4)) return false;  // no status checkpoint on failure
  // Min 4: the identifier is read as it stands (0 when the reply ended at
  // the status, from the cleared area).
  *id = GetLe32(ReplyPayload() + 4);
  return Succeeded();
}

bool GetProviderForPasscode(const FixedText* passcode, uint32_t* value, ProviderRecord* provider,
                            uint32_t* status) {
  static constexpr StatusCheckpoint kReport[] = {{1, 1}, {16, 15}, {2077, 2077}};
  Checkpoint(0xB065);
  CopyBytes(RequestPayload(), passcode, sizeof(FixedText));
  if (!Exchange(0x09000015, sizeof(FixedText), 8, kReport, status)) return false;
  // The minimum reply (8) is the status and the value alone: no provider
  // is named, and the record is left with an empty identifier and texts.
  WireReader check = StartWalk(8);
  const bool named = !Absent(check);
  if (named) TakeRaw(check, nullptr, kAssistIdSize);
  TrailingProviderTexts(check, nullptr);
  if (!check.ok) return Malformed(status);
  *value = GetLe32(ReplyPayload() + 4);
  if (named)
    CopyBytes(provider->id, ReplyPayload() + 8, kAssistIdSize);
  else
    FillBytes(provider->id, 0, kAssistIdSize);
  WireReader r = StartWalk(named ? 24 : 8);
  TrailingProviderTexts(r, provider);
  return Succeeded();
}

}  // namespace kelvar
