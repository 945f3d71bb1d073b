// Remote-assistance group (0x09): enrolment with a support provider, the
// provider lists, passcodes, assisted sessions, service environments and the
// removal of the configuration. The link must be open.
//
// Every wrapper emits its entry checkpoint, returns true on success, and on
// failure leaves the caller's records as they were. Apart from the four
// environment wrappers, `status` (may be null) receives the coprocessor's
// status on failure (0 when no reply came). After the command, the outcome
// is reported as checkpoints: 0 on success, and on failure the code listed
// for the status (some translated, 36 as 35 for instance), nothing for other
// statuses.
//
// Replies are walked by the counts and lengths they carry, and only inside
// the bytes received: a count or a text length that points beyond them fails
// the command (nothing is unpacked then). A text is stored with its length
// as received; its area takes the bytes that fit (80, or 35 for the second
// text of a long entry), the rest of the area is zero.
#pragma once

#include <stdint.h>

#include "kelvar/hostif/assist_records.h"

namespace kelvar {

// Statuses the callers poll on (the coprocessor still works on the network).
constexpr uint32_t kAssistBusy = 2;
constexpr uint32_t kAssistBusyNetwork = 2077;

// 0x09000000, checkpoint 0xB056.
bool CheckAssistanceNetwork(uint32_t* status);
// 0x09000004, checkpoint 0xB059: value (the wizard sends 4) and provider.
bool SelectServiceProvider(uint32_t value, const uint8_t* providerId, uint32_t* status);
// 0x09000005, checkpoint 0xB05E (102 bytes).
bool ReactiveSessionStart(uint32_t mode, const uint8_t* providerId, const FixedText* passcode,
                          uint32_t* status);
// 0x09000006, checkpoint 0xB05A.
bool SetPasscode(const FixedText* passcode, uint32_t* status);
// 0x09000007, checkpoint 0xB05F and no status checkpoint. The payload sent is
// always 184 bytes; texts that do not fit in it fail without sending.
bool EnrollServiceProvider(uint32_t serviceType, const uint8_t* providerId, uint16_t accountLength,
                           const char* account, uint16_t passcodeLength, const char* passcode,
                           uint32_t* status);
// 0x09000009, checkpoint 0xB05C.
bool RemoveAssistanceConfiguration(uint32_t* status);
// 0x0900000A, checkpoint 0xB060: the value, and the three texts of
// `provider` (its identifier is left as it is).
bool GetCurrentServiceProvider(uint32_t* value, ProviderRecord* provider, uint32_t* status);
// 0x0900000D, checkpoint 0xB064. The record is cleared, then unpacked; at
// most 8 short and 5 long entries, the counts as received. The walk ends
// after the 8th short entry when there are more (nothing behind them is
// read) and after the 5th long entry.
bool GetDataForConnV2(AssistanceConnectionData* data, uint32_t* status);
// 0x0900000E, checkpoint 0xB063. `providers` holds `maxCount` records; the
// count is stored cut to it.
bool GetServiceProviderList(uint32_t kind, uint32_t first, uint32_t maxCount, uint32_t* count,
                            ProviderRecord* providers, uint32_t* status);
// 0x0900000F, checkpoint 0xB06C. `ids` holds 11 identifiers; the count is
// stored cut to 11.
bool GetEnvironmentList(uint32_t* count, uint32_t* ids);
// 0x09000010, checkpoint 0xB06D. The record is cleared and the name taken
// from reply offset 6 (at most 79 characters, so it stays terminated); its
// length field stays 0.
bool GetEnvironmentName(uint32_t id, FixedText* name);
// 0x09000011, checkpoint 0xB06E.
bool SetEnvironment(uint32_t id);
// 0x09000012, checkpoint 0xB06F.
bool GetCurrentEnvironment(uint32_t* id);
// 0x09000015, checkpoint 0xB065.
bool GetProviderForPasscode(const FixedText* passcode, uint32_t* value, ProviderRecord* provider,
                            uint32_t* status);

}  // namespace kelvar
