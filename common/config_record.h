#pragma once
// The configuration and state records as user space, the command socket and
// the SPI channel carry them: the module's records plus a tail that only user
// space knows. The module is handed the first 3024 bytes of a configuration.

#include <cstddef>
#include <cstdint>

#include "drivers/kelto/ZEM_Config_Struct.h"
#include "drivers/kelto/ZEM_State_Struct.h"
#include "drivers/kelto/ZEM_Statistic_Struct.h"

struct ZEM_Config_Ex_Struct_t {
	uint8_t WEB_Enable;
	uint8_t Padding_1[3];
	// Per channel: bit t = E1 timeslot t carried.
	uint32_t Intervals[ZEM_CHANNELS_MAX];
};

struct ZEM_Config_Record_t {
	ZEM_Config_Struct_t Config;
	ZEM_Config_Ex_Struct_t Ex;
};

struct ZEM_State_Ex_Struct_t {
	uint8_t Reserved[4];	// nothing writes these
	uint32_t Intervals[ZEM_CHANNELS_MAX];	// as read back from the driver
};

struct ZEM_State_Record_t {
	ZEM_State_Struct_t State;
	ZEM_State_Ex_Struct_t Ex;
};

// One channel block of the packet statistics; its first int is the packet counter.
struct ZEM_Packets_Statistic_Channel_Struct_t {
	int32_t Packets;
	int32_t Data[156];
};

constexpr int ZEM_PACKETS_STATISTIC_CHANNELS = 8;

struct ZEM_Packets_Statistic_Struct_t {
	int32_t Count;	// channel blocks in use
	int32_t Reads;	// times the record was handed out
	ZEM_Packets_Statistic_Channel_Struct_t Channels[ZEM_PACKETS_STATISTIC_CHANNELS];
};

static_assert(sizeof(ZEM_Config_Ex_Struct_t) == 132);
static_assert(offsetof(ZEM_Config_Ex_Struct_t, Intervals) == 4);
static_assert(sizeof(ZEM_Config_Record_t) == 3156);
static_assert(offsetof(ZEM_Config_Record_t, Ex) == 3024);
static_assert(offsetof(ZEM_Config_Record_t, Ex.WEB_Enable) == 3024);
static_assert(offsetof(ZEM_Config_Record_t, Ex.Intervals) == 3028);
static_assert(sizeof(ZEM_State_Ex_Struct_t) == 132);
static_assert(sizeof(ZEM_State_Record_t) == 2916);
static_assert(offsetof(ZEM_State_Record_t, Ex.Intervals) == 2788);
static_assert(sizeof(ZEM_Packets_Statistic_Channel_Struct_t) == 628);
static_assert(sizeof(ZEM_Packets_Statistic_Struct_t) == 5032);
static_assert(offsetof(ZEM_Packets_Statistic_Struct_t, Channels) == 8);

// Timeslots 0 and 16 are in every mask that the defaults or the file reader produce.
constexpr uint32_t ZEM_CONFIG_INTERVALS_REQUIRED = 0x00010001u;
constexpr uint32_t ZEM_CONFIG_INTERVALS_DEFAULT = 0xFFFFFFFFu;
// Channel n's local and remote UDP port by default: 20000 + 2n.
constexpr int ZEM_CONFIG_PORT_BASE = 20000;
// The DS field holds six bits; the driver keeps its DSCP, and still reports success, for any
// value above them, so a larger one must never reach a record.
constexpr int ZEM_CONFIG_DSCP_MAX = 63;

// An IPv4 address as the records hold it: octets in network order in memory,
// as inet_addr gives it.
int32_t ZEM_IPv4_Make(uint8_t a, uint8_t b, uint8_t c, uint8_t d);

// Clears all 3156 bytes, then writes every factory default for the channel
// count in use; returns the record.
ZEM_Config_Record_t &ZEM_Config_Set_Defaults(ZEM_Config_Record_t &record, int count);

// The same values without the clear: keeps Device_MAC, Device_MAC_Force,
// Device_Description and DSCP, per channel Loopback and the high four bits of
// Output, the event switches of channels from count on, and the pad bytes.
ZEM_Config_Record_t &ZEM_Config_Set_Defaults_No_Clear(ZEM_Config_Record_t &record, int count);

// Disables channels n..31 (0-based, so channel n + 1 on) when 1 <= n <= 31; any other n
// changes nothing.
void ZEM_Config_Channels_Disable_From(ZEM_Config_Record_t &record, int n);

// A new configuration record with the factory defaults for the channel count.
ZEM_Config_Record_t ZEM_Config_Record_Make(int count);

// All 2916 bytes zero, the Intervals tail included.
void ZEM_State_Init(ZEM_State_Record_t &record);
// All 1792 bytes zero.
void ZEM_Statistic_Init(ZEM_Statistic_Struct_t &record);
// Count 8, reads 0, every channel block zero.
void ZEM_Packets_Statistic_Init(ZEM_Packets_Statistic_Struct_t &record);
