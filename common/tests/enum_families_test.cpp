/*
 * Checks the conversions between enum values and their texts with the same three tests for each
 * family. Families() supplies one row per family, holding its functions and its names in value
 * order, and the parameterised fixture hands one row at a time to each test. The tests go from
 * value to short and full name and back, then try values outside the list and texts that are not
 * names. A last test pins down selected results as plain literals, so that they do not depend on
 * the table.
 */
#include "common/enum_families.h"
#include "common/socket_cmd.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <string>
#include <vector>

namespace {

// The position in names is the enum value, so the list must be complete and in order. The unknown
// member is what from_text returns for text it does not recognise. It is either one past the last
// name, as 5 for CPU_ID, or the position of the family's own UNDEFINED entry, as 8 for Log_Mode.
struct Family_Case {
	const char *family;
	const char *(*name)(int32_t);
	const char *(*short_name)(int32_t);
	int32_t (*from_text)(const char *);
	std::string full_prefix;
	std::string undefined_full;
	int32_t unknown;
	std::vector<std::string> names;
};

// Adapts a family's From_Text function to a result of int32_t. The function is a template
// argument, so each instance is a plain function whose address fits the from_text pointer,
// whatever type the original returns.
template <auto From_Text>
int32_t From(const char *text)
{
	return static_cast<int32_t>(From_Text(text));
}

// Builds the table by hand instead of deriving it from the enums, so a value moved or inserted in
// an enum shows up as a mismatch. A new enum value needs its name at the same position here and,
// where unknown is one past the end, a larger unknown. The undefined_full text is separate because
// it need not be the prefix plus UNDEFINED: one family writes ENUM there where its prefix has
// Enum.
std::vector<Family_Case> Families()
{
	return {
		{"ZEM_SOCKET_CMD_ENUM", ZEM_SOCKET_CMD_ENUM_Name, ZEM_SOCKET_CMD_ENUM_Short_Name,
		 From<ZEM_SOCKET_CMD_ENUM_From_Text>, "ZEM_SOCKET_CMD_ENUM_", "ZEM_SOCKET_CMD_ENUM_UNDEFINED",
		 78,
		 {"NO", "zem_ack", "zem_nack", "zem_exit", "zem_reboot", "zem_settings", "zem_status",
		  "zem_settings_default", "zem_settings_apply", "zem_settings_save",
		  "zem_settings_apply_and_save", "zem_settings_reload", "zem_altera_reload",
		  "zem_status_to_socket", "zem_settings_to_socket", "zem_settings_from_socket",
		  "zem_settings_from_socket_and_save", "zem_start", "zem_stop", "zem_log_on_off",
		  "zem_loopback_unset", "zem_loopback_isr_raw", "zem_loopback_isr_e1", "zem_loopback_ioctl_e1",
		  "zem_loopback_application_e1", "zem_registers_read", "zem_raw_buffer_read",
		  "zem_event_set_debug", "zem_event_clear_debug", "zem_statistic", "zem_statistic_clear_full",
		  "zem_events_get", "zem_packets_statistic", "zem_packets_statistic_clear",
		  "zem_packets_statistic_clear_channel", "zem_packet_skip_set", "zem_packet_double_set",
		  "zem_packet_rearrange_set", "zem_packet_retransmit_set", "zem_errors_clear_all",
		  "zem_errors_clear_channel", "zem_e1_time_get", "zem_app_version_get",
		  "zem_channel_statistics_clear", "zem_snmp_start", "zem_snmp_stop", "zem_snmp_restart",
		  "zem_e1_channels_get", "zem_syslog_message", "zem_syslog_system_started",
		  "zem_syslog_system_stopped", "zem_syslog_system_reboot", "zem_syslog_clear",
		  "zem_settings_saved", "zem_loopback_mode_get", "zem_drv_packet_statistics",
		  "zem_drv_packet_statistics_clear_channel", "zem_drv_monitor_counts", "zem_switch_config_set",
		  "zem_switch_config_save", "zem_switch_config_get", "zem_switch_config_remove_tmp_file",
		  "zem_switch_state_get", "zem_dscp_set", "zem_dscp_get", "zem_web_server_enable_set",
		  "zem_web_server_enable_get", "zem_time_from_socket", "zem_crc32_get", "zem_reload_time_set",
		  "zem_reload_time_get", "zem_settings_default_with_users", "zem_version_info_get",
		  "zem_sfp_data_info_get", "zem_sfp_data_diag_get", "zem_test_hwtx_set", "zem_test_hwtx_get",
		  "LAST"}},
		{"ZEM_Command", ZEM_Command_Name, ZEM_Command_Short_Name, From<ZEM_Command_From_Text>,
		 "ZEM_Command_", "ZEM_Command_UNDEFINED", 21,
		 {"NO", "CONFIG_RD", "CONFIG_WR", "STATUS_RD", "STATUS_WR", "TEST_RD", "TEST_WR",
		  "CONFIG_RD_CHANNEL_MODE", "CONFIG_SAVE", "REBOOT", "EVENTS_RD", "STATISTIC_RD",
		  "STATISTIC_WR", "STATISTIC_CLEAR_FULL", "STOP", "START", "CONFIG_EX_RD",
		  "CONFIG_EX_WR", "STATUS_EX_RD", "STATUS_EX_WR", "CRC32_RD", "UNDEFINED"}},
		{"CPU_ID", CPU_ID_Name, CPU_ID_Short_Name, From<CPU_ID_From_Text>, "CPU_ID_",
		 "CPU_ID_UNDEFINED", 5, {"NO", "AT91SAM9260", "AT91SAM9G45", "CycloneV", "LAST"}},
		{"IRQ_Test_Mode", IRQ_Test_Mode_Name, IRQ_Test_Mode_Short_Name,
		 From<IRQ_Test_Mode_From_Text>, "IRQ_Test_Mode_", "IRQ_Test_Mode_UNDEFINED", 27,
		 {"NO",
		  "IRQ_START",
		  "IRQ_STOP",
		  "DATA_IOCTL",
		  "DATA_MMAP_GET",
		  "DATA_MMAP_PUT",
		  "DATA_MMAP_BOTH",
		  "DATA_MMAP_GET_BY_CHAR",
		  "DATA_MMAP_PUT_BY_CHAR",
		  "DATA_MMAP_BOTH_BY_CHAR",
		  "TX_RX_NO",
		  "TX",
		  "RX",
		  "TX_RX",
		  "TX_BY_TIME",
		  "TX_RX_BY_TIME",
		  "TX_BY_PC15",
		  "TX_RX_BY_PC15",
		  "TX_BY_WAIT_INT",
		  "TX_RX_BY_WAIT_INT",
		  "TX_BY_WAIT_INT_DATA",
		  "TX_RX_BY_WAIT_INT_DATA",
		  "TX_RX_BY_WAIT_INT_DATA_LOOPBACK",
		  "TX_RX_CHANNEL0_IOCTL_LOOPBACK",
		  "TX_WAIT",
		  "TX_WAIT_NO",
		  "LAST"}},
		{"Log_Mode", Log_Mode_Name, Log_Mode_Short_Name, From<Log_Mode_From_Text>, "Log_Mode_",
		 "Log_Mode_UNDEFINED", 8,
		 {"NO", "STATISTICS", "SHORT", "FULL", "DEBUG_SHORT", "DEBUG_FULL", "MONITOR",
		  "MONITOR_ONCE", "UNDEFINED"}},
		{"GW_SET_Type", GW_SET_Type_Name, GW_SET_Type_Short_Name, From<GW_SET_Type_From_Text>,
		 "GW_SET_Type_", "GW_SET_Type_UNDEFINED", 14,
		 {"NO", "DEV", "DEV_GW", "DEV_TDM", "DEV_GW_TDM", "DEV_TDM_GW", "DEV_GW_TDM_GW", "CTRL",
		  "CTRL_GW", "CTRL_TDM", "CTRL_GW_TDM", "CTRL_TDM_GW", "CTRL_GW_TDM_GW", "LAST",
		  "UNDEFINED"}},
		{"Thread_Cmd", Thread_Cmd_Name, Thread_Cmd_Short_Name, From<Thread_Cmd_From_Text>,
		 "Thread_Cmd_", "Thread_Cmd_UNDEFINED", 3, {"NO", "STOP", "LAST", "UNDEFINED"}},
		{"AT91_IRQ_Test_Main_Arg_Enum", AT91_IRQ_Test_Main_Arg_Enum_Name,
		 AT91_IRQ_Test_Main_Arg_Enum_Short_Name, From<AT91_IRQ_Test_Main_Arg_Enum_From_Text>,
		 "AT91_IRQ_Test_Main_Arg_Enum_", "AT91_IRQ_Test_Main_Arg_ENUM_UNDEFINED", 27,
		 {"help", "daemon", "stop", "altera", "config", "local_port_rx", "local_port_tx",
		  "remote_ip", "remote_port", "packet_size", "channels", "ctrl", "txrx", "nospi", "spi",
		  "console", "r", "e", "reject", "df_local_port", "df_remote_ip", "df_remote_port",
		  "df_channel", "drv_packet_short", "use_switch", "nosfp", "LAST", "UNDEFINED"}},
	};
}

// Needs no state of its own; it only gives the tests access to their row.
class Enum_Family : public testing::TestWithParam<Family_Case> {};

// For CPU_ID and value 3 this expects CycloneV, then CPU_ID_CycloneV, and 3 again when the short
// name is parsed.
TEST_P(Enum_Family, Every_Value_Has_Its_Names_And_Round_Trips)
{
	const Family_Case &f = GetParam();
	for (std::size_t v = 0; v < f.names.size(); v++) {
		const int32_t value = static_cast<int32_t>(v);
		SCOPED_TRACE(f.names[v]);
		EXPECT_EQ(f.short_name(value), f.names[v]);
		EXPECT_EQ(f.name(value), f.full_prefix + f.names[v]);
		// A table's own UNDEFINED entry is also its unknown result.
		EXPECT_EQ(f.from_text(f.names[v].c_str()), value);
	}
}

TEST_P(Enum_Family, Out_Of_Range_Values_Are_Undefined)
{
	const Family_Case &f = GetParam();
	const int32_t count = static_cast<int32_t>(f.names.size());
	// The first value past the list catches a bound that is off by one, and the negative values
	// catch a lookup that checks only the upper end.
	for (int32_t value : {count, count + 1, 1000, INT32_MAX, -1, INT32_MIN}) {
		SCOPED_TRACE(value);
		EXPECT_STREQ(f.short_name(value), "UNDEFINED");
		// Where a family lists its own UNDEFINED, the value one past it still has to give the
		// out-of-range text.
		EXPECT_EQ(f.name(value), f.undefined_full);
	}
}

TEST_P(Enum_Family, Unknown_Texts_Give_The_Unknown_Result)
{
	const Family_Case &f = GetParam();
	// Entry 1 is used because each list has one and its name contains letters, so changing case
	// always gives a different text.
	const std::string first = f.names[1];
	// The same letters in the other case: matching is case-sensitive.
	const std::string swapped = [&] {
		std::string s = first;
		// Underscores and digits pass through tolower unchanged. The cast to unsigned char is
		// needed because islower is undefined for negative char values.
		for (char &c : s)
			c = static_cast<char>(std::islower(static_cast<unsigned char>(c)) ? std::toupper(c)
										    : std::tolower(c));
		return s;
	}();
	// Near misses that must not match: a trailing space, a missing first letter, the wrong case
	// and the full name. For zem_ack these are "zem_ack ", em_ack, ZEM_ACK and
	// ZEM_SOCKET_CMD_ENUM_zem_ack. Only the exact short name is accepted.
	for (const std::string &text : {std::string(), std::string("BOGUS"), first + " ", first.substr(1),
					swapped, f.full_prefix + first}) {
		SCOPED_TRACE(text);
		EXPECT_EQ(f.from_text(text.c_str()), f.unknown);
	}
	// A null text gives the same result as an unknown one.
	EXPECT_EQ(f.from_text(nullptr), f.unknown);
}

// The family text becomes part of the test name, so it must be unique and consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Families, Enum_Family, testing::ValuesIn(Families()),
			 [](const testing::TestParamInfo<Family_Case> &info) { return std::string(info.param.family); });

