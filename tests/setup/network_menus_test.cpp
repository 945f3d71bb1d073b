// The network menus: what each item stores in the records, what it refuses,
// and what the menus offer in each state.
#include <cstring>

#include "kelvar/setup/network_menus.h"
#include "tests/setup/setup_fixture.h"

namespace {

using namespace kelvar;
using setup_test::SetupTest;

// Bit 2 of a mark word, set when a menu entry changes its record.
constexpr uint32_t kChanged = 2;

class NetworkMenuTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    gSetup.capabilityWord = (1u << 17) | (1u << 20);  // IPv6 and VLAN
    gFeatureSettings.tcpIp.dhcpMode = 1;              // static addresses
    gFeatureSettings.tcpIp.address = 0x0A000001;
  }
};

TEST_F(NetworkMenuTest, StaticAddressIsStoredMostSignificantByteFirst) {
  Pick(1);  // "IPV4 Address"
  Enter("192..1.10");
  Keys({KEY_ENTER});  // the error notice
  // The first entry is rejected and its notice dismissed. The accepted address is packed with the
  // most significant byte first: 192 goes to 0xC0 in the top byte, giving 0xC0A8010A.
  Enter("192.168.1.10");
  Keys({KEY_ESC});
  RunWiredIpv4Menu();
  EXPECT_TRUE(AllKeysUsed());
  EXPECT_TRUE(Saw("Invalid IP Address Entered - Try Again"));
  EXPECT_TRUE(Saw("IP address (e.g. 123.123.123.100)"));
  EXPECT_EQ(+gFeatureSettings.tcpIp.address, 0xC0A8010Au);
  EXPECT_EQ(gFeatureSettings.tcpIpMark & kChanged, kChanged);
}

TEST_F(NetworkMenuTest, EveryAddressFieldHasItsOwnPromptAndSlot) {
  struct Case {
    int item;
    const char* prompt;
    uint32_t (*field)();  // the packed record's field, read by name
  };
  const Case cases[] = {
      {2, "Subnet mask (e.g. 255.255.255.0)", [] { return +gFeatureSettings.tcpIp.subnetMask; }},
      {3, "Default Gateway Address", [] { return +gFeatureSettings.tcpIp.gateway; }},
      {4, "Preferred DNS address", [] { return +gFeatureSettings.tcpIp.preferredDns; }},
      {5, "Alternate DNS Address", [] { return +gFeatureSettings.tcpIp.alternateDns; }},
  };
  for (const Case& c : cases) {
    source.screens.clear();
    gFeatureSettings.tcpIp = TcpIpSettings{};
    gFeatureSettings.tcpIp.dhcpMode = 1;
    Pick(c.item);
    Enter("10.1.2.3");
    Keys({KEY_ESC});
    RunWiredIpv4Menu();
    EXPECT_TRUE(Saw(c.prompt)) << c.prompt;
    EXPECT_EQ(c.field(), 0x0A010203u) << c.prompt;
    EXPECT_EQ(+gFeatureSettings.tcpIp.address, 0u) << c.prompt;
  }
}

TEST_F(NetworkMenuTest, EscLeavesTheAddressAsItWas) {
  Pick(1);
  Keys({'1', KEY_ESC, KEY_ESC, KEY_ESC});  // first Esc undoes, second leaves, third the menu
  RunWiredIpv4Menu();
  EXPECT_EQ(+gFeatureSettings.tcpIp.address, 0x0A000001u);
  EXPECT_EQ(+gFeatureSettings.tcpIpMark, 0u);
}

