#pragma once
// The switch configuration record, the switch state record read back from the chip, the
// logical port map and the switch control object. The records are plain data without
// pointers, one layout on the board and the host: the state record crosses the command socket
// byte for byte.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "switch/switch_enums.h"

constexpr int SW_PORTS = 6;             // logical ports CPU, ETH1, ETH2, ETH3, ETH4, HWTX
constexpr int SW_SWITCH_PORTS = 12;     // slots of the VTU member arrays
constexpr int SW_VTU_SIZE = 4096;       // indexed by VLAN id; entry 0 unused
constexpr int SW_VLANS_MAX = 256;       // valid entries kept by every edit and load
constexpr int SW_VLAN_LIST_SIZE = 100;  // per-port allowed-VLAN text, NUL included

enum SW_Member_Tag : uint8_t {
	SW_Member_Tag_UNMODIFIED = 0,
	SW_Member_Tag_NONE = 1,
	SW_Member_Tag_UNTAGGED = 2,
	SW_Member_Tag_TAGGED = 3,
};

struct SW_Config_Port_Struct_t {
	int32_t Port_Type;
	int32_t Auto_Mode;
	uint16_t VID;
	uint8_t Pad_VID[2];
	int32_t VID_Force_Default;
	int32_t Dot1Q_Mode;
	int32_t Discard_Tagged;
	int32_t Discard_Untagged;
	int32_t Egress_Mode;
	int32_t Use_Core_Tag;
	int32_t Egress_Rate;
	int32_t Limit_MGMT;
	int32_t Count_IFG;
	int32_t Count_Pre;
	int32_t Pri0Rate;
	int32_t Pri1Rate;
	int32_t Pri2Rate;
	int32_t Pri3Rate;
	int32_t PrioMapRule;
	int32_t IP_Prio;
	int32_t User_Prio;
	uint8_t Traff_Class;
	uint8_t Pad_Traff_Class[3];
};
static_assert(sizeof(SW_Config_Port_Struct_t) == 84);
static_assert(offsetof(SW_Config_Port_Struct_t, VID) == 8);
static_assert(offsetof(SW_Config_Port_Struct_t, Traff_Class) == 80);

// The first 60 bytes are the switch driver's own entry, handed over unchanged.
struct SW_VTU_Entry_t {
	uint16_t DBNum;
	uint16_t VID;
	uint8_t Member_Tag[SW_SWITCH_PORTS];
	uint8_t Port_State[SW_SWITCH_PORTS];
	int32_t VID_Pri_Override;
	uint8_t VID_Priority;
	uint8_t SID;
	uint8_t Pad_SID[2];
	int32_t VID_Policy;
	uint8_t Reserved[20];
	uint8_t Valid;
	uint8_t Pad_Valid[3];
};
static_assert(sizeof(SW_VTU_Entry_t) == 64);
static_assert(offsetof(SW_VTU_Entry_t, Member_Tag) == 4 && offsetof(SW_VTU_Entry_t, Port_State) == 16);
static_assert(offsetof(SW_VTU_Entry_t, VID_Pri_Override) == 28 &&
	      offsetof(SW_VTU_Entry_t, VID_Priority) == 32 && offsetof(SW_VTU_Entry_t, SID) == 33);
static_assert(offsetof(SW_VTU_Entry_t, VID_Policy) == 36 && offsetof(SW_VTU_Entry_t, Valid) == 60);
constexpr std::size_t SW_VTU_DRIVER_BYTES = 60;

struct SW_Config_Struct_t {
	int32_t Max_Frame_Size;
	SW_Config_Port_Struct_t Port[SW_PORTS];
	int32_t VTU_Count;
	SW_VTU_Entry_t VTU[SW_VTU_SIZE];
	uint8_t COS_User_Prio[8];
	uint8_t COS_DSCP[64];
	int32_t VLAN_Port_Type[SW_PORTS];
	char VLAN_Port_List[SW_PORTS][SW_VLAN_LIST_SIZE];
};
static_assert(sizeof(SW_Config_Struct_t) == 263352);
static_assert(offsetof(SW_Config_Struct_t, Port) == 4 && offsetof(SW_Config_Struct_t, VTU_Count) == 508);
static_assert(offsetof(SW_Config_Struct_t, VTU) == 512 &&
	      offsetof(SW_Config_Struct_t, COS_User_Prio) == 262656);
static_assert(offsetof(SW_Config_Struct_t, COS_DSCP) == 262664 &&
	      offsetof(SW_Config_Struct_t, VLAN_Port_Type) == 262728 &&
	      offsetof(SW_Config_Struct_t, VLAN_Port_List) == 262752);