TEST(Enum_Family_Edges, Cases_The_System_Relies_On)
{
	EXPECT_EQ(CPU_ID_From_Text("CycloneV"), CPU_ID_CycloneV);
	EXPECT_EQ(CPU_ID_From_Text("cyclonev"), 5);
	EXPECT_EQ(CPU_ID_From_Text(""), 5);
	EXPECT_STREQ(CPU_ID_Name(3), "CPU_ID_CycloneV");
	EXPECT_STREQ(Log_Mode_Name(Log_Mode_MONITOR_ONCE), "Log_Mode_MONITOR_ONCE");
	// 8 is a listed entry and 9 is outside the list, yet both read the same.
	EXPECT_STREQ(Log_Mode_Short_Name(8), "UNDEFINED");
	EXPECT_STREQ(Log_Mode_Short_Name(9), "UNDEFINED");
	// Here the full names do differ: 27 is listed and gets the normal prefix with Enum, while 28
	// is out of range and gets the fixed text with ENUM.
	EXPECT_STREQ(AT91_IRQ_Test_Main_Arg_Enum_Name(27), "AT91_IRQ_Test_Main_Arg_Enum_UNDEFINED");
	EXPECT_STREQ(AT91_IRQ_Test_Main_Arg_Enum_Name(28), "AT91_IRQ_Test_Main_Arg_ENUM_UNDEFINED");
	EXPECT_EQ(IRQ_Test_Mode_From_Text("TX_RX_BY_WAIT_INT_DATA"), 21);
	EXPECT_EQ(IRQ_Test_Mode_From_Text("LAST"), IRQ_Test_Mode_LAST);
	// 77 is the last listed value and 78 the first one outside, which is also what unknown text
	// gives.
	EXPECT_STREQ(ZEM_SOCKET_CMD_ENUM_Short_Name(77), "LAST");
	EXPECT_STREQ(ZEM_SOCKET_CMD_ENUM_Short_Name(78), "UNDEFINED");
	EXPECT_STREQ(ZEM_SOCKET_CMD_ENUM_Name(78), "ZEM_SOCKET_CMD_ENUM_UNDEFINED");
}

} // namespace