TEST_F(NetworkMenuTest, DhcpHidesTheAddressesAndTheVlan) {
  gFeatureSettings.tcpIp.dhcpMode = 2;
  // The chooser opens on "Disabled" (the first choice) with the '*' on Enabled.
  Keys({KEY_ENTER, KEY_ENTER, KEY_ESC});
  // screens[0] is the menu in DHCP mode, screens[1] is the chooser, and the last screen is the
  // menu after "Disabled" was chosen. Choosing Disabled sets dhcpMode to 1, which brings back the
  // addresses and the VLAN item.
  RunWiredIpv4Menu();
  ASSERT_GE(source.screens.size(), 3u);
  const std::string& dhcp = source.screens[0];
  EXPECT_EQ(dhcp.find("IPV4 Address"), std::string::npos);
  EXPECT_EQ(dhcp.find("VLAN"), std::string::npos);
  EXPECT_NE(source.screens[1].find("[*] Enabled"), std::string::npos);
  EXPECT_NE(LastScreen().find("IPV4 Address"), std::string::npos);
  EXPECT_NE(LastScreen().find("VLAN"), std::string::npos);
  EXPECT_EQ(+gFeatureSettings.tcpIp.dhcpMode, 1u);
  EXPECT_EQ(gFeatureSettings.tcpIpMark & kChanged, kChanged);
}

TEST_F(NetworkMenuTest, VlanItemNeedsTheCapabilityAndAFreeVlanState) {
  struct Case {
    uint32_t caps;
    uint32_t vlanState;
    bool offered;
  };
  // The VLAN item needs capability bit 20 and a vlanState of 0. Missing either one hides it.
  for (const Case& c : {Case{1u << 20, 0, true}, Case{0, 0, false}, Case{1u << 20, 1, false}}) {
    source.screens.clear();
    gSetup.capabilityWord = c.caps;
    gFeatureSettings.vlanState = c.vlanState;
    Keys({KEY_ESC});
    RunWiredIpv4Menu();
    EXPECT_EQ(LastScreen().find("VLAN") != std::string::npos, c.offered) << c.caps << c.vlanState;
  }
}

// Zeroes the whole record first, so the copied text, which is written without its terminator, ends
// in zeros. The text must be shorter than the record's text array.
void StoreName(HostNameText& name, const char* text) {
  std::memset(&name, 0, sizeof name);
  name.length = static_cast<uint16_t>(std::strlen(text));
  std::memcpy(name.text, text, name.length);
}

TEST_F(NetworkMenuTest, HostNameReplacesTheStoredNameWhole) {
  StoreName(gXcSettings.hostName, "a-rather-long-host-name");
  Keys({KEY_ENTER});
  Enter("pc");
  Keys({KEY_ESC});
  RunNetworkNameMenu();
  EXPECT_TRUE(Saw("Computer Host Name"));
  EXPECT_EQ(+gXcSettings.hostName.length, 2u);
  EXPECT_STREQ(gXcSettings.hostName.text, "pc");
  // Every byte after "pc" must be zero, so nothing of the longer old name is left behind.
  for (size_t i = 2; i < sizeof gXcSettings.hostName.text; ++i)
    EXPECT_EQ(gXcSettings.hostName.text[i], '\0') << i;
  EXPECT_EQ(gFeatureSettings.hostNameMark & kChanged, kChanged);
  EXPECT_EQ(gFeatureSettings.networkNameMark & kChanged, kChanged);
  EXPECT_EQ(+gFeatureSettings.domainNameMark, 0u);
}

TEST_F(NetworkMenuTest, EnterOnAnUnchangedNameMarksNothing) {
  StoreName(gXcSettings.hostName, "kelvar-pc");
  // The first Enter opens the edit and the second accepts the unchanged name. Neither mark is set,
  // because nothing changed.
  Keys({KEY_ENTER, KEY_ENTER, KEY_ESC});
  RunNetworkNameMenu();
  EXPECT_STREQ(gXcSettings.hostName.text, "kelvar-pc");
  EXPECT_EQ(+gFeatureSettings.hostNameMark, 0u);
  EXPECT_EQ(+gFeatureSettings.networkNameMark, 0u);
}

