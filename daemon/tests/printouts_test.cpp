// The console printouts of the configuration and state records, compared whole with golden texts.

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "common/config_record.h"
#include "common/testing/captured_output.h"
#include "common/text_checks.h"
#include "daemon/printouts.h"

namespace {

// Reads the whole file in binary mode, so its bytes reach the comparison unchanged. A file that
// cannot be opened gives an empty string, which then fails against the printed text.
std::string Golden(const std::string &name)
{
	std::ifstream in(std::string(ZEM_TEST_DATA) + "/printouts/" + name, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

// Defaults for 12 channels with the edge cases spread over them.
ZEM_Config_Record_t Config_Fixture()
{
	ZEM_Config_Record_t r = ZEM_Config_Record_Make(12);
	auto &c = r.Config.Common;
	std::strcpy(c.Device_Description, "ZEM-A");
	// Exactly 20 characters, the longest description among the first eight channels, so it alone
	// sets the column width when 8 rows are printed.
	std::strcpy(r.Config.Channels[1].Channel_Description, "Twenty characters!!!");
	std::memset(r.Config.Channels[11].Channel_Description, 'D', 32); // no NUL
	r.Config.Channels[0].Loopback = 0x3F;
	r.Config.Channels[1].Loopback = 0x30;
	r.Config.Channels[2].Mode_E0 = 1;
	r.Config.Channels[2].Mode_OMC = 1;
	r.Config.Channels[3].Mode_AMI = 1;
	r.Config.Channels[4].Master = 1;
	c.NTP_Force_Update_Time = 24;
	std::memset(c.NTP_Remote_Server, 'n', 32);         // no NUL
	std::memset(c.SNMP_Read_Community, 'r', 32);       // no NUL
	std::strcpy(c.SNMP_Write_Community, "private");
	c.SNMP_Version = 0;
	c.SNMP_Trap_Version = 3;
	c.SW_Eth_Event_Link_Up_Enable = 0x12; // ETH1, ETH4
	c.VLAN_Enable = 1;
	c.Control_VLAN_ID = 10;
	c.TDM_VLAN_ID = 20;
	c.TDM_VLAN_QOS = 5;
	return r;
}

// The row count is separate from the record, so a record made for 12 channels can be printed with
// 0, 8 or 1000 rows asked for.
std::string Config_Text(const ZEM_Config_Record_t &r, int count)
{
	Captured_t out;
	ZEM_Config_Print(r, out.File, count);
	return out.Text();
}

TEST(Printouts, Config_Table_Twelve_Channels)
{
	EXPECT_EQ(Config_Text(Config_Fixture(), 12), Golden("config_12.txt"));
}

TEST(Printouts, Config_Table_Widths_And_Counts)
{
	ZEM_Config_Record_t r = Config_Fixture();
	const std::string eight = Config_Text(r, 8);
	// Rows [1] to [8], column widened to 20 by channel 2, "Ch " head.
	EXPECT_NE(eight.find("\nCh  Description         M/S En"), std::string::npos) << eight;
	// The gap is one separating space plus the empty description padded to 20, and 20014 is port
	// 20000 + 2 * 7 of channel 8.
	EXPECT_NE(eight.find("\n[8]" + std::string(21, ' ') + " M yes  20014"), std::string::npos) << eight;
	EXPECT_EQ(eight.find("[9]"), std::string::npos);
	EXPECT_NE(eight.find("Force Update Time: 24 hours\n"), std::string::npos);
	// No descriptions: no column and no "Description".
	r.Config.Channels[1].Channel_Description[0] = 0;
	// Channel 12 still holds 32 characters here, yet no column appears: only the rows printed
	// decide whether there is one and how wide it is.
	const std::string plain = Config_Text(r, 8);
	EXPECT_NE(plain.find("\nCh M/S En LocPort:"), std::string::npos) << plain;
	EXPECT_NE(plain.find("\n[2] M yes  20002"), std::string::npos) << plain;
	// Count 0: the head, no rows; counts beyond 32 print 32 rows.
	r.Config.Common.NTP_Force_Update_Time = 0;
	const std::string none = Config_Text(r, 0);
	EXPECT_TRUE(none.ends_with("Force Update Time: 0(off)\nCh M/S En LocPort: RemoteIP:    RemPort: "
				   "Mode: IN: OUT: RM: BUF: Intervals: Loopback:\n"))
		<< none;
	r.Config.Common.NTP_Force_Update_Time = 1;
	const std::string many = Config_Text(r, 1000);
	EXPECT_NE(many.find("Force Update Time: 1 hour\n"), std::string::npos);
	EXPECT_NE(many.find("\n[32] "), std::string::npos);
	EXPECT_EQ(many.find("\n[33] "), std::string::npos);
}

TEST(Printouts, SNMP_Config)
{
	Captured_t out;
	ZEM_SNMP_Config_Print(Config_Fixture(), out.File, 2);
	EXPECT_EQ(out.Text(), Golden("snmp_2.txt"));
}

TEST(Printouts, State_With_Clock_And_Uptime)
{
	// The pointer from getenv may go stale once setenv changes the variable, so the value is
	// copied first. Later tz only tells whether TZ was set at all, which an empty copy could not.
	const char *tz = std::getenv("TZ");
	const std::string saved = tz ? tz : "";
	::setenv("TZ", "UTC", 1);
	::tzset();
	ZEM_State_Record_t s;
	ZEM_State_Init(s);
	auto &c = s.State.Common;
	c.Device_IP = ZEM_IPv4_Make(10, 0, 0, 5);
	c.SW_Eth_Link = 0x22; // ETH1 and HWTX
	c.VLAN_Enable = 1;
	c.TDM_VLAN_ID = 20;
	c.DSCP = 46;
	for (int i = 0; i < 12; ++i) {
		s.State.Channels[i].Enable = 1;
		s.State.Channels[i].Local_Port = 20000 + 2 * i;
		s.Ex.Intervals[i] = 0xFFFFFFFF;
	}
	s.State.Channels[0].Loopback = 0x30;
	s.State.Channels[0].Error_LOS = 1;
	s.State.Channels[0].Error_10E3 = 1;
	s.State.Channels[0].Code_Error_Count = 65535;
	s.State.Channels[1].Link_Status = 1;
	std::memset(s.State.Channels[2].Channel_Description, 'x', 32);
	Captured_t out;
	// 90061 seconds are one day, one hour, one minute and one second, so no unit is zero. Both
	// printouts go to one capture, and the golden text holds them in this order.
	ZEM_State_Print(s, out.File, 12, 86400 + 3600 + 60 + 1, 86400 + 3600 + 60 + 1);
	ZEM_State_Print(s, out.File, 0, 0, 60);
	// An EXPECT rather than an ASSERT, so that a mismatch still reaches the lines that put TZ back
	// for later tests.
	EXPECT_EQ(out.Text(), Golden("state.txt"));
	if (tz)
		::setenv("TZ", saved.c_str(), 1);
	else
		::unsetenv("TZ");
	::tzset();
}

} // namespace
