// The application refuses what a command's definition does not allow: a
// field outside its range, a text longer than its area, a request of the
// wrong size. Each refusal answers the invalid-parameter status, changes
// nothing and is reported (the wire trace marks it); the same request with
// the field at its limit is taken.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/xcelon/app_management.h"

namespace {

using sim::xcelon::Bytes;
using sim::xcelon::ManagementApp;

Bytes Request(uint32_t command, const Bytes& payload) {
  Bytes r{1, 1, 0, 0};
  for (int i = 0; i < 4; ++i)
    r.push_back(static_cast<uint8_t>(command >> (8 * i)));
  const auto n = static_cast<uint32_t>(payload.size());
  for (int i = 0; i < 4; ++i)
    r.push_back(static_cast<uint8_t>(n >> (8 * i)));
  r.insert(r.end(), payload.begin(), payload.end());
  return r;
}
Bytes U32(uint32_t v) {
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}
// A mode word, five address words and a 16-bit domain length make a fixed 26 bytes, then textBytes
// of 'd'. TcpIp(1, 4, 5) is therefore 31 bytes for a declared 4 characters, which is the size
// mismatch in "in 31 bytes".
Bytes TcpIp(uint32_t mode, uint16_t length, size_t textBytes) {
  Bytes p = Cat({U32(mode), U32(0x0A01A8C0), U32(0xFFFFFF00), U32(0x0101A8C0), U32(0x08080808),
                 U32(0x04040808), Bytes{uint8_t(length), uint8_t(length >> 8)}});
  p.resize(p.size() + textBytes, 'd');
  return p;
}
// An active word, 64 bytes of 0xAB, an algorithm byte and a 16-bit name length take 71 bytes. The
// resize to 151 leaves an 80-byte name area of 'n', so a name length of 81 is past it.
Bytes Hash(uint32_t active, uint8_t algorithm, uint16_t nameLength) {
  Bytes p = U32(active);
  p.resize(4 + 64, 0xAB);
  p.push_back(algorithm);
  p.push_back(uint8_t(nameLength));
  p.push_back(uint8_t(nameLength >> 8));
  p.resize(151, 'n');
  return p;
}
uint32_t Status(const Bytes& reply) {
  return reply[12] | reply[13] << 8 | reply[14] << 16 | uint32_t(reply[15]) << 24;
}

struct Row {
  const char* what;
  uint32_t command;
  // For example, SetVlan's tag {0x00, 0x10} is 4096 and {0xFF, 0x0F} is 4095.
  Bytes refused;   // one past a limit, or a value the field does not have
  Bytes accepted;  // the same field at its limit
  const char* why;
};

TEST(StrictRequests, EachFieldOutsideItsDefinitionIsRefusedAtItsLimitTaken) {
  const std::vector<Row> rows = {
      {"SetVlan tag", 0x0400000D, Cat({U32(1), Bytes{0x00, 0x10}}),
       Cat({U32(1), Bytes{0xFF, 0x0F}}), "VLAN tag 4096 past 4095"},
      {"SetVlan enabled", 0x0400000D, Cat({U32(2), Bytes{5, 0}}), Cat({U32(1), Bytes{5, 0}}),
       "enabled 2 (0 or 1)"},
      {"SetSolIder SOL", 0x04000014, Cat({U32(2), U32(0)}), Cat({U32(1), U32(0)}),
       "SOL 2 (0 or 1)"},
      {"SetSolIder IDER", 0x04000014, Cat({U32(0), U32(0x10001)}), Cat({U32(0), U32(1)}),
       "IDER 65537 (0 or 1)"},
      {"SetSolIderAuthentication", 0x04000016, U32(2), U32(1), "authentication 2 (0 or 1)"},
      {"FullUnprovision", 0x04000010, U32(0), U32(1), "the request word is not 1"},
      {"SetRemoteConfigurationState", 0x0400003A, U32(3), U32(1), "enabled 3 (0 or 1)"},
      {"SetTcpIpSettings mode", 0x04000007, TcpIp(3, 4, 4), TcpIp(2, 4, 4), "mode 3"},
      {"SetTcpIpSettings domain length", 0x04000007, TcpIp(1, 81, 81), TcpIp(1, 80, 80),
       "domain length 81"},
      {"SetTcpIpSettings size", 0x04000007, TcpIp(1, 4, 5), TcpIp(1, 4, 4), "in 31 bytes"},
      {"AddCertificateHash name", 0x04000038, Hash(1, 2, 81), Hash(1, 2, 80),
       "name length 81 past 80"},
      {"AddCertificateHash active", 0x04000038, Hash(2, 2, 4), Hash(0, 2, 4), "active 2 (0 or 1)"},
      {"AddCertificateHash algorithm", 0x04000038, Hash(1, 4, 4), Hash(1, 3, 4), "algorithm 4"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A fresh app for each row keeps one row's accepted request from changing what the next row
    // starts from.
    ManagementApp app;
    std::vector<std::string> reported;
    app.OnRefusal([&](uint32_t command, const std::string& why) {
      EXPECT_EQ(command, row.command);
      reported.push_back(why);
    });
    // The state is copied before the refused request so every listed setting can be compared after
    // it.
    const sim::xcelon::AppState before = app.State();
    const auto refused = app.Handle(Request(row.command, row.refused), 0);
    ASSERT_TRUE(refused);
    EXPECT_EQ(Status(*refused), 3u);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find(row.why), std::string::npos) << reported[0];
    // Besides the callback, the app keeps its own list of refusals, which must hold exactly this
    // one.
    ASSERT_EQ(app.Refusals().size(), 1u);
    // Nothing changed: the settings read back as they were.
    EXPECT_EQ(app.State().vlanTag, before.vlanTag);
    EXPECT_EQ(app.State().vlanEnabled, before.vlanEnabled);
    EXPECT_EQ(app.State().sol, before.sol);
    EXPECT_EQ(app.State().ider, before.ider);
    EXPECT_EQ(app.State().dhcpMode, before.dhcpMode);
    EXPECT_EQ(app.State().address, before.address);
    EXPECT_EQ(app.State().provisionState, before.provisionState);
    EXPECT_EQ(app.State().remoteConfiguration, before.remoteConfiguration);
    EXPECT_EQ(app.State().solIderAuthentication, before.solIderAuthentication);
    EXPECT_EQ(app.State().hashes.size(), before.hashes.size());

    // The accepted request is sent to the same app after the refusal, so it also shows the refusal
    // left the app usable.
    const auto accepted = app.Handle(Request(row.command, row.accepted), 0);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(Status(*accepted), 0u);
    EXPECT_EQ(reported.size(), 1u) << "the request at the limit was refused: " << reported.back();
  }
}

TEST(StrictRequests, AFullHashTableIsAnAnswerNotAMalformedRequest) {
  ManagementApp app;
  int refusals = 0;
  app.OnRefusal([&](uint32_t, const std::string&) { ++refusals; });
  uint32_t last = 0;
  // The same hash is added 30 times. The table keeps 23, and the adds past that answer 3 without
  // reaching OnRefusal, so a full table is not reported as a malformed request.
  for (int i = 0; i < 30; ++i)
    last = Status(*app.Handle(Request(0x04000038, Hash(1, 2, 4)), 0));
  EXPECT_EQ(app.State().hashes.size(), 23u);
  EXPECT_EQ(last, 3u);
  EXPECT_EQ(refusals, 0);
}

}  // namespace