TEST_F(NetworkMenuTest, DomainNameHasItsOwnMark) {
  Pick(1);
  Enter("example.com");
  Keys({KEY_ESC});
  RunNetworkNameMenu();
  EXPECT_TRUE(Saw("Computer Domain name"));
  EXPECT_STREQ(gXcSettings.domainName.text, "example.com");
  EXPECT_EQ(+gXcSettings.domainName.length, 11u);
  EXPECT_EQ(gFeatureSettings.domainNameMark & kChanged, kChanged);
  EXPECT_EQ(+gFeatureSettings.hostNameMark, 0u);
}

// Choosing the value already set changes nothing: a host name typed before
// in the same visit is still sent by the save.
TEST_F(NetworkMenuTest, ChoosingTheSameModeKeepsEarlierEdits) {
  // The marks are cleared on each pass. The host name is typed first, then the mode item is given
  // its current value, and both marks must survive that choice.
  for (int item : {2, 3}) {  // Shared/Dedicated FQDN, Dynamic DNS Update
    gFeatureSettings.networkNameMark = 0;
    gFeatureSettings.hostNameMark = 0;
    Keys({KEY_ENTER});
    Enter("pc" + std::to_string(item));
    Pick(item);
    Keys({KEY_ENTER});  // the first choice is the current one (0)
    Keys({KEY_ESC});
    RunNetworkNameMenu();
    EXPECT_EQ(gFeatureSettings.networkNameMark & kChanged, kChanged) << item;
    EXPECT_EQ(gFeatureSettings.hostNameMark & kChanged, kChanged) << item;
    EXPECT_EQ(+gFeatureSettings.networkName.sharedFqdn, 0u);
    EXPECT_EQ(+gFeatureSettings.networkName.dynamicDns, 0u);
  }
}

TEST_F(NetworkMenuTest, NewModeGoesIntoTheValueAndTheRequest) {
  Pick(2);
  // The chooser is drawn with the mark on Dedicated, the value in force before the change. Picking
  // Shared stores 1 in both the working value and the copy to be sent.
  Keys({KEY_DOWN, KEY_ENTER});  // Shared
  Keys({KEY_ESC});
  RunNetworkNameMenu();
  EXPECT_TRUE(Saw("[*] Dedicated"));
  EXPECT_EQ(+gFeatureSettings.networkName.sharedFqdn, 1u);
  EXPECT_EQ(+gFeatureSettings.networkNameToSend.sharedFqdn, 1u);
  EXPECT_EQ(gFeatureSettings.networkNameMark & kChanged, kChanged);
}

TEST_F(NetworkMenuTest, IntervalAndTtlOnlyWithDynamicDns) {
  Keys({KEY_ESC});
  RunNetworkNameMenu();
  EXPECT_EQ(LastScreen().find("Periodic Update Interval"), std::string::npos);
  EXPECT_EQ(LastScreen().find("TTL"), std::string::npos);

  gFeatureSettings.networkName.dynamicDns = 1;
  gFeatureSettings.networkName.updateInterval = 60;
  gFeatureSettings.networkName.dnsTtl = 900;
  // After 19 is rejected, 20 is stored. Pick(1) moves one item down to the TTL, where 0 is
  // rejected and 3600 is stored. The rejected values leave both the value and the copy to be sent
  // unchanged.
  Pick(4);
  Enter("19");
  Keys({KEY_ENTER});
  Enter("20");
  Pick(1);  // from the interval item down to TTL
  Enter("0");
  Keys({KEY_ENTER});
  Enter("3600");
  Keys({KEY_ESC});
  RunNetworkNameMenu();
  EXPECT_TRUE(AllKeysUsed());
  EXPECT_TRUE(Saw("Invalid Periodic Interval - Try Again"));
  EXPECT_TRUE(Saw("Invalid DDNS TTL Value - Try Again"));
  EXPECT_TRUE(Saw("00900"));  // the TTL is shown with five digits
  EXPECT_EQ(+gFeatureSettings.networkName.updateInterval, 20u);
  EXPECT_EQ(+gFeatureSettings.networkNameToSend.updateInterval, 20u);
  EXPECT_EQ(+gFeatureSettings.networkName.dnsTtl, 3600u);
  EXPECT_EQ(+gFeatureSettings.networkNameToSend.dnsTtl, 3600u);
}

