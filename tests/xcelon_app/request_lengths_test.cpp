// A host that sends less than a command's request: the application answers
// it as invalid and reads nothing past what arrived (run under the
// sanitizers, a read past the request is a failure of its own).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sim/xcelon/app_management.h"
#include "sim/xcelon/app_requests.h"

namespace {

using sim::xcelon::Bytes;
using sim::xcelon::ManagementApp;

// A 12-byte header (1, 1, 0, 0, the command, the payload length, both little-endian) followed by
// the payload.
Bytes Request(uint32_t command, const Bytes& payload) {
  Bytes r{1,
          1,
          0,
          0,
          uint8_t(command),
          uint8_t(command >> 8),
          uint8_t(command >> 16),
          uint8_t(command >> 24)};
  const uint32_t n = static_cast<uint32_t>(payload.size());
  r.insert(r.end(), {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)});
  r.insert(r.end(), payload.begin(), payload.end());
  return r;
}
uint32_t Status(const Bytes& reply) {
  // The reply's status is bytes 12 to 15, little-endian. The top byte is widened before the shift
  // so it never shifts into an int's sign bit.
  return reply[12] | reply[13] << 8 | reply[14] << 16 | uint32_t(reply[15]) << 24;
}

TEST(RequestLengths, EveryCommandRefusesARequestShorterThanItsPayload) {
  ManagementApp app;
  size_t checked = 0;
  for (uint32_t group : {0x02000000u, 0x04000000u, 0x09000000u})
    for (uint32_t n = 0; n < 0x80; ++n) {
      const uint32_t command = group | n;
      const auto need = sim::xcelon::RequestPayloadSize(command);
      // Commands with no known size, or whose request carries no payload, cannot be sent too short
      // and are skipped.
      if (!need || *need == 0) continue;
      // When a command needs 1 byte, 0 and need - 1 are the same case, so it is sent twice.
      for (size_t sent : {size_t{0}, size_t{1}, *need - 1}) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << command << " with " << std::dec << sent << " bytes");
        const auto reply = app.Handle(Request(command, Bytes(sent, 0xFF)), 0);
        ASSERT_TRUE(reply);
        EXPECT_EQ(Status(*reply), 3u);
      }
      ++checked;
    }
  // This guards against the loop skipping every command and passing without checking anything.
  EXPECT_GT(checked, 0u);
}

TEST(RequestLengths, ATextLongerThanTheRequestIsRefusedAndChangesNothing) {
  ManagementApp app;
  app.State().pkiDnsSuffix = "pki.example";
  app.State().serverFqdn = "prov.example";
  struct Row {
    uint32_t command;
    Bytes payload;
  };
  // Each payload starts with a 16-bit little-endian length. {9} is shorter than that length field,
  // {9, 0, 'a', 'b'} claims 9 characters with 2 sent, {0xFF, 0xFF, 'a'} claims 65535, and {0x10,
  // 0x01} claims 0x0110 = 272.
  const Row rows[] = {
      {0x0400002F, {}},           {0x0400002F, {9}},    {0x0400002F, {9, 0, 'a', 'b'}},
      {0x04000034, {}},           {0x04000034, {0xFF}}, {0x04000034, {0xFF, 0xFF, 'a'}},
      {0x0400002F, {0x10, 0x01}},  // 272 characters: more than the field holds
  };
  for (const Row& row : rows) {
    const auto reply = app.Handle(Request(row.command, row.payload), 0);
    ASSERT_TRUE(reply);
    EXPECT_EQ(Status(*reply), 3u) << std::hex << row.command << " " << row.payload.size();
  }
  EXPECT_EQ(app.State().pkiDnsSuffix, "pki.example");
  EXPECT_EQ(app.State().serverFqdn, "prov.example");

  // The length 4 takes "cfg1". The 'x' after it is not part of the text, and the request still
  // succeeds.
  const auto ok = app.Handle(Request(0x04000034, {4, 0, 'c', 'f', 'g', '1', 'x'}), 0);
  EXPECT_EQ(Status(*ok), 0u);
  EXPECT_EQ(app.State().serverFqdn, "cfg1") << "the server's FQDN, as a later read shows";
}

TEST(RequestLengths, UnprovisioningWindsTheActivityDown) {
  ManagementApp app =
      ManagementApp::FromJson(nlohmann::json::parse(R"({"provisioning": {"unprovisionMs": 800}})"));
  auto activity = [&](sim::Nanos now) {
    const auto r = app.Handle(Request(0x04000068, {}), now);
    // Byte 16 is the first byte after the 16-byte header and status.
    return (*r)[16];
  };
  EXPECT_EQ(activity(0), 0);
  // With unprovisionMs 800 and a start at 1000 ms, the activity ends at exactly 1800 ms: it is 1
  // at 1799 ms and 0 at 1800 ms.
  app.Handle(Request(0x04000024, {}), 1000 * sim::kMilli);
  EXPECT_EQ(activity(1799 * sim::kMilli), 1);
  EXPECT_EQ(activity(1800 * sim::kMilli), 0);
}

TEST(RequestLengths, TheNewScenarioFieldsAreCheckedByName) {
  const ManagementApp app = ManagementApp::FromJson(
      nlohmann::json::parse(R"({"featureLoading": {"loadMs": 500, "neverLoads": true}})"));
  EXPECT_EQ(app.State().featureLoading.loadMs, 500u);
  EXPECT_TRUE(app.State().featureLoading.neverLoads);
  try {
    // "loadMS" differs from "loadMs" only in case, so the field names are matched exactly. The
    // error names the path and the field.
    ManagementApp::FromJson(nlohmann::json::parse(R"({"featureLoading": {"loadMS": 5}})"));
    FAIL() << "an unknown field is refused";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "application.featureLoading: unknown field \"loadMS\"");
  }
}

}  // namespace
