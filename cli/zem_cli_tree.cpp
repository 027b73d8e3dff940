// The device's command set: one row per command in tree order, written as the full help shows
// it, turned into pooled items when a session's tree is built.
//
// Notation of a row: plain words are keywords; "<a|b>" a choice; "<a,b>" a keyword list;
// "<m..n>" an integer range; "<m-n>" an integer list; "<1-N>" the channel list of
// Channels_Max channels; "<>" a free word without placeholder; the placeholders below their own
// classes (they hold blanks, commas and hyphens, so they are looked up first).

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>

#include "cli/cli_items.h"
#include "cli/zem_cli.h"

namespace {

// One row of the command table, made of an enum, literals and an int so that the table can be
// constexpr. The order of rows becomes the order of commands in the tree, and it matters for lines
// that fit two rows: "description empty" stands before "description <description>" and so gets the
// word "empty" for itself, while other words go on to the second row.
struct Command_Row_t {
	// Decides which sessions get the command, since ZEM_Cli_Command_Tree_t compares the level of
	// this id with its own. It need not be unique: both forms of time set carry
	// ZEM_Cli_Command_ID_time_set, so a handler that gets this id has to look at the command's
	// items to tell them apart.
	ZEM_Cli_Command_ID ID;
	// Its tokens, taken as exact text, are also the keys under which items are shared. "<1..4095>"
	// and "<1-4095>" are therefore different items even though the bounds agree, the first taking
	// one number and the second a list such as 1-3 or 1,2.
	const char *Notation;
	const char *Help;
	// The rows with 1 are the three lswitch vtu commands and changes apply force; those with 0 are
	// mirroring set, both forms of time set, and changes apply auto set. The flag is what
	// Apply_Follow_Up tests first: with 0 on changes apply force, an Apply_Force set by its
	// handler would stay on until the next command that needs an apply.
	int Apply;        // -1: from the words; 0 or 1: set after the words
};

// clang-format off
constexpr Command_Row_t Command_Rows[] = {
	{ZEM_Cli_Command_ID_config, "config", "device config(ip,mask,dscp,etc.),telnet,ssh,ftp,web; channels config(enable,master/slave,remote_ip,etc.)", -1},
	{ZEM_Cli_Command_ID_config_get, "config get", "", -1},
	{ZEM_Cli_Command_ID_config_save, "config save", "", -1},
	{ZEM_Cli_Command_ID_config_set_device_ip, "config set device ip <ip-address>", "", -1},
	{ZEM_Cli_Command_ID_config_set_device_mask, "config set device mask <mask>", "", -1},
	{ZEM_Cli_Command_ID_config_set_device_ip_mask, "config set device ip <ip-address> mask <mask>", "", -1},
	{ZEM_Cli_Command_ID_config_set_device_gateway, "config set device gateway <gateway>", "", -1},
	{ZEM_Cli_Command_ID_config_set_device_mac, "config set device mac <mac-address>", "", -1},
	{ZEM_Cli_Command_ID_config_set_device_dscp, "config set device dscp <0..63>", "", -1},
	{ZEM_Cli_Command_ID_config_set_device_hostname, "config set device hostname <hostname>", "", -1},
	{ZEM_Cli_Command_ID_config_get_device, "config get device", "", -1},
	{ZEM_Cli_Command_ID_config_get_device_ip_mask_gateway_mac_dscp, "config get device <hostname,ip,mask,gateway,mac,dscp>", "", -1},
	{ZEM_Cli_Command_ID_config_set_channel_enable_disable, "config set channel <1-N> <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_config_set_channel_local_port, "config set channel <1-N> local_port <10000..60000>", "", -1},
	{ZEM_Cli_Command_ID_config_set_channel_remote_ip, "config set channel <1-N> remote_ip <remote_ip>", "", -1},
	{ZEM_Cli_Command_ID_config_set_channel_remote_port, "config set channel <1-N> remote_port <10000..60000>", "", -1},
	{ZEM_Cli_Command_ID_config_set_channel_mode_e0_e1, "config set channel <1-N> mode <e0|e1>", "", -1},
	{ZEM_Cli_Command_ID_config_set_channel_mode_hdb_ami_omc, "config set channel <1-N> mode <hdb|ami|omc>", "", -1},
	{ZEM_Cli_Command_ID_config_set_channel_mode_master_slave, "config set channel <1-N> mode <master|slave>", "", -1},
	{ZEM_Cli_Command_ID_config_set_channel_omc_code_in, "config set channel <1-N> omc_code_in <0..1>", "", -1},
	{ZEM_Cli_Command_ID_config_set_channel_omc_code_out, "config set channel <1-N> omc_code_out <0..1>", "", -1},
	{ZEM_Cli_Command_ID_config_set_channel_reset_mode, "config set channel <1-N> reset_mode <0..255>", "", -1},
	{ZEM_Cli_Command_ID_config_set_channel_buffer_size, "config set channel <1-N> buffer_size <2000..200000>", "", -1},
	{ZEM_Cli_Command_ID_config_set_channel_loopback_local_remote_enable_disable, "config set channel <1-N> loopback <local,remote> <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_config_set_channel_loopback_enable_disable, "config set channel <1-N> loopback disable", "", -1},
	{ZEM_Cli_Command_ID_config_set_channel_interval_enable_disable, "config set channel <1-N> intervals <0-31> <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_config_set_channel_output_default, "config set channel <1-N> output default", "", -1},
	{ZEM_Cli_Command_ID_config_set_channel_output_ais, "config set channel <1-N> output ais", "", -1},
	{ZEM_Cli_Command_ID_config_set_channel_output_ais_enable_disable, "config set channel <1-N> output ais <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_config_set_channel_output_lof, "config set channel <1-N> output lof", "", -1},
	{ZEM_Cli_Command_ID_config_set_channel_output_lof_enable_disable, "config set channel <1-N> output lof <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_config_set_channel_output_10e3, "config set channel <1-N> output 10e3", "", -1},
	{ZEM_Cli_Command_ID_config_set_channel_output_10e3_enable_disable, "config set channel <1-N> output 10e3 <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_config_set_channel_output_10e5, "config set channel <1-N> output 10e5", "", -1},
	{ZEM_Cli_Command_ID_config_set_channel_output_10e5_enable_disable, "config set channel <1-N> output 10e5 <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_config_get_channel, "config get channel <1-N>", "", -1},
	{ZEM_Cli_Command_ID_config_get_channel_local_port_to_loopback, "config get channel <1-N> <local_port,link,remote_ip,remote_port,mode,omc_code_in,omc_code_out,reset_mode,buffer_size,intervals,loopback>", "", -1},
	{ZEM_Cli_Command_ID_config_get_channel_output, "config get channel <1-N> output", "", -1},
	{ZEM_Cli_Command_ID_config_set_ftp_enable_disable, "config set ftp <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_config_set_telnet_enable_disable, "config set telnet <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_config_set_ssh_enable_disable, "config set ssh <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_config_set_ntp_enable_disable, "config set ntp <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_config_set_ntp_remote_server, "config set ntp remote_server <ip or url>", "", -1},
	{ZEM_Cli_Command_ID_config_set_ntp_remote_server_empty, "config set ntp remote_server empty", "", -1},
	{ZEM_Cli_Command_ID_config_set_ntp_time_zone, "config set ntp time_zone <-12..12>", "", -1},
	{ZEM_Cli_Command_ID_config_set_ntp_force_update_time, "config set ntp force_update_time <hours(0-disable,1-default)>", "", -1},
	{ZEM_Cli_Command_ID_config_get_ftp, "config get ftp", "", -1},
	{ZEM_Cli_Command_ID_config_get_telnet, "config get telnet", "", -1},
	{ZEM_Cli_Command_ID_config_get_ssh, "config get ssh", "", -1},
	{ZEM_Cli_Command_ID_config_get_ntp, "config get ntp", "", -1},
	{ZEM_Cli_Command_ID_config_get_ntp_remote_server_etc, "config get ntp <remote_server,time_zone,force_update_time>", "", -1},
	{ZEM_Cli_Command_ID_config_set_snmp_enable_disable, "config set snmp <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_config_set_snmp_version, "config set snmp version <1..2>", "", -1},
	{ZEM_Cli_Command_ID_config_set_snmp_read_community, "config set snmp read community <read community>", "", -1},
	{ZEM_Cli_Command_ID_config_set_snmp_write_community, "config set snmp write community <write community>", "", -1},
	{ZEM_Cli_Command_ID_config_set_snmp_trap_enable_disable, "config set snmp trap <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_config_set_snmp_trap_version, "config set snmp trap version <1..2>", "", -1},
	{ZEM_Cli_Command_ID_config_set_snmp_trap_community, "config set snmp trap community <trap community>", "", -1},
	{ZEM_Cli_Command_ID_config_set_snmp_trap_destination_ip, "config set snmp trap destination ip <destination_ip>", "", -1},
	{ZEM_Cli_Command_ID_config_set_snmp_trap_destination_port, "config set snmp trap destination port <1..65535>", "", -1},
	{ZEM_Cli_Command_ID_config_set_snmp_trap_inform_mode_enable_disable, "config set snmp trap inform mode <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_config_set_snmp_trap_inform_timeout, "config set snmp trap inform timeout <1..3600>", "", -1},
	{ZEM_Cli_Command_ID_config_set_snmp_trap_inform_retry_times, "config set snmp trap inform retry times <1..100>", "", -1},
	{ZEM_Cli_Command_ID_config_set_snmp_all_events_enable_disable, "config set snmp all events <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_config_set_snmp_all_e1_ethernet_events_enable_disable, "config set snmp all <e1,ethernet> events <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_config_set_snmp_channel_event_e1_all_enable_disable, "config set snmp channel <1-N> event e1 all <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_config_set_snmp_channel_event_e1_all_up_down_enable_disable, "config set snmp channel <1-N> event e1 all <up,down> <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_config_set_snmp_channel_event_e1_link_to_slip_up_down_enable_disable, "config set snmp channel <1-N> event e1 <link,los,ais,lof,lomf,rai,mrai,10e3> <up,down> <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_config_set_snmp_channel_event_e1_code_level, "config set snmp channel <1-N> event e1 code level <0..1000000>", "", -1},
	{ZEM_Cli_Command_ID_config_set_snmp_channel_event_e1_slip_level, "config set snmp channel <1-N> event e1 slip level <0..1000000>", "", -1},
	{ZEM_Cli_Command_ID_config_set_snmp_ethernet_port_event_link_up_down_enable_disable, "config set snmp ethernet port <1-4> event link <up,down> <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_config_get_snmp, "config get snmp", "", -1},
	{ZEM_Cli_Command_ID_config_get_snmp_version, "config get snmp version", "", -1},
	{ZEM_Cli_Command_ID_config_get_snmp_read_community, "config get snmp read community", "", -1},
	{ZEM_Cli_Command_ID_config_get_snmp_write_community, "config get snmp write community", "", -1},
	{ZEM_Cli_Command_ID_config_get_snmp_trap, "config get snmp trap", "", -1},
	{ZEM_Cli_Command_ID_config_get_snmp_trap_version, "config get snmp trap version", "", -1},
	{ZEM_Cli_Command_ID_config_get_snmp_trap_community, "config get snmp trap community", "", -1},
	{ZEM_Cli_Command_ID_config_get_snmp_trap_destination_ip, "config get snmp trap destination ip", "", -1},
	{ZEM_Cli_Command_ID_config_get_snmp_trap_destination_port, "config get snmp trap destination port", "", -1},
	{ZEM_Cli_Command_ID_config_get_snmp_trap_inform_mode, "config get snmp trap inform mode", "", -1},
	{ZEM_Cli_Command_ID_config_get_snmp_trap_inform_timeout, "config get snmp trap inform timeout", "", -1},
	{ZEM_Cli_Command_ID_config_get_snmp_trap_inform_retry_times, "config get snmp trap inform retry times", "", -1},
	{ZEM_Cli_Command_ID_config_get_snmp_all_events, "config get snmp all events", "", -1},
	{ZEM_Cli_Command_ID_config_get_snmp_all_e1_ethernet_events, "config get snmp all <e1,ethernet> events", "", -1},
	{ZEM_Cli_Command_ID_config_get_snmp_channel_event_e1_link_to_slip, "config get snmp channel <1-N> event e1 <link,los,ais,lof,lomf,rai,mrai,10e3>", "", -1},
	{ZEM_Cli_Command_ID_config_get_snmp_channel_event_e1_code_level, "config get snmp channel <1-N> event e1 code level", "", -1},
	{ZEM_Cli_Command_ID_config_get_snmp_channel_event_e1_slip_level, "config get snmp channel <1-N> event e1 slip level", "", -1},
	{ZEM_Cli_Command_ID_config_get_snmp_ethernet_port_event_link, "config get snmp ethernet port <1-4> event link", "", -1},
	{ZEM_Cli_Command_ID_config_set_vlan_enable_disable, "config set vlan <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_config_set_vlan_control_vid, "config set vlan control vid <0..4095>", "", -1},
	{ZEM_Cli_Command_ID_config_set_vlan_control_ip, "config set vlan control ip <ip-address>", "", -1},
	{ZEM_Cli_Command_ID_config_set_vlan_control_ip_enable_disable, "config set vlan control ip <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_config_set_vlan_control_mask, "config set vlan control mask <mask>", "", -1},
	{ZEM_Cli_Command_ID_config_set_vlan_control_mask_enable_disable, "config set vlan control mask <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_config_set_vlan_control_gateway, "config set vlan control gateway <gateway>", "", -1},
	{ZEM_Cli_Command_ID_config_set_vlan_control_gateway_enable_disable, "config set vlan control gateway <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_config_set_vlan_control_mac, "config set vlan control mac <mac-address>", "", -1},
	{ZEM_Cli_Command_ID_config_set_vlan_control_mac_enable_disable, "config set vlan control mac <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_config_set_vlan_tdm_vid, "config set vlan tdm vid <0..4095>", "", -1},
	{ZEM_Cli_Command_ID_config_set_vlan_tdm_ip, "config set vlan tdm ip <ip-address>", "", -1},
	{ZEM_Cli_Command_ID_config_set_vlan_tdm_ip_enable_disable, "config set vlan tdm ip <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_config_set_vlan_tdm_mask, "config set vlan tdm mask <mask>", "", -1},
	{ZEM_Cli_Command_ID_config_set_vlan_tdm_mask_enable_disable, "config set vlan tdm mask <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_config_set_vlan_tdm_gateway, "config set vlan tdm gateway <gateway>", "", -1},
	{ZEM_Cli_Command_ID_config_set_vlan_tdm_gateway_enable_disable, "config set vlan tdm gateway <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_config_set_vlan_tdm_mac, "config set vlan tdm mac <mac-address>", "", -1},
	{ZEM_Cli_Command_ID_config_set_vlan_tdm_mac_enable_disable, "config set vlan tdm mac <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_config_get_vlan, "config get vlan", "", -1},
	{ZEM_Cli_Command_ID_config_get_vlan_control_tdm, "config get vlan <control,tdm>", "", -1},
	{ZEM_Cli_Command_ID_config_get_vlan_control_tdm_vid_ip_etc, "config get vlan <control,tdm> <vid,ip,mask,gateway,mac>", "", -1},
	{ZEM_Cli_Command_ID_config_set_syslog_enable_disable, "config set syslog <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_config_set_syslog_local_port, "config set syslog local port <10000..65535>", "", -1},
	{ZEM_Cli_Command_ID_config_set_syslog_remote_ip, "config set syslog remote ip <ip-address>", "", -1},
	{ZEM_Cli_Command_ID_config_set_syslog_remote_port, "config set syslog remote port <1..65535>", "", -1},
	{ZEM_Cli_Command_ID_config_get_syslog, "config get syslog", "", -1},
	{ZEM_Cli_Command_ID_config_get_syslog_local_port_remote_ip_remote_port, "config get syslog <local_port,remote_ip,remote_port>", "", -1},
	{ZEM_Cli_Command_ID_config_set_web_enable_disable, "config set web <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_config_get_web, "config get web", "", -1},
	{ZEM_Cli_Command_ID_config_set_defaults, "config set defaults", "", -1},
	{ZEM_Cli_Command_ID_status, "status", "device status(ip,mask,dscp,etc.),telnet,ssh,ftp; channels status(enable,master/slave,remote_ip,etc.)", -1},
	{ZEM_Cli_Command_ID_status_get, "status get", "", -1},
	{ZEM_Cli_Command_ID_status_get_device, "status get device", "", -1},
	{ZEM_Cli_Command_ID_status_get_device_ip_etc, "status get device <hostname,ip,mask,gateway,mac,dscp>", "", -1},
	{ZEM_Cli_Command_ID_status_get_channel, "status get channel <1-N>", "", -1},
	{ZEM_Cli_Command_ID_status_get_channel_local_port_etc, "status get channel <1-N> <local_port,link,remote_ip,remote_port,mode,omc_code_in,omc_code_out,reset_mode,buffer_size,intervals,loopback>", "", -1},
	{ZEM_Cli_Command_ID_status_get_channel_output, "status get channel <1-N> output", "", -1},
	{ZEM_Cli_Command_ID_status_get_vlan, "status get vlan", "", -1},
	{ZEM_Cli_Command_ID_status_get_vlan_control_tdm, "status get vlan <control,tdm>", "", -1},
	{ZEM_Cli_Command_ID_status_get_vlan_control_tdm_vid_ip_etc, "status get vlan <control,tdm> <vid,ip,mask,gateway,mac>", "", -1},
	{ZEM_Cli_Command_ID_status_get_sfp, "status get sfp", "", -1},
	{ZEM_Cli_Command_ID_status_get_sfp_verbose, "status get sfp verbose", "", -1},
	{ZEM_Cli_Command_ID_switch_config, "switch config", "switch config/status: access/trunk, ports", -1},
	{ZEM_Cli_Command_ID_switch_config_get, "switch config get", "", -1},
	{ZEM_Cli_Command_ID_switch_config_save, "switch config save", "", -1},
	{ZEM_Cli_Command_ID_switch_config_get_max_frame_size, "switch config get max_frame_size", "", -1},
	{ZEM_Cli_Command_ID_switch_config_set_max_frame_size, "switch config set max_frame_size <1632|1522>", "", -1},
	{ZEM_Cli_Command_ID_switch_config_set_allowed_vlans, "switch config set allowed_vlans <1-4095>", "", -1},
	{ZEM_Cli_Command_ID_switch_config_set_allowed_vlans_empty, "switch config set allowed_vlans empty", "", -1},
	{ZEM_Cli_Command_ID_switch_config_set_port_access_vlan, "switch config set port <0-4> access port_vid <1..4095>", "", -1},
	{ZEM_Cli_Command_ID_switch_config_set_port_trunk_vlan, "switch config set port <0-4> trunk port_vid <1..4095> egress_mode <tagged|untagged> allowed_vlans <1-4095>", "", -1},
	{ZEM_Cli_Command_ID_switch_config_set_port_trunk_vlan_all, "switch config set port <0-4> trunk port_vid <1..4095> egress_mode <tagged|untagged> allowed_vlans all", "", -1},
	{ZEM_Cli_Command_ID_switch_config_set_port_custom_vlan, "switch config set port <0-4> custom", "", -1},
	{ZEM_Cli_Command_ID_switch_config_set_port_default, "switch config set port <0-4> default", "", -1},
	{ZEM_Cli_Command_ID_switch_config_set_port_vlan_default, "switch config set port <0-4> vlan defaults", "", -1},
	{ZEM_Cli_Command_ID_switch_config_set_port_qos, "switch config set port <0-4> qos <0..7>", "", -1},
	{ZEM_Cli_Command_ID_switch_config_set_vtu_dbnum, "switch config set vtu <1-4095> dbnum <0..255>", "", -1},
	{ZEM_Cli_Command_ID_switch_config_set_vtu_prio, "switch config set vtu <1-4095> prio <0..7>", "", -1},
	{ZEM_Cli_Command_ID_switch_config_set_defaults, "switch config set defaults", "", -1},
	{ZEM_Cli_Command_ID_switch_status, "switch status", "", -1},
	{ZEM_Cli_Command_ID_switch_status_get, "switch status get", "", -1},
	{ZEM_Cli_Command_ID_switch_status_get_max_frame_size, "switch status get max_frame_size", "", -1},
	{ZEM_Cli_Command_ID_switch_mirroring_set, "switch mirroring set destination port <0..5> source port <0..5>", "", 0},
	{ZEM_Cli_Command_ID_switch_mirroring_disable, "switch mirroring disable", "", -1},
	{ZEM_Cli_Command_ID_switch_mirroring_get, "switch mirroring get", "", -1},
	{ZEM_Cli_Command_ID_lswitch_config, "lswitch config", "low level switch config/status: speed,vid,modes,vtu,cos,etc.", -1},
	{ZEM_Cli_Command_ID_lswitch_config_get, "lswitch config get", "", -1},
	{ZEM_Cli_Command_ID_lswitch_config_get_ports_vlan_etc, "lswitch config get <ports,vlan,vtu,qos,cos>", "", -1},
	{ZEM_Cli_Command_ID_lswitch_config_set_port_speed_duplex, "lswitch config set port <0-5> speed <auto|10|100|1000> duplex <auto|full|half>", "", -1},
	{ZEM_Cli_Command_ID_lswitch_config_set_port_vid, "lswitch config set port <0-5> vid <1-4095>", "", -1},
	{ZEM_Cli_Command_ID_lswitch_config_set_port_force_def_vid, "lswitch config set port <0-5> force_def_vid <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_lswitch_config_set_port_dot1q, "lswitch config set port <0-5> dot1q <disable|fallback|check|secure>", "", -1},
	{ZEM_Cli_Command_ID_lswitch_config_set_port_discard_tagged, "lswitch config set port <0-5> discard_tagged <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_lswitch_config_set_port_discard_untagged, "lswitch config set port <0-5> discard_untagged <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_lswitch_config_set_port_egress_mode, "lswitch config set port <0-5> egress_mode <unmodify_egress|untagged_egress|tagged_egress|add_tag>", "", -1},
	{ZEM_Cli_Command_ID_lswitch_config_set_port_use_core_tag, "lswitch config set port <0-5> use_core_tag <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_lswitch_config_set_port_egress_rate, "lswitch config set port <0-5> egress_rate <no_limit|256k|512k|1m|2m|4m|8m|16m|32m|64m|128m|256m>", "", -1},
	{ZEM_Cli_Command_ID_lswitch_config_set_port_limit_mgmt, "lswitch config set port <0-5> limit_mgmt <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_lswitch_config_set_port_count_ifg, "lswitch config set port <0-5> count_ifg <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_lswitch_config_set_port_count_pre, "lswitch config set port <0-5> count_pre <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_lswitch_config_set_port_pri0rate, "lswitch config set port <0-5> pri0rate <no_limit|256k|512k|1m|2m|4m|8m|16m|32m|64m|128m|256m>", "", -1},
	{ZEM_Cli_Command_ID_lswitch_config_set_port_pri1rate, "lswitch config set port <0-5> pri1rate <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_lswitch_config_set_port_pri2rate, "lswitch config set port <0-5> pri2rate <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_lswitch_config_set_port_pri3rate, "lswitch config set port <0-5> pri3rate <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_lswitch_config_set_port_prio_map_rule, "lswitch config set port <0-5> prio_map_rule <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_lswitch_config_set_port_ip_prio, "lswitch config set port <0-5> ip_prio <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_lswitch_config_set_port_user_prio, "lswitch config set port <0-5> user_prio <enable|disable>", "", -1},
	{ZEM_Cli_Command_ID_lswitch_config_set_port_port_prio, "lswitch config set port <0-5> port_prio <0..7>", "", -1},
	{ZEM_Cli_Command_ID_lswitch_config_vtu_add_replace, "lswitch config vtu <add|replace>", "", 1},
	{ZEM_Cli_Command_ID_lswitch_config_vtu_remove_all, "lswitch config vtu remove all", "", 1},
	{ZEM_Cli_Command_ID_lswitch_config_vtu_remove, "lswitch config vtu remove", "", 1},
	{ZEM_Cli_Command_ID_lswitch_config_cos_set_user_priority, "lswitch config cos set user_priority <0-7> <0..3>", "", -1},
	{ZEM_Cli_Command_ID_lswitch_config_cos_set_dscp, "lswitch config cos set dscp <0-63> <0..3>", "", -1},
	{ZEM_Cli_Command_ID_lswitch_status, "lswitch status", "", -1},
	{ZEM_Cli_Command_ID_lswitch_status_get, "lswitch status get", "", -1},
	{ZEM_Cli_Command_ID_lswitch_status_get_ports_vlan_etc, "lswitch status get <ports,vlan,vtu,qos,cos>", "", -1},
	{ZEM_Cli_Command_ID_syslog_messages_view_all, "syslog messages view all", "syslog messages view/clear", -1},
	{ZEM_Cli_Command_ID_syslog_messages_view_e1_channel, "syslog messages view e1 channel <1-N>", "", -1},
	{ZEM_Cli_Command_ID_syslog_messages_view_ethernet_port, "syslog messages view ethernet port <1-4>", "", -1},
	{ZEM_Cli_Command_ID_syslog_messages_clear, "syslog messages clear", "", -1},
	{ZEM_Cli_Command_ID_users_view_all, "users view all", "users view/add/remove/change", -1},
	{ZEM_Cli_Command_ID_users_view_current, "users view current", "", -1},
	{ZEM_Cli_Command_ID_users_add_admin, "users add admin", "", -1},
	{ZEM_Cli_Command_ID_users_add_user, "users add user", "", -1},
	{ZEM_Cli_Command_ID_users_change_password, "users change password", "", -1},
	{ZEM_Cli_Command_ID_users_change_user, "users change user", "", -1},
	{ZEM_Cli_Command_ID_users_delete_user, "users delete user", "", -1},
	{ZEM_Cli_Command_ID_users_web_set_defaults, "users web set defaults", "users web set default login/password", -1},
	{ZEM_Cli_Command_ID_users_web_set_defaults_force, "users web set defaults force", "users web set default login/password force", -1},
	{ZEM_Cli_Command_ID_monitor, "monitor", "monitor start/stop/add info/errors", -1},
	{ZEM_Cli_Command_ID_monitor_start_stop, "monitor <start|stop>", "", -1},
	{ZEM_Cli_Command_ID_monitor_info_default_min_max, "monitor info <default|min|max>", "", -1},
	{ZEM_Cli_Command_ID_monitor_info_add_channel_all, "monitor info add channel all", "", -1},
	{ZEM_Cli_Command_ID_monitor_info_add_channel, "monitor info add channel <1-N>", "", -1},
	{ZEM_Cli_Command_ID_monitor_info_add_local_parameter_all, "monitor info add local parameter all", "", -1},
	{ZEM_Cli_Command_ID_monitor_info_add_local_parameter, "monitor info add local parameter <channel,enable,master_slave,l_port,nolink,r_ip,r_port,sync,bufsize,rm,in,out,los,ais,lof,lomf,rai,mrai,10e3,loopback>", "", -1},
	{ZEM_Cli_Command_ID_monitor_info_add_local_count_all, "monitor info add local count all", "", -1},
	{ZEM_Cli_Command_ID_monitor_info_add_local_count, "monitor info add local count <pkt_cnt,buf_cnt,los_cnt,ais_cnt,lof_cnt,lomf_cnt,rai_cnt,mrai_cnt,10e3_cnt,code_cnt,slip_cnt,nolink_cnt>", "", -1},
	{ZEM_Cli_Command_ID_monitor_info_add_local_packet_all, "monitor info add local packet all", "", -1},
	{ZEM_Cli_Command_ID_monitor_info_add_local_packet, "monitor info add local packet <send_pps,recv_pps,seq_cnt,dbl_cnt,reqin_cnt,reqout_cnt,respin_cnt,respout_cnt,err_cnt,bad_ip,bad_ip_cnt,bad_ip_addr>", "", -1},
	{ZEM_Cli_Command_ID_monitor_info_add_local_debug_all, "monitor info add local debug all", "", -1},
	{ZEM_Cli_Command_ID_monitor_info_add_local_debug, "monitor info add local debug <si,si_shift,si_corr,si_summ,fout,st,buf_len,buf_max,buf_min,eo,eo_cnt,eu,eu_cnt,erd_cnt,ewr_cnt>", "", -1},
	{ZEM_Cli_Command_ID_monitor_info_add_remote_parameter_all, "monitor info add remote parameter all", "", -1},
	{ZEM_Cli_Command_ID_monitor_info_add_remote_parameter, "monitor info add remote parameter <r_master_slave,r_sync,r_los,r_ais,r_loopback>", "", -1},
	{ZEM_Cli_Command_ID_monitor_info_add_remote_debug_all, "monitor info add remote debug all", "", -1},
	{ZEM_Cli_Command_ID_monitor_info_add_remote_debug, "monitor info add remote debug <r_si,r_si_shift,r_si_corr,r_si_summ>", "", -1},
	{ZEM_Cli_Command_ID_monitor_info_remove_channel_all, "monitor info remove channel all", "", -1},
	{ZEM_Cli_Command_ID_monitor_info_remove_channel, "monitor info remove channel <1-N>", "", -1},
	{ZEM_Cli_Command_ID_monitor_info_remove_all, "monitor info remove all", "", -1},
	{ZEM_Cli_Command_ID_monitor_info_remove_local_all, "monitor info remove local all", "", -1},
	{ZEM_Cli_Command_ID_monitor_info_remove_local_parameter_all, "monitor info remove local parameter all", "", -1},
	{ZEM_Cli_Command_ID_monitor_info_remove_local_parameter, "monitor info remove local parameter <channel,enable,master_slave,l_port,nolink,r_ip,r_port,sync,bufsize,rm,in,out,los,ais,lof,lomf,rai,mrai,10e3,loopback>", "", -1},
	{ZEM_Cli_Command_ID_monitor_info_remove_local_count_all, "monitor info remove local count all", "", -1},
	{ZEM_Cli_Command_ID_monitor_info_remove_local_count, "monitor info remove local count <pkt_cnt,buf_cnt,los_cnt,ais_cnt,lof_cnt,lomf_cnt,rai_cnt,mrai_cnt,10e3_cnt,code_cnt,slip_cnt,nolink_cnt>", "", -1},
	{ZEM_Cli_Command_ID_monitor_info_remove_local_packet_all, "monitor info remove local packet all", "", -1},
	{ZEM_Cli_Command_ID_monitor_info_remove_local_packet, "monitor info remove local packet <send_pps,recv_pps,seq_cnt,dbl_cnt,reqin_cnt,reqout_cnt,respin_cnt,respout_cnt,err_cnt,bad_ip,bad_ip_cnt,bad_ip_addr>", "", -1},
	{ZEM_Cli_Command_ID_monitor_info_remove_local_debug_all, "monitor info remove local debug all", "", -1},
	{ZEM_Cli_Command_ID_monitor_info_remove_local_debug, "monitor info remove local debug <si,si_shift,si_corr,si_summ,fout,st,buf_len,buf_max,buf_min,eo,eo_cnt,eu,eu_cnt,erd_cnt,ewr_cnt>", "", -1},
	{ZEM_Cli_Command_ID_monitor_info_remove_remote_all, "monitor info remove remote all", "", -1},
	{ZEM_Cli_Command_ID_monitor_info_remove_remote_parameter_all, "monitor info remove remote parameter all", "", -1},
	{ZEM_Cli_Command_ID_monitor_info_remove_remote_parameter, "monitor info remove remote parameter <r_master_slave,r_sync,r_los,r_ais,r_loopback>", "", -1},
	{ZEM_Cli_Command_ID_monitor_info_remove_remote_debug_all, "monitor info remove remote debug all", "", -1},
	{ZEM_Cli_Command_ID_monitor_info_remove_remote_debug, "monitor info remove remote debug <r_si,r_si_shift,r_si_corr,r_si_summ>", "", -1},
	{ZEM_Cli_Command_ID_monitor_errors_clear, "monitor errors clear", "", -1},
	{ZEM_Cli_Command_ID_monitor_errors_clear_all, "monitor errors clear all", "", -1},
	{ZEM_Cli_Command_ID_monitor_errors_clear_channel, "monitor errors clear channel <1-N>", "", -1},
	{ZEM_Cli_Command_ID_monitor_config_save, "monitor config save", "", -1},
	{ZEM_Cli_Command_ID_monitor_config_reload, "monitor config reload", "", -1},
	{ZEM_Cli_Command_ID_monitor_titles, "monitor titles", "", -1},
	{ZEM_Cli_Command_ID_device_start, "device start", "device start/stop/reboot/copy [running/startup/default] config", -1},
	{ZEM_Cli_Command_ID_device_stop, "device stop", "", -1},
	{ZEM_Cli_Command_ID_device_reboot, "device reboot", "", -1},
	{ZEM_Cli_Command_ID_device_reboot_force, "device reboot force", "", -1},
	{ZEM_Cli_Command_ID_device_copy_running_config_startup_config, "device copy running-config startup-config", "", -1},
	{ZEM_Cli_Command_ID_device_copy_startup_config_running_config, "device copy startup-config running-config", "", -1},
	{ZEM_Cli_Command_ID_device_copy_default_config_running_config, "device copy default-config running-config", "", -1},
	{ZEM_Cli_Command_ID_software_crc32, "software crc32", "software crc32", -1},
	{ZEM_Cli_Command_ID_menu_main, "menu main", "menu interface", -1},
	{ZEM_Cli_Command_ID_menu_debug, "menu debug", "", -1},
	{ZEM_Cli_Command_ID_menu_debug_hardware, "menu debug hardware", "", -1},
	{ZEM_Cli_Command_ID_time, "time", "local time set/get", -1},
	{ZEM_Cli_Command_ID_time_get, "time get", "", -1},
	{ZEM_Cli_Command_ID_time_set, "time set <format: [YYYY-MM-DD] hh:mm[:ss]>", "", 0},
	{ZEM_Cli_Command_ID_time_set, "time set <> <format: [YYYY-MM-DD] hh:mm[:ss]>", "", 0},
	{ZEM_Cli_Command_ID_route, "route", "show route table", -1},
	{ZEM_Cli_Command_ID_route_get, "route get", "show route table", -1},
	{ZEM_Cli_Command_ID_route_fill, "route fill", "fill route table", -1},
	{ZEM_Cli_Command_ID_route_flush, "route flush", "flush route table", -1},
	{ZEM_Cli_Command_ID_route_vlan_load, "route vlan load", "load vlan 8021q driver", -1},
	{ZEM_Cli_Command_ID_route_vlan_unload, "route vlan unload", "unload vlan 8021q driver", -1},
	{ZEM_Cli_Command_ID_reload_in, "reload in <1..10>", "auto reboot mode on/off/get time", -1},
	{ZEM_Cli_Command_ID_reload_off, "reload disable", "auto reboot mode off", -1},
	{ZEM_Cli_Command_ID_reload_get, "reload get", "auto reboot get time", -1},
	{ZEM_Cli_Command_ID_changes_apply_auto, "changes apply auto", "changes apply auto get or set enable/disable", -1},
	{ZEM_Cli_Command_ID_changes_apply_auto_get, "changes apply auto get", "changes apply auto get or set enable/disable", -1},
	{ZEM_Cli_Command_ID_changes_apply_auto_set, "changes apply auto set <enable|disable>", "changes apply auto set enable/disable", 0},
	{ZEM_Cli_Command_ID_changes_apply_force, "changes apply force", "changes apply force", 1},
	{ZEM_Cli_Command_ID_exit_force, "exit force", "exit force", -1},
	{ZEM_Cli_Command_ID_quit_force, "quit force", "quit force", -1},
	{ZEM_Cli_Command_ID_config_set_channel_description_empty, "config set channel <1-N> description empty", "config set channel description empty", -1},
	{ZEM_Cli_Command_ID_config_set_channel_description, "config set channel <1-N> description <description>", "config set channel description <description>", -1},
	{ZEM_Cli_Command_ID_device_test_hwtx_enable_disable, "device test hwtx <enable|disable>", "device hwtx enable/disable", -1},
	{ZEM_Cli_Command_ID_device_test_hwtx_get, "device test hwtx get", "device hwtx get", -1},
	{ZEM_Cli_Command_ID_info, "info", "info get", -1},
	{ZEM_Cli_Command_ID_info_get, "info get", "info get", -1},
};
// clang-format on

static_assert(std::size(Command_Rows) == 275);

// Selects the item class in Item_Make, which has one case for each value. A value added here needs
// a case there as well, because the item pointer starts as null and is used right after the
// switch.
enum class Placeholder_Kind { IP, MAC, Str, Int };

// Ties the text of a parameter to the class that checks it. Several texts may share a class: a
// mask and a gateway are both read as IP addresses, yet each keeps its own text and so its own
// item.
struct Placeholder_t {
	std::string_view Text;
	Placeholder_Kind Kind;
};

// A named parameter must be listed here, spelled exactly as in the rows. One that is missing
// raises no error: "<hostname>" without its entry would fail both range forms and become a keyword
// list with the single word "hostname", so that only that word would match.
constexpr Placeholder_t Placeholders[] = {
	{"<ip-address>", Placeholder_Kind::IP},
	{"<mask>", Placeholder_Kind::IP},
	{"<gateway>", Placeholder_Kind::IP},
	{"<remote_ip>", Placeholder_Kind::IP},
	{"<destination_ip>", Placeholder_Kind::IP},
	{"<mac-address>", Placeholder_Kind::MAC},
	{"<hostname>", Placeholder_Kind::Str},
	{"<ip or url>", Placeholder_Kind::Str},
	{"<read community>", Placeholder_Kind::Str},
	{"<write community>", Placeholder_Kind::Str},
	{"<trap community>", Placeholder_Kind::Str},
	{"<format: [YYYY-MM-DD] hh:mm[:ss]>", Placeholder_Kind::Str},
	{"<>", Placeholder_Kind::Str},
	{"<description>", Placeholder_Kind::Str},
	{"<hours(0-disable,1-default)>", Placeholder_Kind::Int},
};

// The words of a row; a token in angle brackets runs to its ">" (blanks included).
std::vector<std::string> Tokens(std::string_view notation)
{
	std::vector<std::string> tokens;
	std::size_t at = 0;
	while (at < notation.size()) {
		// Blanks separate tokens and are dropped one at a time, so several in a row or at the end
		// make no empty token. This holds outside brackets only, because a bracketed token is
		// consumed whole below and its blanks never come to this test.
		if (notation[at] == ' ') {
			at++;
			continue;
		}
		// A bracketed token ends behind its ">" and every other token before the next blank. That
		// keeps "<ip or url>" in one piece, where cutting at blanks would give "<ip", "or" and
		// "url>". Every "<" in a row has to have its ">", and no ">" may stand inside the
		// brackets, as the first one found closes the token.
		const std::size_t end = notation[at] == '<' ? notation.find('>', at) + 1 : notation.find(' ', at);
		// The last plain word has no blank behind it, so the search gives npos and the token runs
		// to the end of the row. In "config get" the first search finds the blank at 6 and yields
		// "config"; the second starts at 7, finds none, and the size 10 gives "get".
		const std::size_t stop = end == std::string_view::npos ? notation.size() : end;
		tokens.emplace_back(notation.substr(at, stop - at));
		at = stop;
	}
	return tokens;
}

// "m" and "n" of "<m<separator>n>" with signed decimal bounds; false for any other form.
bool Bounds(const std::string &token, const char *separator, int &min, int &max)
{
	// The search starts at index 2, behind the bracket and one more character. A leading minus can
	// then never be taken for the separator, and the first bound has at least one character. In
	// "<-12..12>" the dots are found at 4, in "<1-4095>" the hyphen at 2.
	const std::size_t sep = token.find(separator, 2);
	// Five characters are the shortest valid form, as in "<1-4>". The test also guards the
	// arithmetic below: with a ">" at the end and a separator found before it, the length computed
	// for the second bound cannot drop below zero.
	if (token.size() < 5 || token.front() != '<' || token.back() != '>' || sep == std::string::npos)
		return false;
	const std::string first = token.substr(1, sep - 1);
	// From behind the separator to just before the closing bracket. For "<-12..12>", 9 characters
	// long, this starts at 4 + 2 = 6 and takes 9 - 1 - 4 - 2 = 2 characters, "12". For "<1..>" the
	// length would be 0, and numeric then turns the empty text down.
	const std::string second = token.substr(sep + std::strlen(separator), token.size() - 1 - sep - std::strlen(separator));
	// Checks the characters before atoi sees them, as atoi gives 0 for text without a number and
	// stops silently at the first character that does not belong, so that "N" would pass for a
	// bound of 0.
	const auto numeric = [](const std::string &s, bool sign) {
		std::size_t i = sign && !s.empty() && s[0] == '-' ? 1 : 0;
		// Nothing is left to check: the text was empty or a lone "-". Without this the loop below
		// would not run and the text would count as a number.
		if (i == s.size())
			return false;
		for (; i < s.size(); i++)
			if (s[i] < '0' || s[i] > '9')
				return false;
		return true;
	};
	// A minus in front of a bound is accepted in the ".." form only. In the "-" form the hyphen
	// already separates the bounds, and the lists in the rows all begin at 0 or 1.
	const bool sign = std::strcmp(separator, "..") == 0;
	// Both bounds have to pass before min or max is written, so a caller finds them unchanged
	// after false and can try the next form with the same variables.
	if (!numeric(first, sign) || !numeric(second, sign))
		return false;
	// The digits have been checked, so the remaining condition is that the value fits an int. The
	// largest bound in the rows is 1000000. The order of the two is not compared: a row has to
	// give the smaller one first.
	min = std::atoi(first.c_str());
	max = std::atoi(second.c_str());
	return true;
}

// Splits the inside of a bracketed token at the separator into the words of one new item. The
// separator and the item class go together in Item_Make: '|' with a choice of one word, ',' with a
// list from which several can be given. The item belongs to the caller, which passes it on to the
// tree.
template <typename Item> Item *Words_Of(const std::string &token, char separator)
{
	auto *item = new Item;
	const std::string inner = token.substr(1, token.size() - 2);
	std::size_t at = 0;
	// Runs once per word and leaves in the middle, because the last word has no separator behind
	// it. With "<e0|e1>" the inside is "e0|e1": the first pass finds the separator at 2 and adds
	// "e0", the second starts at 3, finds none, adds "e1" and stops.
	for (;;) {
		const std::size_t next = inner.find(separator, at);
		item->Word_Add(inner.substr(at, next == std::string::npos ? std::string::npos : next - at));
		if (next == std::string::npos)
			break;
		at = next + 1;
	}
	return item;
}

// A new item for one token of the notation.
Cli_Command_Item_Abstract_t *Item_Make(const std::string &token, int channels_max)
{
	// No bracket means a plain keyword of the command. The token is never empty here, so front()
	// is valid: Tokens starts one only at a character that is not a blank.
	if (token.front() != '<')
		return new Cli_Command_Item_Keyword_t(token);
	// Compared before the general forms because its upper bound comes from Channels_Max. "N" is
	// not a number, so Bounds would refuse it and the token would end as a keyword list. The range
	// is fixed at this moment: with 1 channel, "config set channel 2 enable" matches nothing in
	// the tree.
	if (token == "<1-N>")
		return new Cli_Command_Item_Int_List_t(1, channels_max);
	// The names are tried before the text is examined for separators.
	// "<hours(0-disable,1-default)>" shows why: without its entry it would fall through to the
	// last line and be split at the comma into the words "hours(0-disable" and "1-default)".
	for (const Placeholder_t &p : Placeholders) {
		if (p.Text != token)
			continue;
		Cli_Command_Item_Abstract_t *item = nullptr;
		switch (p.Kind) {
		case Placeholder_Kind::IP: item = new Cli_Command_Item_IP_t; break;
		case Placeholder_Kind::MAC: item = new Cli_Command_Item_MAC_t; break;
		case Placeholder_Kind::Str: item = new Cli_Command_Item_Str_t; break;
		case Placeholder_Kind::Int: item = new Cli_Command_Item_Int_t; break;
		}
		item->Placeholder = token == "<>" ? "" : token;
		return item;
	}
	// Set by Bounds when it returns true, and read in no other case.
	int min, max;
	// Tested before the ranges, so a choice may hold numbers: "<1632|1522>" and
	// "<auto|10|100|1000>" are words to pick from, not integers with bounds.
	if (token.find('|') != std::string::npos)
		return Words_Of<Cli_Command_Item_Keyword_Limited_t>(token, '|');
	// One integer between the bounds, both included: "<-12..12>" takes -12 and 12 but not 13.
	if (Bounds(token, "..", min, max))
		return new Cli_Command_Item_Int_Limited_t(min, max);
	// A list of integers from the range. Typed as "0-4" against "<0-4>", it ends up with the five
	// values 0 to 4 in List_Values.
	if (Bounds(token, "-", min, max))
		return new Cli_Command_Item_Int_List_t(min, max);
	// What is left is a comma list of keywords, and there is no error path: a bracketed token that
	// fits none of the forms above also lands here. For "<up,down>" the item gets two words; a
	// name without a comma would give a list with one word.
	return Words_Of<Cli_Command_Item_Keyword_List_t>(token, ',');
}

} // namespace

// Fills the tree for one session. Each table row becomes a command whose items come from a pool
// keyed by token text; the tree takes the items and decides for each finished command whether to
// keep it. Channels_Max has to be set before the call, because here it is read only while items
// are made. The built-in commands come last, and option is passed on to them untouched.
void ZEM_Cli_t::Tree_Build(Cli_Command_Tree_t &tree, int option)
{
	// Items are shared by their text across commands; a parameter that a command has twice
	// gets a second item, so that both values survive the match.
	std::map<std::string, Cli_Command_Item_Abstract_t *> pool;
	// Gives the item for a token, making it at the first request and handing it to the tree at
	// once. The pool itself only holds pointers and ends with this call, while the items stay with
	// the tree. The 46 commands with "<enable|disable>" all refer to one item this way.
	const auto pooled = [&](const std::string &token) {
		auto it = pool.find(token);
		if (it != pool.end())
			return it->second;
		// Sharing means that a match writes into an item other commands also use, so values have
		// to be read before the next line is matched.
		return pool[token] = tree.Item_Add(Item_Make(token, Channels_Max));
	};
	// These two are made ahead of the rows and become the first items this function gives to the
	// tree. Rows that use them later, such as the channel intervals row with both, find them in
	// the pool.
	pooled("<1-N>");
	pooled("<0-31>");

	// Rows are taken in table order, also those the session may not use. Their items are made all
	// the same; the level is looked at only when the finished command is offered to the tree.
	for (const Command_Row_t &row : Command_Rows) {
		auto *command = new Cli_Command_Abstract_t;
		// Has to be set before Command_Add, which reads the id to compare its level with the
		// session's.
		command->ID = row.ID;
		// The items this command has so far, started afresh for each row. It tells a repeat within
		// the command from the normal sharing between commands, which the pool alone cannot show.
		std::vector<Cli_Command_Item_Abstract_t *> used;
		for (const std::string &token : Tokens(row.Notation)) {
			Cli_Command_Item_Abstract_t *item = pooled(token);
			// Only parameters are checked, since they hold a value from the line. In "switch
			// mirroring set destination port <0..5> source port <0..5>" the second "<0..5>" is
			// already in used and gets an item of its own; sharing it would let source port 2
			// overwrite destination port 1. The keyword "port" stays one item in both places. The
			// extra item is not put in the pool, so later rows go on with the first one.
			if (token.front() == '<' && std::find(used.begin(), used.end(), item) != used.end())
				item = tree.Item_Add(Item_Make(token, Channels_Max));
			used.push_back(item);
			// Values are read by index, as in Items[11] for the allowed vlans of a trunk port.
			// Adding the items in row order keeps index and word in step.
			command->Item_Add(item);
		}
		command->Help = row.Help;
		// Runs after the last Item_Add because the words determine the flag first; set earlier,
		// the row's value could be overwritten by them. -1 leaves the result of the words. With
		// its 1, changes apply force gets the follow-up right after its handler.
		if (row.Apply >= 0)
			command->Apply_Needed = static_cast<uint8_t>(row.Apply);
		// The command must be complete by now and is not touched again: a ZEM_Cli_Command_Tree_t
		// deletes it here if the session lacks the rights.
		tree.Command_Add(command);
	}
	// Adds the built-ins behind the device commands, so they come after the rows in the tree. The
	// level check applies to them as well, and a session without root rights thus has no debug
	// cli. At root the 275 rows and 7 built-ins make 282 commands.
	Cli_t::Tree_Build(tree, option);
}