TEST_F(NetworkMenuTest, TcpIpMenuOffersIpv6ByCapabilityAndWirelessPresence) {
  struct Case {
    uint32_t caps;
    bool wireless;
    bool wired6;
    bool wireless6;
  };
  const Case cases[] = {
      {1u << 17, true, true, true},
      {1u << 17, false, true, false},
      {0, true, false, false},
  };
  // IPv6 items need capability bit 17, and the wireless item also needs the wireless interface to
  // be present.
  for (const Case& c : cases) {
    gSetup.capabilityWord = c.caps;
    gSetup.wirelessPresent = c.wireless;
    Keys({KEY_ESC});
    RunTcpIpMenu();
    EXPECT_NE(LastScreen().find("Wired LAN IPV4 Configuration"), std::string::npos);
    EXPECT_EQ(LastScreen().find("Wired LAN IPV6") != std::string::npos, c.wired6);
    EXPECT_EQ(LastScreen().find("Wireless LAN IPV6") != std::string::npos, c.wireless6);
  }
}

class Ipv6MenuTest : public NetworkMenuTest {
 protected:
  void SetUp() override {
    NetworkMenuTest::SetUp();
    // Edited before in this run: the menu works on the record without a read.
    gFeatureSettings.wiredIpv6Mark = kChanged;
    gFeatureSettings.wiredIpv6.enabled = 1;
    gFeatureSettings.wiredIpv6.interfaceIdType = 2;
    // Setting the mark beforehand makes the menu work on this record without reading from the
    // coprocessor. That is why these tests run with no coprocessor.
    std::strcpy(gFeatureSettings.wiredIpv6.address, "2001:db8:aaaa:bbbb:cccc:dddd:eeee:1");
  }
};

TEST_F(Ipv6MenuTest, AddressIsCheckedAndAShorterOneClearsTheRest) {
  Pick(3);  // "IPV6 Address"
  // Delete clears the field before typing. The invalid entry is rejected, and the valid, shorter
  // one must leave zeros in every byte after it.
  Keys({KEY_DELETE});
  Enter("2001:db8::g");
  Keys({KEY_ENTER});  // the error notice
  Pick(0);
  Keys({KEY_DELETE});
  Enter("2001:db8::1");
  Keys({KEY_ESC});
  RunIpv6Menu(kWiredInterface);
  EXPECT_TRUE(AllKeysUsed());
  EXPECT_TRUE(Saw("Invalid IPV6 Address"));
  const Ipv6Settings& block = gFeatureSettings.wiredIpv6;
  EXPECT_STREQ(block.address, "2001:db8::1");
  for (size_t i = std::strlen("2001:db8::1"); i < sizeof block.address; ++i)
    EXPECT_EQ(block.address[i], '\0') << i;
}

TEST_F(Ipv6MenuTest, EachAddressItemWritesItsOwnField) {
  struct Case {
    int item;
    const char* field;
  };
  const Ipv6Settings& block = gFeatureSettings.wiredIpv6;
  // The expected fields are pointers into the record, so each check reads what the run left there.
  // The address field stays untouched through every case.
  const Case cases[] = {{4, block.defaultRouter}, {5, block.preferredDns}, {6, block.alternateDns}};
  for (const Case& c : cases) {
    Pick(c.item);
    Enter("fe80::" + std::to_string(c.item));
    Keys({KEY_ESC});
    RunIpv6Menu(kWiredInterface);
    EXPECT_STREQ(c.field, ("fe80::" + std::to_string(c.item)).c_str());
  }
  EXPECT_STREQ(gFeatureSettings.wiredIpv6.address, "2001:db8:aaaa:bbbb:cccc:dddd:eeee:1");
}

