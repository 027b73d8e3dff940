/*
 * Expands one list of names twice, once into the enum and once into an array of texts, so a value
 * and its name cannot drift apart. Enum_Text_t works on that array, and the functions declared at
 * the end take plain int32_t values, so they also have to answer for numbers that name no command.
 * The access levels are not part of the list: they are kept by number in cli_command_id.cpp, so a
 * change to the list has to be carried over there.
 */
#pragma once
// The console command identifiers: one list gives each value its name; every value of 1 to 293
// also has an access-level text ("1000" everybody, "100" administrators and root, "" root
// only). Smaller levels mean more rights.

#include <array>
#include <cstdint>
#include <string_view>

#include "common/enum_text.h"

// The position in the list is the value, starting with NO at 0, so the order matters. A name put
// in after config_get would take 12 and push all later ones up: config_set_device_hostname would
// go from 19, level "100", to 20, level "1000", and be open to everybody. The build stops in such
// a case until the asserts and the level ranges are brought in line. New commands fit best right
// before LAST, where no other command moves. A // comment inside the list would swallow the rest
// of it, because the backslashes join the lines.
#define ZEM_CLI_COMMAND_ID_LIST(X)                                                                \
	X(NO) X(help) X(help_full) X(menu) X(exit) X(exit_force) X(quit) X(quit_force) X(debug_cli) \
	X(debug_cli_verbose) X(config) X(config_get) X(config_save) X(config_set_device_ip) \
	X(config_set_device_mask) X(config_set_device_ip_mask) X(config_set_device_gateway) \
	X(config_set_device_mac) X(config_set_device_dscp) X(config_set_device_hostname) \
	X(config_get_device) X(config_get_device_ip_mask_gateway_mac_dscp) \
	X(config_set_channel_enable_disable) X(config_set_channel_local_port) \
	X(config_set_channel_remote_ip) X(config_set_channel_remote_port) \
	X(config_set_channel_mode_e0_e1) X(config_set_channel_mode_hdb_ami_omc) \
	X(config_set_channel_mode_master_slave) X(config_set_channel_omc_code_in) \
	X(config_set_channel_omc_code_out) X(config_set_channel_reset_mode) \
	X(config_set_channel_buffer_size) X(config_set_channel_loopback_local_remote_enable_disable) \
	X(config_set_channel_loopback_enable_disable) X(config_set_channel_interval_enable_disable) \
	X(config_set_channel_output_default) X(config_set_channel_output_ais) \
	X(config_set_channel_output_ais_enable_disable) X(config_set_channel_output_lof) \
	X(config_set_channel_output_lof_enable_disable) X(config_set_channel_output_10e3) \
	X(config_set_channel_output_10e3_enable_disable) X(config_set_channel_output_10e5) \
	X(config_set_channel_output_10e5_enable_disable) X(config_get_channel_output) \
	X(config_get_channel) X(config_get_channel_local_port_to_loopback) \
	X(config_set_ftp_enable_disable) X(config_set_telnet_enable_disable) \
	X(config_set_ssh_enable_disable) X(config_set_ntp_enable_disable) \
	X(config_set_ntp_remote_server) X(config_set_ntp_remote_server_empty) \
	X(config_set_ntp_time_zone) X(config_set_ntp_force_update_time) \
	X(config_set_web_enable_disable) X(config_get_ftp) X(config_get_telnet) X(config_get_ssh) \
	X(config_get_ntp) X(config_get_ntp_remote_server_etc) X(config_get_web) \
	X(config_set_snmp_enable_disable) X(config_set_snmp_version) X(config_set_snmp_read_community) \
	X(config_set_snmp_write_community) X(config_set_snmp_trap_enable_disable) \
	X(config_set_snmp_trap_version) X(config_set_snmp_trap_community) \
	X(config_set_snmp_trap_destination_ip) X(config_set_snmp_trap_destination_port) \
	X(config_set_snmp_trap_inform_mode_enable_disable) X(config_set_snmp_trap_inform_timeout) \
	X(config_set_snmp_trap_inform_retry_times) X(config_set_snmp_all_events_enable_disable) \
	X(config_set_snmp_all_e1_ethernet_events_enable_disable) \
	X(config_set_snmp_channel_event_e1_all_enable_disable) \
	X(config_set_snmp_channel_event_e1_all_up_down_enable_disable) \
	X(config_set_snmp_channel_event_e1_link_to_slip_up_down_enable_disable) \
	X(config_set_snmp_channel_event_e1_code_level) X(config_set_snmp_channel_event_e1_slip_level) \
	X(config_set_snmp_ethernet_port_event_link_up_down_enable_disable) X(config_get_snmp) \
	X(config_get_snmp_version) X(config_get_snmp_read_community) \
	X(config_get_snmp_write_community) X(config_get_snmp_trap) X(config_get_snmp_trap_version) \
	X(config_get_snmp_trap_community) X(config_get_snmp_trap_destination_ip) \
	X(config_get_snmp_trap_destination_port) X(config_get_snmp_trap_inform_mode) \
	X(config_get_snmp_trap_inform_timeout) X(config_get_snmp_trap_inform_retry_times) \
	X(config_get_snmp_trap_inform_) X(config_get_snmp_all_events) \
	X(config_get_snmp_all_e1_ethernet_events) X(config_get_snmp_channel_event_e1_link_to_slip) \
	X(config_get_snmp_channel_event_e1_code_level) X(config_get_snmp_channel_event_e1_slip_level) \
	X(config_get_snmp_ethernet_port_event_link) X(config_set_vlan_enable_disable) \
	X(config_set_vlan_control_vid) X(config_set_vlan_control_ip) \
	X(config_set_vlan_control_ip_enable_disable) X(config_set_vlan_control_mask) \
	X(config_set_vlan_control_mask_enable_disable) X(config_set_vlan_control_gateway) \
	X(config_set_vlan_control_gateway_enable_disable) X(config_set_vlan_control_mac) \
	X(config_set_vlan_control_mac_enable_disable) X(config_set_vlan_tdm_vid) \
	X(config_set_vlan_tdm_ip) X(config_set_vlan_tdm_ip_enable_disable) X(config_set_vlan_tdm_mask) \
	X(config_set_vlan_tdm_mask_enable_disable) X(config_set_vlan_tdm_gateway) \
	X(config_set_vlan_tdm_gateway_enable_disable) X(config_set_vlan_tdm_mac) \
	X(config_set_vlan_tdm_mac_enable_disable) X(config_get_vlan) X(config_get_vlan_control_tdm) \
	X(config_get_vlan_control_tdm_vid_ip_etc) X(config_set_syslog_enable_disable) \
	X(config_set_syslog_local_port) X(config_set_syslog_remote_ip) \
	X(config_set_syslog_remote_port) X(config_get_syslog) \
	X(config_get_syslog_local_port_remote_ip_remote_port) X(config_set_defaults) X(status) \
	X(status_get) X(status_get_device) X(status_get_device_ip_etc) X(status_get_channel) \
	X(status_get_channel_local_port_etc) X(status_get_channel_output) X(status_get_vlan) \
	X(status_get_vlan_control_tdm) X(status_get_vlan_control_tdm_vid_ip_etc) X(switch_config) \
	X(switch_config_get) X(switch_config_save) X(switch_config_get_max_frame_size) \
	X(switch_config_set_max_frame_size) X(switch_config_set_defaults) \
	X(switch_config_set_allowed_vlans) X(switch_config_set_allowed_vlans_empty) \
	X(switch_config_set_port_access_vlan) X(switch_config_set_port_trunk_vlan) \
	X(switch_config_set_port_trunk_vlan_all) X(switch_config_set_port_custom_vlan) \
	X(switch_config_set_port_default) X(switch_config_set_port_vlan_default) \
	X(switch_config_set_port_qos) X(switch_config_set_vtu_dbnum) X(switch_config_set_vtu_prio) \
	X(switch_status) X(switch_status_get) X(switch_status_get_max_frame_size) X(lswitch_config) \
	X(lswitch_config_get) X(lswitch_config_get_ports_vlan_etc) \
	X(lswitch_config_set_port_speed_duplex) X(lswitch_config_set_port_vid) \
	X(lswitch_config_set_port_force_def_vid) X(lswitch_config_set_port_dot1q) \
	X(lswitch_config_set_port_discard_tagged) X(lswitch_config_set_port_discard_untagged) \
	X(lswitch_config_set_port_egress_mode) X(lswitch_config_set_port_use_core_tag) \
	X(lswitch_config_set_port_egress_rate) X(lswitch_config_set_port_limit_mgmt) \
	X(lswitch_config_set_port_count_ifg) X(lswitch_config_set_port_count_pre) \
	X(lswitch_config_set_port_pri0rate) X(lswitch_config_set_port_pri1rate) \
	X(lswitch_config_set_port_pri2rate) X(lswitch_config_set_port_pri3rate) \
	X(lswitch_config_set_port_prio_map_rule) X(lswitch_config_set_port_ip_prio) \
	X(lswitch_config_set_port_user_prio) X(lswitch_config_set_port_port_prio) \
	X(lswitch_config_vtu_add_replace) X(lswitch_config_vtu_remove_all) \
	X(lswitch_config_vtu_remove) X(lswitch_config_cos_set_user_priority) \
	X(lswitch_config_cos_set_dscp) X(lswitch_status) X(lswitch_status_get) \
	X(lswitch_status_get_ports_vlan_etc) X(syslog_messages_view_all) \
	X(syslog_messages_view_e1_channel) X(syslog_messages_view_ethernet_port) \
	X(syslog_messages_clear) X(users_view_all) X(users_view_current) X(users_add_admin) \
	X(users_add_user) X(users_change_password) X(users_change_user) X(users_delete_user) \
	X(users_web_set_defaults) X(users_web_set_defaults_force) X(monitor) X(monitor_start_stop) \
	X(monitor_info_default_min_max) X(monitor_info_add_channel_all) X(monitor_info_add_channel) \
	X(monitor_info_add_local_parameter_all) X(monitor_info_add_local_parameter) \
	X(monitor_info_add_local_count_all) X(monitor_info_add_local_count) \
	X(monitor_info_add_local_debug_all) X(monitor_info_add_local_debug) \
	X(monitor_info_add_local_packet_all) X(monitor_info_add_local_packet) \
	X(monitor_info_add_remote_parameter_all) X(monitor_info_add_remote_parameter) \
	X(monitor_info_add_remote_debug_all) X(monitor_info_add_remote_debug) \
	X(monitor_info_remove_channel_all) X(monitor_info_remove_channel) X(monitor_info_remove_all) \
	X(monitor_info_remove_local_all) X(monitor_info_remove_local_parameter_all) \
	X(monitor_info_remove_local_parameter) X(monitor_info_remove_local_count_all) \
	X(monitor_info_remove_local_count) X(monitor_info_remove_local_debug_all) \
	X(monitor_info_remove_local_debug) X(monitor_info_remove_local_packet_all) \
	X(monitor_info_remove_local_packet) X(monitor_info_remove_remote_all) \
	X(monitor_info_remove_remote_parameter_all) X(monitor_info_remove_remote_parameter) \
	X(monitor_info_remove_remote_debug_all) X(monitor_info_remove_remote_debug) \
	X(monitor_errors_clear) X(monitor_errors_clear_all) X(monitor_errors_clear_channel) \
	X(monitor_config_save) X(monitor_config_reload) X(monitor_titles) X(device_start) \
	X(device_stop) X(device_reboot) X(device_reboot_force) \
	X(device_copy_running_config_startup_config) X(device_copy_startup_config_running_config) \
	X(device_copy_default_config_running_config) X(device_test_hwtx_enable_disable) \
	X(device_test_hwtx_get) X(software_crc32) X(software_crc32_verbose) X(menu_main) X(menu_basic) \
	X(menu_device) X(menu_channels) X(menu_vlan) X(menu_snmp) X(menu_snmp_events) X(menu_syslog) \
	X(menu_ntp) X(menu_debug) X(menu_debug_hardware) X(time) X(time_get) X(time_set) X(route) \
	X(route_get) X(route_flush) X(route_fill) X(route_vlan_load) X(route_vlan_unload) X(reload_in) \
	X(reload_off) X(reload_get) X(changes_apply_auto) X(changes_apply_auto_get) \
	X(changes_apply_auto_set) X(changes_apply_force) X(status_get_sfp) X(status_get_sfp_verbose) \
	X(config_set_channel_description) X(config_set_channel_description_empty) \
	X(config_get_channel_description) X(status_get_channel_description) X(switch_mirroring_set) \
	X(switch_mirroring_disable) X(switch_mirroring_get) X(info) X(info_get) X(LAST) X(UNDEFINED)

