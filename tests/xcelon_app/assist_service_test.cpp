// The simulated assistance service checks requests as a real service does:
// each command's exact size, its fields' ranges, the session-start mode a
// provider takes, the passcode length, and that a provider is chosen before
// a session starts with it. A refused request gets the service's status,
// changes nothing, and tells the trace why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/xcelon/assist_service.h"

namespace {

using sim::xcelon::AssistProvider;
using sim::xcelon::AssistReply;
using sim::xcelon::AssistState;
using Bytes = std::vector<uint8_t>;

// Little-endian: U32(4) gives {4, 0, 0, 0}.
Bytes U32(uint32_t v) {
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
// A 16-byte id with the tag first and its complement last, the same two bytes Service sets on each
// provider's id.
Bytes Id(uint8_t tag) {
  Bytes id(16, 0);
  id[0] = tag;
  id[15] = static_cast<uint8_t>(~tag);
  return id;
}
// An 82-byte field: a little-endian 16-bit length, then an 80-byte text area padded with zeros.
// The length is sent as given, even when it does not match the text. For example, Fixed("", 17)
// claims 17 characters and sends none.
Bytes Fixed(const std::string& text, uint16_t length) {
  Bytes b{uint8_t(length), uint8_t(length >> 8)};
  for (size_t i = 0; i < 80; ++i)
    b.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
  return b;
}
Bytes Fixed(const std::string& text) {
  return Fixed(text, static_cast<uint16_t>(text.size()));
}
// Joins the parts in order. A session start is U32 mode + Id + Fixed, which is 4 + 16 + 82 = 102
// bytes.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The service: a directory provider (0xD1, passcode "D1CODE"), one of the
// user's that needs a passcode (0xA1, "NW42") and a direct one (0xA3).
AssistState Service() {
  AssistState s;
  // Cleared so that the service holds exactly these three providers, whatever a default-built
  // state carries.
  s.providers.clear();
  AssistProvider d;
  d.id = {0xD1};
  d.id[15] = static_cast<uint8_t>(~0xD1);
  d.name = "Directory 1";
  d.passcode = "D1CODE";
  s.providers.push_back(d);
  AssistProvider own;
  own.id = {0xA1};
  own.id[15] = static_cast<uint8_t>(~0xA1);
  own.name = "Northwind";
  own.passcode = "NW42";
  own.own = true;
  own.listed = false;
  s.providers.push_back(own);
  // Copied from own, so the direct provider is also the user's and unlisted. Only its id, name,
  // passcode and flags differ.
  AssistProvider direct = own;
  direct.id = {0xA3};
  direct.id[15] = static_cast<uint8_t>(~0xA3);
  direct.name = "Contoso";
  direct.passcode.clear();
  direct.flags = sim::xcelon::kAssistImmediate | sim::xcelon::kAssistDirect;
  s.providers.push_back(direct);
  return s;
}

struct Check {
  const char* name;
  uint32_t command;
  Bytes payload;
  uint32_t status;
  const char* reason;  // in the refusal told to the trace; null: none told
};
// Google Test prints a parameter with this overload. Printing only the name keeps the 102-byte
// payloads out of failure messages.
void PrintTo(const Check& c, std::ostream* os) {
  *os << c.name;
}

class AssistServiceChecks : public testing::TestWithParam<Check> {};

// Each case runs against a fresh service, so no case sees another's choice of provider or session.
TEST_P(AssistServiceChecks, RefuseWhatARealServiceWould) {
  const Check& c = GetParam();
  AssistState s = Service();
  std::vector<std::string> told;
  s.onRefusal = [&](const std::string& why) { told.push_back(why); };
  AssistReply r;
  sim::xcelon::HandleAssistance(s, c.command, c.payload, 0, r);
  EXPECT_EQ(r.status, c.status);
  if (c.reason == nullptr) {
    // The message is streamed only when the expectation fails, which happens only when told is
    // non-empty, so front() is never read on an empty vector.
    EXPECT_TRUE(told.empty()) << told.front();
  } else {
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(c.reason), std::string::npos) << told[0];
    // The trace line must carry both the reason and the status the reply got.
    EXPECT_NE(told[0].find("(status " + std::to_string(c.status) + ")"), std::string::npos)
        << told[0];
    EXPECT_TRUE(r.data.empty());
  }
  // This also covers refusals with nothing told, such as 2054 and 36 without a reason: they too
  // must leave no session and the directory passcode intact.
  if (c.status != 0) {
    EXPECT_EQ(s.sessionState, sim::xcelon::kSessionNone) << "a refusal starts nothing";
    EXPECT_EQ(s.providers[0].passcode, "D1CODE") << "nor uses up a passcode";
  }
}

// A wrong passcode (2054) or an unknown provider (36) is answered without a trace line. A bad
// mode, a bad passcode length or a wrong size is both answered and told. Sixteen passcode
// characters pass the length check and fail only on the passcode.
INSTANTIATE_TEST_SUITE_P(
    Sessions, AssistServiceChecks,
    testing::Values(
        Check{"direct_provider_mode_1", 0x09000005, Cat({U32(1), Id(0xA3), Fixed("")}), 0, nullptr},
        Check{"direct_provider_mode_4", 0x09000005, Cat({U32(4), Id(0xA3), Fixed("X")}), 3,
              "mode 4 for a provider that takes direct sessions"},
        Check{"passcode_provider_mode_1", 0x09000005, Cat({U32(1), Id(0xA1), Fixed("")}), 3,
              "mode 1 for a provider that needs a passcode"},
        Check{"own_provider_passcode", 0x09000005, Cat({U32(4), Id(0xA1), Fixed("NW42")}), 0,
              nullptr},
        Check{"own_provider_wrong_passcode", 0x09000005, Cat({U32(4), Id(0xA1), Fixed("NW43")}),
              2054, nullptr},
        Check{"mode_2", 0x09000005, Cat({U32(2), Id(0xA3), Fixed("")}), 3, "mode 2 (1 or 4)"},
        Check{"passcode_length_0", 0x09000005, Cat({U32(4), Id(0xA1), Fixed("", 0)}), 3,
              "passcode length 0"},
        Check{"passcode_length_16", 0x09000005, Cat({U32(4), Id(0xA1), Fixed("NW42NW42NW42NW42")}),
              2054, nullptr},
        Check{"passcode_length_17", 0x09000005, Cat({U32(4), Id(0xA1), Fixed("NW42NW42NW42NW42N")}),
              3, "passcode length 17"},
        Check{"directory_provider_not_chosen", 0x09000005, Cat({U32(4), Id(0xD1), Fixed("D1CODE")}),
              36, "neither the user's"},
        Check{"unknown_provider", 0x09000005, Cat({U32(4), Id(0x77), Fixed("D1CODE")}), 36,
              nullptr},
        Check{"session_start_long", 0x09000005, Cat({U32(1), Id(0xA3), Fixed(""), Bytes{0}}), 4,
              "payload of 103 bytes, the command's is 102"}),
    [](const testing::TestParamInfo<Check>& info) { return std::string(info.param.name); });

// The end-session and lookup payloads are one Fixed field, with length 1 to 16 accepted. A select
// is a value word plus an Id, 20 bytes, so a 15-byte id makes 19. A list is kind, a word and a
// maximum count.
INSTANTIATE_TEST_SUITE_P(
    Requests, AssistServiceChecks,
    testing::Values(
        Check{"end_session_length_1", 0x09000006, Fixed("", 1), 0, nullptr},
        Check{"end_session_length_0", 0x09000006, Fixed("", 0), 3, "passcode length 0"},
        Check{"end_session_length_16", 0x09000006, Fixed("", 16), 0, nullptr},
        Check{"end_session_length_17", 0x09000006, Fixed("", 17), 3, "passcode length 17"},
        Check{"lookup_length_0", 0x09000015, Fixed("", 0), 3, "passcode length 0"},
        Check{"lookup_found", 0x09000015, Fixed("D1CODE"), 0, nullptr},
        Check{"lookup_unknown", 0x09000015, Fixed("NOPE"), 16, nullptr},
        Check{"select_value_4", 0x09000004, Cat({U32(4), Id(0xD1)}), 0, nullptr},
        Check{"select_value_3", 0x09000004, Cat({U32(3), Id(0xD1)}), 3, "value 3 (4)"},
        Check{"select_short_by_one", 0x09000004, Cat({U32(4), Bytes(15, 0)}), 4,
              "payload of 19 bytes"},
        Check{"list_kind_4_most_8", 0x0900000E, Cat({U32(4), U32(0), U32(8)}), 0, nullptr},
        Check{"list_kind_1", 0x0900000E, Cat({U32(1), U32(0), U32(8)}), 3, "list kind 1"},
        Check{"list_most_12", 0x0900000E, Cat({U32(4), U32(0), U32(12)}), 0, nullptr},
        Check{"list_most_0", 0x0900000E, Cat({U32(4), U32(0), U32(0)}), 3, "maximum count 0"},
        Check{"network_check_with_payload", 0x09000000, U32(0), 4, "payload of 4 bytes"},
        Check{"environment_name_long", 0x09000010, Cat({U32(1), U32(0)}), 4, "payload of 8 bytes"},
        Check{"unknown_command", 0x09000013, U32(0), 1, nullptr}),
    [](const testing::TestParamInfo<Check>& info) { return std::string(info.param.name); });

// The order of a directory session: chosen (selected, or named by its
// passcode), then started.
TEST(AssistServiceOrder, ADirectoryProviderIsChosenBeforeItsSession) {
  // Both ways of choosing, select and lookup by passcode, are tried on fresh services. Without
  // either, the same start is refused with 36, as directory_provider_not_chosen shows.
  for (uint32_t choose : {0x09000004u, 0x09000015u}) {
    SCOPED_TRACE(choose);
    AssistState s = Service();
    AssistReply chosen;
    sim::xcelon::HandleAssistance(
        s, choose, choose == 0x09000004u ? Cat({U32(4), Id(0xD1)}) : Fixed("D1CODE"), 0, chosen);
    ASSERT_EQ(chosen.status, 0u);
    AssistReply started;
    sim::xcelon::HandleAssistance(s, 0x09000005, Cat({U32(4), Id(0xD1), Fixed("D1CODE")}), 0,
                                  started);
    EXPECT_EQ(started.status, 0u);
    EXPECT_EQ(s.sessionState, sim::xcelon::kSessionConnecting);
  }
}

}  // namespace