TEST_F(Ipv6MenuTest, InterfaceIdTakesSixteenCharacters) {
  Pick(2);  // "IPV6 Interface ID"
  // 17 characters are rejected and 16 are accepted. Comparing 17 bytes also checks the terminator
  // right after the ID.
  Enter("0123456789abcdefg");
  Keys({KEY_ENTER});
  Keys({KEY_DELETE});
  Enter("0123456789abcdef");
  Keys({KEY_ESC});
  RunIpv6Menu(kWiredInterface);
  EXPECT_TRUE(AllKeysUsed());
  EXPECT_TRUE(Saw("Interface ID too long"));
  EXPECT_EQ(std::string(gFeatureSettings.wiredIpv6.interfaceId, 17),
            std::string("0123456789abcdef") + '\0');
}

TEST_F(Ipv6MenuTest, OfferedItemsFollowStateAndIdType) {
  struct Case {
    uint32_t enabled;
    uint32_t idType;
    bool address;
    bool id;
  };
  for (const Case& c :
       {Case{0, 2, false, false}, Case{1, 0, true, false}, Case{1, 2, true, true}}) {
    gFeatureSettings.wiredIpv6.enabled = c.enabled;
    gFeatureSettings.wiredIpv6.interfaceIdType = c.idType;
    Keys({KEY_ESC});
    RunIpv6Menu(kWiredInterface);
    EXPECT_NE(LastScreen().find("IPV6 Feature Selection"), std::string::npos);
    EXPECT_EQ(LastScreen().find("IPV6 Address") != std::string::npos, c.address);
    // "IPV6 Interface ID Type" and, for a manual ID, "IPV6 Interface ID".
    size_t ids = 0;
    // The search text matches both "IPV6 Interface ID Type" and "IPV6 Interface ID". That gives
    // two matches for a manual ID, one otherwise, and none while IPv6 is disabled.
    for (size_t at = LastScreen().find("IPV6 Interface ID"); at != std::string::npos;
         at = LastScreen().find("IPV6 Interface ID", at + 1))
      ++ids;
    EXPECT_EQ(ids, c.address ? (c.id ? 2u : 1u) : 0u);
  }
}

TEST_F(Ipv6MenuTest, InterfaceIdTypeChangeReachesTheRecordOnLeaving) {
  // The whole mark word is carried over, so the 0x100 bit must still be there after leaving.
  gFeatureSettings.wiredIpv6Mark = kChanged | 0x100;  // other bits of the word travel along
  Pick(1);
  Keys({KEY_ENTER});  // Random ID
  Keys({KEY_ESC});
  RunIpv6Menu(kWiredInterface);
  EXPECT_TRUE(Saw("[*] Manual ID"));
  EXPECT_EQ(+gFeatureSettings.wiredIpv6.interfaceIdType, 0u);
  EXPECT_EQ(+gFeatureSettings.wiredIpv6Mark, kChanged | 0x100);
}

TEST_F(NetworkMenuTest, Ipv6ReadFailureKeepsTheMenuClosed) {
  // Not edited yet, and no coprocessor to read from.
  Keys({KEY_ENTER});
  RunIpv6Menu(kWirelessInterface);
  EXPECT_TRUE(AllKeysUsed());
  EXPECT_TRUE(Saw("Tarel(R) Error - IPV6 Interface Settings failed"));
  EXPECT_FALSE(Saw("WIRELESS LAN IPV6 CONFIGURATION"));
}

class VlanTest : public NetworkMenuTest {
 protected:
  void SetUp() override {
    NetworkMenuTest::SetUp();
    gFeatureSettings.vlanEnabled = 1;
    gFeatureSettings.vlanTag = 100;
  }
};