struct SW_Port_State_Struct_t {
	int32_t Reserved;
	int32_t PHY_Detect;
	int32_t Speed;
	int32_t Duplex;
	int32_t Link;
	uint16_t VID;
	uint8_t Pad_VID[2];
	int32_t VID_Force_Default;
	int32_t Dot1Q_Mode;
	int32_t Discard_Tagged;
	int32_t Discard_Untagged;
	int32_t Egress_Mode;
	int32_t Use_Core_Tag;
	int32_t Egress_Rate;
	int32_t Limit_MGMT;
	int32_t Count_IFG;
	int32_t Count_Pre;
	int32_t Pri0Rate;
	int32_t Pri1Rate;
	int32_t Pri2Rate;
	int32_t Pri3Rate;
	int32_t PrioMapRule;
	int32_t IP_Prio;
	int32_t User_Prio;
	uint8_t Port_Prio;
	uint8_t Pad_Port_Prio[3];
};
static_assert(sizeof(SW_Port_State_Struct_t) == 96);
static_assert(offsetof(SW_Port_State_Struct_t, PHY_Detect) == 4 &&
	      offsetof(SW_Port_State_Struct_t, Link) == 16 && offsetof(SW_Port_State_Struct_t, VID) == 20);
static_assert(offsetof(SW_Port_State_Struct_t, VID_Force_Default) == 24 &&
	      offsetof(SW_Port_State_Struct_t, Egress_Rate) == 48 &&
	      offsetof(SW_Port_State_Struct_t, Pri0Rate) == 64 &&
	      offsetof(SW_Port_State_Struct_t, User_Prio) == 88 &&
	      offsetof(SW_Port_State_Struct_t, Port_Prio) == 92);

constexpr int SW_STATE_VTU_SIZE = 256;

struct SW_State_Struct_t {
	int32_t Max_Frame_Size;
	SW_Port_State_Struct_t Port[SW_PORTS];
	int32_t VTU_Count;
	SW_VTU_Entry_t VTU[SW_STATE_VTU_SIZE];
	uint8_t COS_User_Prio[8];
	uint8_t COS_DSCP[64];
	char Port_Text[SW_PORTS][100];
};
static_assert(sizeof(SW_State_Struct_t) == 17640);
static_assert(offsetof(SW_State_Struct_t, Port) == 4 && offsetof(SW_State_Struct_t, VTU_Count) == 580);
static_assert(offsetof(SW_State_Struct_t, VTU) == 584 &&
	      offsetof(SW_State_Struct_t, COS_User_Prio) == 16968);
static_assert(offsetof(SW_State_Struct_t, COS_DSCP) == 16976 &&
	      offsetof(SW_State_Struct_t, Port_Text) == 17040);

// Logical port names, in logical order.
extern const char *const SW_Port_Names[SW_PORTS];

// The switch port of a logical port 0 to 5 (the process-wide port table).
int Switch_Port_Number_Get(int logical);
// Resets the port table to 5, 3, 4, 0, 1, 6 (the driver binding does it after a load).
void Switch_Port_Table_Reset();

// Fills a record with the factory defaults (cleared first).
void Switch_Config_Defaults_Set(SW_Config_Struct_t &record);
// A new, member-less entry for the VLAN id: all zero, member code 1 at the six logical ports'
// switch ports; the caller sets Valid.
void Switch_VTU_Entry_Init(SW_VTU_Entry_t &entry, uint16_t vid);
// Clears a state record and sets each port text to "n/a".
void Switch_State_Clear(SW_State_Struct_t &state);
// Counts the entries with Valid set.
int32_t Switch_VTU_Valid_Count(const SW_Config_Struct_t &record);

class Switch_Control_t {
public:
	explicit Switch_Control_t(std::string startup_file = "/mnt/sw.cfg");
	Switch_Control_t(const Switch_Control_t &) = delete;
	Switch_Control_t &operator=(const Switch_Control_t &) = delete;

	SW_Config_Struct_t *Switch_Running_Config_Get() { return Running_Config.get(); }
	SW_Config_Struct_t *Switch_Applied_Config_Get() { return Applied_Config.get(); }
	SW_Config_Struct_t *Switch_Scratch_Config_Get() { return Scratch_Config.get(); }
	SW_State_Struct_t *Switch_State_Get() { return State.get(); }
	const std::string &Switch_Startup_File_Get() const { return Startup_File; }
	int Switch_Port_Number_Get(int logical) const { return ::Switch_Port_Number_Get(logical); }

	void Switch_Config_Defaults_Set(SW_Config_Struct_t &record) const { ::Switch_Config_Defaults_Set(record); }
	void Switch_VTU_Entry_Init(SW_VTU_Entry_t &entry, uint16_t vid) const
	{
		::Switch_VTU_Entry_Init(entry, vid);
	}

	std::unique_ptr<SW_Config_Struct_t> Running_Config;
	std::unique_ptr<SW_Config_Struct_t> Applied_Config;
	std::unique_ptr<SW_Config_Struct_t> Scratch_Config;
	std::unique_ptr<SW_State_Struct_t> State;
	std::string Startup_File;
	uint8_t Read_From_Switch = 0;
	uint8_t Print_Output = 1;
};
