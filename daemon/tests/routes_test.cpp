/*
 * Checks how device settings and peer addresses become an ordered list of route commands, and when
 * that list is run. Route_Table_Build is compared as plain text without running anything.
 * Route_Table_Apply is tested with a recording runner and a list of applied routes that the caller
 * keeps between calls. Order within a built list matters: a route via a gateway comes after the
 * device route for the same network.
 */
#include "daemon/routes.h"

#include "common/testing/recording_runner.h"
#include "common/text_checks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using Texts = std::vector<std::string>;

namespace {

// Turns a dotted address into its numeric form. A text that does not parse fails the test with
// that text, but the test goes on.
int32_t A(const char *text)
{
	int32_t v = 0;
	EXPECT_TRUE(IP_Str_To_Value(text, v)) << text;
	return v;
}

// All other settings are zero, so VLANs are off and no gateway, address or mask is in force until
// a test sets it.
ZEM_Config_Common_Struct_t Device(const char *ip, const char *mask)
{
	ZEM_Config_Common_Struct_t s;
	std::memset(&s, 0, sizeof(s));
	s.Device_IP = A(ip);
	s.Device_Mask = A(mask);
	return s;
}

std::vector<int32_t> Peers(std::vector<const char *> texts)
{
	std::vector<int32_t> v;
	for (const char *t : texts)
		v.push_back(A(t));
	return v;
}

} // namespace

struct Prefix_Case {
	const char *Mask;
	int Length;
};

class Netmask_Prefix : public testing::TestWithParam<Prefix_Case> {};

TEST_P(Netmask_Prefix, Counts_Up_To_Last_Set_Bit)
{
	EXPECT_EQ(Netmask_Prefix_Length(A(GetParam().Mask)), GetParam().Length);
}

INSTANTIATE_TEST_SUITE_P(Table, Netmask_Prefix,
			 testing::Values(Prefix_Case{"255.255.255.0", 24}, Prefix_Case{"0.0.0.0", 0},
					 Prefix_Case{"255.0.255.0", 24}, Prefix_Case{"255.255.255.255", 32},
					 Prefix_Case{"128.0.0.0", 1}, Prefix_Case{"255.255.254.0", 23}));

TEST(Route_Table, Plain_Device_Routes_Each_Peer_Network_Once)
{
	const auto s = Device("10.0.0.5", "255.255.255.0");
	EXPECT_EQ(Route_Table_Build(s, Peers({"10.1.1.1", "127.0.0.1", "10.1.1.2", "10.2.0.9", "10.0.0.7"})),
		  (Texts{"route add -net 0.0.0.0/0 dev eth0", "route add -net 10.1.1.0/24 dev eth0",
			 "route add -net 10.2.0.0/24 dev eth0", "route add -net 10.0.0.0/24 dev eth0"}));
}

TEST(Route_Table, Device_Gateway_Leads_Everywhere)
{
	auto s = Device("10.0.0.5", "255.255.255.0");
	s.Device_Gateway = A("10.9.0.1");
	s.Device_Gateway_Force = 1;
	EXPECT_EQ(Route_Table_Build(s, Peers({"10.1.1.1"})),
		  (Texts{"route add -net 10.9.0.0/24 dev eth0", "route add -net 0.0.0.0/0 dev eth0",
			 "ip route replace 0.0.0.0/0 via 10.9.0.1 dev eth0",
			 "route add -net 10.0.0.0/24 dev eth0"}));
	s.Device_Gateway = A("10.0.0.1");
	EXPECT_EQ(Route_Table_Build(s, {}),
		  (Texts{"route add -net 0.0.0.0/0 dev eth0", "ip route replace 0.0.0.0/0 via 10.0.0.1 dev eth0",
			 "route add -net 10.0.0.0/24 dev eth0"}));
	s.Device_Gateway_Force = 0; // a gateway not in force is no gateway
	EXPECT_EQ(Route_Table_Build(s, {}), (Texts{"route add -net 0.0.0.0/0 dev eth0"}));
}

// Only the default route moves to eth0.100; the device network and the peers stay on eth0.
TEST(Route_Table, Control_VLAN_With_Gateway_Takes_Default_Route)
{
	auto s = Device("10.0.0.5", "255.255.255.0");
	s.VLAN_Enable = 1;
	s.Control_VLAN_ID = 100;
	s.Control_VLAN_IP = A("192.168.40.129");
	s.Control_VLAN_IP_Force = 1;
	s.Control_VLAN_Mask = A("255.255.255.128");
	s.Control_VLAN_Mask_Force = 1;
	s.Control_VLAN_Gateway = A("192.168.40.130");
	s.Control_VLAN_Gateway_Force = 1;
	EXPECT_EQ(Route_Table_Build(s, Peers({"10.7.7.7"})),
		  (Texts{"route add -net 0.0.0.0/0 dev eth0.100",
			 "ip route replace 0.0.0.0/0 via 192.168.40.130 dev eth0.100",
			 "route add -net 10.0.0.0/24 dev eth0",
			 "route add -net 10.7.7.0/24 dev eth0"}));

	s.Control_VLAN_Gateway = A("192.168.41.1"); // outside the VLAN's network
	EXPECT_EQ(Route_Table_Build(s, {})[0], "route add -net 192.168.41.0/25 dev eth0.100");

	// Clearing VLAN_Enable alone is enough, although the other VLAN fields stay set.
	s.VLAN_Enable = 0;
	EXPECT_EQ(Route_Table_Build(s, {}), (Texts{"route add -net 0.0.0.0/0 dev eth0"}));
}