// Pastes the prefix on, so config becomes ZEM_Cli_Command_ID_config. The enum is unscoped and puts
// its names into the surrounding scope, where bare ones such as time and exit would clash with the
// C library functions.
#define ZEM_CLI_COMMAND_ID_VALUE(name) ZEM_Cli_Command_ID_##name,
// Turns the name into a string literal without expanding it first, so the text stays as written in
// the list even if a macro of the same name exists. The prefix is not part of it: value 12 gives
// "config_save".
#define ZEM_CLI_COMMAND_ID_NAME(name) #name,
// The fixed underlying type lets every int32_t be cast to the enum with a defined result, even one
// that names no command. LAST is 294, one past the last command, and serves as table size and loop
// limit; UNDEFINED, 295, is the answer for texts that name nothing. Neither is a command, and both
// have to stay at the end of the list.
enum ZEM_Cli_Command_ID : int32_t { ZEM_CLI_COMMAND_ID_LIST(ZEM_CLI_COMMAND_ID_VALUE) };
// Describes the enum to Enum_Text_t as a template argument. Its members are static and known at
// compile time, so no object of it is needed.
struct ZEM_Cli_Command_ID_Texts {
	// Has to be spelled like the enum itself, since full names such as
	// "ZEM_Cli_Command_ID_UNDEFINED" begin with it.
	static constexpr std::string_view Type = "ZEM_Cli_Command_ID";
	// Built from the same list in the same order, so the index is the value: Names[13] is
	// "config_set_device_ip". LAST and UNDEFINED have entries too, which makes 296 texts for the
	// values 0 to 295.
	static constexpr std::string_view Names[] = {ZEM_CLI_COMMAND_ID_LIST(ZEM_CLI_COMMAND_ID_NAME)};
};
#undef ZEM_CLI_COMMAND_ID_VALUE
#undef ZEM_CLI_COMMAND_ID_NAME
using ZEM_Cli_Command_ID_Text = Enum_Text_t<ZEM_Cli_Command_ID_Texts>;
// Pins a few values near the start and the end, so a name added or removed before one of them
// stops the build. Two names that change places between the pinned ones go unnoticed here, and
// each would then take the other's access level. For a wanted change, these numbers, the level
// ranges and the level counts in cli_command_id.cpp have to move together.
static_assert(ZEM_Cli_Command_ID_Text::Count == 296 && ZEM_Cli_Command_ID_LAST == 294 &&
	      ZEM_Cli_Command_ID_UNDEFINED == 295 && ZEM_Cli_Command_ID_config_set_device_ip == 13 &&
	      ZEM_Cli_Command_ID_time_set == 269 && ZEM_Cli_Command_ID_info_get == 293);

