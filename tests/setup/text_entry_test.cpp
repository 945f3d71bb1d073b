// The texts the setup reads from its fields: dotted IPv4 addresses, IPv6
// addresses, the PRTC moment and the bounded numbers.
#include <gtest/gtest.h>

#include <string>

#include "kelvar/setup/ipv4_text.h"
#include "kelvar/setup/ipv6_text.h"
#include "kelvar/setup/number_entry.h"
#include "kelvar/setup/prtc_text.h"

namespace {

using namespace kelvar;

// One parse case. The expected value is only compared when the text should parse; a refused text
// instead expects the output left as it was.
struct Ipv4Case {
  const char* text;
  bool valid;
  uint32_t value;
};

// Each text goes through the silent parser, which returns 1 or 0. The value is checked as well, so
// a refusal must also leave the output untouched. As the cases show, leading zeros read as
// decimal, so "010" is 10. Signs, spaces, hex prefixes, empty parts and parts above 255 are
// refused.
TEST(Ipv4Text, ParsesOnlyFourDottedNumbers) {
  const Ipv4Case cases[] = {
      {"192.168.1.10", true, 0xC0A8010A},
      {"0.0.0.0", true, 0},
      {"255.255.255.255", true, 0xFFFFFFFF},
      {"10.0.0.1", true, 0x0A000001},
      {"010.001.000.009", true, 0x0A010009},  // leading zeros are decimal, not octal
      {"192.168.1", false, 0},
      {"192.168.1.10.5", false, 0},
      {"192.168.1.256", false, 0},
      {"192..1.10", false, 0},
      {".192.168.1", false, 0},
      {"192.168.1.", false, 0},
      {"192.168.1.10 ", false, 0},
      {" 192.168.1.10", false, 0},
      {"192.168.-1.10", false, 0},
      {"192.168.+1.10", false, 0},
      {"1a.0.0.1", false, 0},
      {"0x10.0.0.1", false, 0},
      {"65536.0.0.1", false, 0},
      {"", false, 0},
  };
  for (const Ipv4Case& c : cases) {
    uint32_t value = 0x5A5A5A5A;
    EXPECT_EQ(ParseIpv4Silent(c.text, value), c.valid ? 1 : 0) << c.text;
    EXPECT_EQ(value, c.valid ? c.value : 0x5A5A5A5Au) << c.text;
  }
}

// Formatting puts the high byte first, and each result is parsed back to the same value, so the
// two functions agree with each other.
TEST(Ipv4Text, FormatsMostSignificantByteFirst) {
  const std::pair<uint32_t, const char*> cases[] = {
      {0xC0A8010A, "192.168.1.10"},
      {0, "0.0.0.0"},
      {0xFFFFFFFF, "255.255.255.255"},
      {0x0A000001, "10.0.0.1"},
  };
  for (const auto& [value, text] : cases) {
    char out[16];
    FormatIpv4(out, sizeof out, value);
    EXPECT_STREQ(out, text);
    uint32_t back = 0;
    EXPECT_EQ(ParseIpv4Silent(out, back), 1);
    EXPECT_EQ(back, value);
  }
  // A short buffer is cut, never overrun.
  char small[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
  // With a size of 5, only four characters fit before the terminator, giving "192.". The byte at
  // index 5 lies outside the given size and must keep its 'x'.
  FormatIpv4(small, 5, 0xC0A8010A);
  EXPECT_STREQ(small, "192.");
  EXPECT_EQ(small[5], 'x');
}

// Every listed text must be accepted as one address. This covers full groups, a single "::" and a
// dotted IPv4 tail.
TEST(Ipv6Text, AcceptsTheTextFormsOfAnAddress) {
  const char* valid[] = {
      // Full and compressed forms (RFC 4291 section 2.2).
      "ABCD:EF01:2345:6789:ABCD:EF01:2345:6789",
      "2001:DB8:0:0:8:800:200C:417A",
      "2001:DB8::8:800:200C:417A",
      "FF01::101",
      "::1",
      "::",
      "fe80::",
      "2001:db8::1428:57ab",
      "0:0:0:0:0:0:13.1.68.3",
      "::13.1.68.3",
      "::FFFF:129.144.52.38",
      // Canonical and other equivalent forms (RFC 5952).
      "2001:db8:0:0:1:0:0:1",
      "2001:0db8:0:0:1:0:0:1",
      "2001:db8::1:0:0:1",
      "2001:db8::0:1:0:0:1",
      "2001:0db8::1:0:0:1",
      "2001:db8:0:0:1::1",
      "2001:DB8:0:0:1::1",
      "2001:db8:aaaa:bbbb:cccc:dddd:eeee:0001",
      "2001:db8:aaaa:bbbb:cccc:dddd::1",
      "2001:db8:0:1:1:1:1:1",
      "1:2:3:4:5:6:7::",
  };
  for (const char* text : valid)
    EXPECT_EQ(IsIpv6Text(text), 1) << text;
}

// Every listed text must be refused. Among them are wrong group counts, a second "::", a "::" with
// no group to stand for, prefixes, zones, spaces, brackets and misplaced or malformed dotted
// tails.
TEST(Ipv6Text, RefusesWhatIsNotOneAddress) {
  const char* invalid[] = {
      "",
      ":",
      ":::",
      "1:2:3:4:5:6:7",      // seven groups, no "::"
      "1:2:3:4:5:6:7:8:9",  // nine groups
      "1:2:3:4:5:6:7:8::",  // "::" must stand for at least one group
      "::1:2:3:4:5:6:7:8",
      "2001:db8::1::1",  // two "::"
      "2001:db8:::1",
      ":2001:db8::1",  // a lone leading colon
      "2001:db8::1:",  // a lone trailing colon
      "12345::1",      // five digits in a group
      "2001:db8::g",
      "2001:db8::1/64",  // prefix length
      "fe80::1%eth0",    // zone index
      " ::1",
      "::1 ",
      "192.168.1.10",  // plain IPv4
      "::1.2.3",       // short dotted tail
      "::1.2.3.256",
      "::1.2.3.4.5",
      "::01.2.3.4",
      "1.2.3.4::",  // the dotted tail only at the end
      "::1.2.3.4:1",
      "1:2:3:4:5:6:7:1.2.3.4",  // nine groups' worth
      "[::1]",
  };
  for (const char* text : invalid)
    EXPECT_EQ(IsIpv6Text(text), 0) << text;
  // A null pointer is refused rather than read.
  EXPECT_EQ(IsIpv6Text(nullptr), 0);
}

// The expected fields hold the typed digits as BCD, so "2010" is 0x2010 and "31" is 0x31.
struct PrtcCase {
  const char* text;
  bool valid;
  PrtcValue value;
};

// The cases bound the accepted moments at both ends. 2004:01:01 and 2021:01:04 23:59:59 are
// accepted, while 2003:12:31 and 2021:01:05 are refused. Each field needs exactly two digits, or
// four for the year. Text after the seconds is ignored.
TEST(PrtcText, AcceptsTheClocksRangeInBcd) {
  const PrtcCase cases[] = {
      {"2010:02:31:12:00:00",
       true,
       {0x2010, 0x02, 0x31, 0x12, 0x00, 0x00}},  // no month length test
      {"2004:01:01:00:00:00", true, {0x2004, 0x01, 0x01, 0x00, 0x00, 0x00}},
      {"2021:01:04:23:59:59", true, {0x2021, 0x01, 0x04, 0x23, 0x59, 0x59}},
      {"2019:12:31:23:59:59", true, {0x2019, 0x12, 0x31, 0x23, 0x59, 0x59}},
      {"2015:06:15:08:30:45xyz", true, {0x2015, 0x06, 0x15, 0x08, 0x30, 0x45}},
      {"2003:12:31:23:59:59", false, {}},
      {"2021:01:05:00:00:00", false, {}},
      {"2021:02:01:00:00:00", false, {}},
      {"2022:01:01:00:00:00", false, {}},
      {"1999:01:01:00:00:00", false, {}},
      {"2010:00:01:00:00:00", false, {}},
      {"2010:13:01:00:00:00", false, {}},
      {"2010:01:00:00:00:00", false, {}},
      {"2010:01:32:00:00:00", false, {}},
      {"2010:01:01:24:00:00", false, {}},
      {"2010:01:01:00:60:00", false, {}},
      {"2010:01:01:00:00:60", false, {}},
      {"2010-01-01:00:00:00", false, {}},
      {"2010:1:01:00:00:00", false, {}},
      {"2010:01:01:00:00:0", false, {}},
      {"2010:01:01:00:00", false, {}},
      {"2010", false, {}},
      {"", false, {}},
      {"2010:0a:01:00:00:00", false, {}},
  };
  for (const PrtcCase& c : cases) {
    // Every field starts at all-ones, so any field the parser fails to write shows up as a
    // mismatch.
    PrtcValue v{0xFFFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // ASSERT stops the test at the first wrong verdict, because comparing fields after a wrong
    // result would only add noise.
    ASSERT_EQ(ParsePrtc(c.text, v), c.valid ? 1 : 0) << c.text;
    if (!c.valid) continue;
    EXPECT_EQ(v.year, c.value.year) << c.text;
    EXPECT_EQ(v.month, c.value.month) << c.text;
    EXPECT_EQ(v.day, c.value.day) << c.text;
    EXPECT_EQ(v.hour, c.value.hour) << c.text;
    EXPECT_EQ(v.minute, c.value.minute) << c.text;
    EXPECT_EQ(v.second, c.value.second) << c.text;
  }
}

// The field name only labels a failure. The check is that field's own range test.
struct NumberCase {
  const char* field;
  bool (*check)(uint32_t);
  const char* text;
  bool valid;
};

// A text passes in two stages. First the shared parse must accept it within 0..65535, then the
// field's check must accept the value. "65536" already fails the first stage, while "0" for the
// idle timeout fails only the second.
bool Accepts(bool (*check)(uint32_t), const char* text) {
  uint32_t value = 0;
  return ParseNumberInRange(text, 0, 65535, value) == 1 && check(value);
}

// The cases pin each range. The idle timeout takes 1..65535, and the interval takes 0 or
// 20..65535, so 1..19 is refused. The TTL takes 1..65535, and leading zeros are fine, as "00900"
// reads as 900. The VLAN takes 1..4094.
TEST(NumberEntry, EachFieldKeepsItsRange) {
  const NumberCase cases[] = {
      {"idle timeout", IsValidIdleTimeout, "1", true},
      {"idle timeout", IsValidIdleTimeout, "65535", true},
      {"idle timeout", IsValidIdleTimeout, "0", false},
      {"idle timeout", IsValidIdleTimeout, "65536", false},
      {"idle timeout", IsValidIdleTimeout, "12a", false},
      {"idle timeout", IsValidIdleTimeout, "1.5", false},
      {"idle timeout", IsValidIdleTimeout, "-1", false},
      {"idle timeout", IsValidIdleTimeout, "", false},
      {"interval", IsValidUpdateInterval, "0", true},
      {"interval", IsValidUpdateInterval, "20", true},
      {"interval", IsValidUpdateInterval, "65535", true},
      {"interval", IsValidUpdateInterval, "19", false},
      {"interval", IsValidUpdateInterval, "1", false},
      {"interval", IsValidUpdateInterval, "99999", false},
      {"TTL", IsValidDnsTtl, "00900", true},
      {"TTL", IsValidDnsTtl, "1", true},
      {"TTL", IsValidDnsTtl, "65535", true},
      {"TTL", IsValidDnsTtl, "0", false},
      {"TTL", IsValidDnsTtl, "00000", false},
      {"TTL", IsValidDnsTtl, "65536", false},
      {"VLAN", IsValidVlanId, "1", true},
      {"VLAN", IsValidVlanId, "4094", true},
      {"VLAN", IsValidVlanId, "0", false},
      {"VLAN", IsValidVlanId, "4095", false},
      {"VLAN", IsValidVlanId, "10.", false},
      {"VLAN", IsValidVlanId, " 5", false},
  };
  // Field and text are printed with any failure, so the case that failed can be told apart.
  for (const NumberCase& c : cases)
    EXPECT_EQ(Accepts(c.check, c.text), c.valid) << c.field << " " << c.text;
}

}  // namespace