TEST(Route_Table, Control_VLAN_Without_Gateway_On_Device_Network)
{
	auto s = Device("10.0.0.5", "255.255.255.0");
	s.VLAN_Enable = 1;
	s.Control_VLAN_ID = 50;
	EXPECT_EQ(Route_Table_Build(s, Peers({"10.0.0.9"})), (Texts{"route add -net 0.0.0.0/0 dev eth0.50"}));
}

TEST(Route_Table, TDM_VLAN_Routes_Peers_Via_Its_Gateway)
{
	auto s = Device("10.0.0.5", "255.255.255.0");
	s.VLAN_Enable = 1;
	s.TDM_VLAN_ID = 200;
	s.TDM_VLAN_IP = A("172.16.0.10");
	s.TDM_VLAN_IP_Force = 1;
	s.TDM_VLAN_Mask = A("255.255.0.0");
	s.TDM_VLAN_Mask_Force = 1;
	s.TDM_VLAN_Gateway = A("172.16.0.1");
	s.TDM_VLAN_Gateway_Force = 1;
	const auto peers = Peers({"172.20.1.1", "172.21.1.1", "172.20.9.9", "172.16.5.5", "10.0.0.8"});
	EXPECT_EQ(Route_Table_Build(s, peers),
		  (Texts{"route add -net 0.0.0.0/0 dev eth0", "route add -net 172.16.0.0/16 dev eth0.200",
			 "route add -net 172.20.0.0/16 dev eth0.200",
			 "ip route replace 172.20.0.0/16 via 172.16.0.1 dev eth0.200",
			 "route add -net 172.21.0.0/16 dev eth0.200",
			 "ip route replace 172.21.0.0/16 via 172.16.0.1 dev eth0.200"}));

	// A gateway outside the TDM network gets its own route; a forced mask of
	// 0.0.0.0 gives peers the device mask.
	s.TDM_VLAN_Gateway = A("172.30.0.1");
	s.TDM_VLAN_Mask = 0;
	EXPECT_EQ(Route_Table_Build(s, Peers({"172.20.1.1"})),
		  (Texts{"route add -net 0.0.0.0/0 dev eth0", "route add -net 0.0.0.0/0 dev eth0.200",
			 "route add -net 172.20.1.0/24 dev eth0.200",
			 "ip route replace 172.20.1.0/24 via 172.30.0.1 dev eth0.200"}));
}

// Scope refers to Runner, so Runner has to be declared first: it is then built earlier and
// destroyed later.
class Route_Apply : public testing::Test {
protected:
	Recording_Runner_t Runner;
	Command_Runner_Scope_t Scope{Runner};
	Route_List_t Applied;
};

TEST_F(Route_Apply, Runs_Nothing_While_Unchanged_Flushes_And_Replays_On_Change)
{
	auto s = Device("10.0.0.5", "255.255.255.0");
	const auto peers = Peers({"10.1.1.1"});
	EXPECT_TRUE(Route_Table_Apply(s, peers, Applied, false));
	const Texts first{"ip route flush all", "route add -net 0.0.0.0/0 dev eth0",
			  "route add -net 10.1.1.0/24 dev eth0"};
	EXPECT_EQ(Runner.Texts(), first);
	// The flush is run but not stored; the list holds routes only.
	EXPECT_EQ(Applied, Texts(first.begin() + 1, first.end()));

	Runner.Clear();
	std::swap(Applied[0], Applied[1]); // order does not matter
	EXPECT_FALSE(Route_Table_Apply(s, peers, Applied, false));
	EXPECT_TRUE(Runner.Texts().empty());

	// The last argument forces a replay although nothing has changed. The runner needs no clearing
	// here because the call before ran nothing.
	EXPECT_TRUE(Route_Table_Apply(s, peers, Applied, true));
	EXPECT_EQ(Runner.Texts(), first);

	Runner.Clear();
	Runner.Reply_Default(512); // failures are not retried until the settings change
	// True means that the commands were run, not that they succeeded.
	EXPECT_TRUE(Route_Table_Apply(s, Peers({"10.2.2.2"}), Applied, false));
	EXPECT_EQ(Runner.Texts(), (Texts{"ip route flush all", "route add -net 0.0.0.0/0 dev eth0",
					 "route add -net 10.2.2.0/24 dev eth0"}));
	Runner.Clear();
	EXPECT_FALSE(Route_Table_Apply(s, Peers({"10.2.2.2"}), Applied, false));
	EXPECT_TRUE(Runner.Texts().empty());
}