// The numbers are those of the level texts, so the result of ZEM_Cli_Command_ID_Level_Value can be
// compared with them directly. For example, config_save has the text "100" and gives 100, which
// equals admin and lies below user. Changing a number here means changing the texts in the level
// table as well.
enum ZEM_Cli_Access_Level : int {
	// Matches the empty level text, which reads as 0. Values outside 1 to 293 have that text too,
	// so an unknown command ends up at the root level and not at one open to everybody.
	ZEM_Cli_Access_Level_root = 0,
	// The level of 161 of the 293 commands.
	ZEM_Cli_Access_Level_admin = 100,
	// The largest number and so the fewest rights; 126 commands carry it as their level.
	ZEM_Cli_Access_Level_user = 1000,
};

// Full name; "ZEM_Cli_Command_ID_UNDEFINED" above 295 (and for negative values).
const char *ZEM_Cli_Command_ID_Name(int32_t value);
// Short name; "UNDEFINED" out of range.
const char *ZEM_Cli_Command_ID_Short_Name(int32_t value);
// The value of a short name (exactly); UNDEFINED for null, empty or unknown texts.
ZEM_Cli_Command_ID ZEM_Cli_Command_ID_From_Name(const char *text);
// The access-level text of 1 to 293; "" for every other value.
const char *ZEM_Cli_Command_ID_Level(int32_t value);
// The level text read as a number ("" is 0).
int ZEM_Cli_Command_ID_Level_Value(int32_t value);