// No coprocessor answers: the update fails and the record keeps the values in force.
TEST_F(VlanTest, FailedUpdateRestoresThePreviousValues) {
  // 'N' keeps the VLAN enabled. 4095 is rejected, then 200 is accepted, but the update fails and
  // the record goes back to enabled with tag 100.
  Keys({KEY_UPPER_N});
  Enter("4095");
  Keys({KEY_ENTER});
  Keys({KEY_DELETE});
  Enter("200");
  Keys({KEY_ENTER});  // "VLAN Update failed."
  RunVlanItem();
  EXPECT_TRUE(AllKeysUsed());
  EXPECT_TRUE(Saw("[VLAN Enabled]"));
  EXPECT_TRUE(Saw("Disable VLAN: (Y/N)"));
  EXPECT_TRUE(Saw("Invalid VLAN Tag or Out of VLAN range - Try Again"));
  EXPECT_TRUE(Saw("VLAN Update failed."));
  EXPECT_EQ(+gFeatureSettings.vlanEnabled, 1u);
  EXPECT_EQ(+gFeatureSettings.vlanTag, 100u);
}

TEST_F(VlanTest, SameStateAndIdSendNothing) {
  // Lowercase 'n' keeps the VLAN enabled and Enter keeps ID 100. Since both are unchanged, no
  // update is tried, so no failure notice appears.
  Keys({KEY_LOWER_N, KEY_ENTER});  // keep it enabled, keep the ID "100"
  RunVlanItem();
  EXPECT_TRUE(AllKeysUsed());
  EXPECT_TRUE(Saw("VLAN ID (1-4094)"));
  EXPECT_FALSE(Saw("VLAN Update failed."));  // nothing was sent
}

TEST_F(VlanTest, EscAtTheIdLeavesVlanDisabled) {
  gFeatureSettings.vlanEnabled = 0;
  // Esc at the ID prompt abandons enabling, so nothing is sent and vlanEnabled stays 0.
  Keys({KEY_UPPER_Y, KEY_ESC});
  RunVlanItem();
  EXPECT_TRUE(AllKeysUsed());
  EXPECT_TRUE(Saw("Enable VLAN: (Y/N)"));
  EXPECT_FALSE(Saw("VLAN Update failed."));
  EXPECT_EQ(+gFeatureSettings.vlanEnabled, 0u);
}

}  // namespace

namespace {

using namespace kelvar;

// The feature selection goes through the shared on/off chooser; the new state
// lands in the working copy and, at once, in the record the next toggle reads.
TEST_F(SetupTest, Ipv6FeatureSelectionEnablesTheOtherItems) {
  Start();
  gFeatureSettings.wirelessIpv6Mark = 2;  // no read: the record is the working base
  gFeatureSettings.wirelessIpv6.enabled = 0;
  // Enter opens the chooser, Down moves to Enabled, Enter stores it and Esc leaves. The first
  // screen lacks the ID type item and the last one has it.
  Keys({KEY_ENTER, KEY_DOWN, KEY_ENTER, KEY_ESC});
  RunIpv6Menu(kWirelessInterface);
  EXPECT_TRUE(AllKeysUsed());
  EXPECT_TRUE(Saw("[*] Disabled"));
  EXPECT_EQ(source.screens.front().find("IPV6 Interface ID Type"), std::string::npos);
  EXPECT_NE(LastScreen().find("IPV6 Interface ID Type"), std::string::npos);
  EXPECT_EQ(+gFeatureSettings.wirelessIpv6.enabled, 1u);
  EXPECT_EQ(gFeatureSettings.wirelessIpv6Mark & 2, 2u);
  // Only the wireless record is changed, and the wired one stays disabled.
  EXPECT_EQ(+gFeatureSettings.wiredIpv6.enabled, 0u);
}

TEST_F(SetupTest, Ipv6StateThatCannotBeReadIsRejected) {
  gFeatureSettings.wiredIpv6Mark = 2;
  // No Start() is called, so the feature mask cannot be read. The change is rejected and enabled
  // stays 0.
  Keys({KEY_ENTER, KEY_ENTER, KEY_ESC});  // no coprocessor to read the feature mask from
  RunIpv6Menu(kWiredInterface);
  EXPECT_TRUE(AllKeysUsed());
  EXPECT_TRUE(Saw("Error - IPV6 change rejected"));
  EXPECT_EQ(+gFeatureSettings.wiredIpv6.enabled, 0u);
}

}  // namespace
