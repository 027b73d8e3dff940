#pragma once
// Command codes of the local command protocol ("/zem/zem", and the syslog agent's "/zem/zel"),
// with their names for log lines.

#include <cstdint>
#include <string_view>

#include "common/enum_text.h"

// One line per code, in code order: the list is the only place that pairs a value with its name.
#define ZEM_SOCKET_CMD_LIST(X)                                                                    \
	X(NO) X(zem_ack) X(zem_nack) X(zem_exit) X(zem_reboot) X(zem_settings) X(zem_status)      \
	X(zem_settings_default) X(zem_settings_apply) X(zem_settings_save)                        \
	X(zem_settings_apply_and_save) X(zem_settings_reload) X(zem_altera_reload)                \
	X(zem_status_to_socket) X(zem_settings_to_socket) X(zem_settings_from_socket)             \
	X(zem_settings_from_socket_and_save) X(zem_start) X(zem_stop) X(zem_log_on_off)           \
	X(zem_loopback_unset) X(zem_loopback_isr_raw) X(zem_loopback_isr_e1)                      \
	X(zem_loopback_ioctl_e1) X(zem_loopback_application_e1) X(zem_registers_read)             \
	X(zem_raw_buffer_read) X(zem_event_set_debug) X(zem_event_clear_debug) X(zem_statistic)   \
	X(zem_statistic_clear_full) X(zem_events_get) X(zem_packets_statistic)                    \
	X(zem_packets_statistic_clear) X(zem_packets_statistic_clear_channel)                     \
	X(zem_packet_skip_set) X(zem_packet_double_set) X(zem_packet_rearrange_set)               \
	X(zem_packet_retransmit_set) X(zem_errors_clear_all) X(zem_errors_clear_channel)          \
	X(zem_e1_time_get) X(zem_app_version_get) X(zem_channel_statistics_clear)                 \
	X(zem_snmp_start) X(zem_snmp_stop) X(zem_snmp_restart) X(zem_e1_channels_get)             \
	X(zem_syslog_message) X(zem_syslog_system_started) X(zem_syslog_system_stopped)           \
	X(zem_syslog_system_reboot) X(zem_syslog_clear) X(zem_settings_saved)                     \
	X(zem_loopback_mode_get) X(zem_drv_packet_statistics)                                     \
	X(zem_drv_packet_statistics_clear_channel) X(zem_drv_monitor_counts)                      \
	X(zem_switch_config_set) X(zem_switch_config_save) X(zem_switch_config_get)               \
	X(zem_switch_config_remove_tmp_file) X(zem_switch_state_get) X(zem_dscp_set)              \
	X(zem_dscp_get) X(zem_web_server_enable_set) X(zem_web_server_enable_get)                 \
	X(zem_time_from_socket) X(zem_crc32_get) X(zem_reload_time_set) X(zem_reload_time_get)    \
	X(zem_settings_default_with_users) X(zem_version_info_get) X(zem_sfp_data_info_get)       \
	X(zem_sfp_data_diag_get) X(zem_test_hwtx_set) X(zem_test_hwtx_get) X(LAST)

enum ZEM_SOCKET_CMD_ENUM : int32_t {
#define ZEM_SOCKET_CMD_VALUE(name) ZEM_SOCKET_CMD_ENUM_##name,
	ZEM_SOCKET_CMD_LIST(ZEM_SOCKET_CMD_VALUE)
#undef ZEM_SOCKET_CMD_VALUE
};

struct ZEM_SOCKET_CMD_ENUM_Texts {
	static constexpr std::string_view Type = "ZEM_SOCKET_CMD_ENUM";
	static constexpr std::string_view Names[] = {
#define ZEM_SOCKET_CMD_NAME(name) #name,
		ZEM_SOCKET_CMD_LIST(ZEM_SOCKET_CMD_NAME)
#undef ZEM_SOCKET_CMD_NAME
	};
};
using ZEM_SOCKET_CMD_ENUM_Text = Enum_Text_t<ZEM_SOCKET_CMD_ENUM_Texts>;

static_assert(ZEM_SOCKET_CMD_ENUM_LAST == 77);
static_assert(ZEM_SOCKET_CMD_ENUM_Text::Count == 78);

// Full name ("ZEM_SOCKET_CMD_ENUM_zem_ack"); "ZEM_SOCKET_CMD_ENUM_UNDEFINED" out of range.
const char *ZEM_SOCKET_CMD_ENUM_Name(int32_t code);
// Short name ("zem_ack"), used in log lines; "UNDEFINED" out of range (negative codes too).
const char *ZEM_SOCKET_CMD_ENUM_Short_Name(int32_t code);
// The code whose short name is exactly the text; 78 for an unknown, empty or null text.
uint32_t ZEM_SOCKET_CMD_ENUM_From_Text(const char *text);
