#pragma once
// Keyword families of the device program: the SPI frame type, the CPU kind, the program's run
// modes, the console display modes, the gateway set-up kinds, thread commands and the
// command-line switches. Each is an enum plus its text table; the socket command codes live
// beside the protocol in common/socket_cmd.h.

#include <cstdint>
#include <string_view>

#include "common/enum_text.h"

// One list per family, in value order, is the only place that pairs a value with its name.
#define ZEM_ENUM_VALUE(family, name) family##_##name,
#define ZEM_ENUM_NAME(family, name) #name,

// Frame type of the SPI control channel.
#define ZEM_COMMAND_LIST(X)                                                                       \
	X(ZEM_Command, NO) X(ZEM_Command, CONFIG_RD) X(ZEM_Command, CONFIG_WR)                     \
	X(ZEM_Command, STATUS_RD) X(ZEM_Command, STATUS_WR) X(ZEM_Command, TEST_RD)                \
	X(ZEM_Command, TEST_WR) X(ZEM_Command, CONFIG_RD_CHANNEL_MODE) X(ZEM_Command, CONFIG_SAVE) \
	X(ZEM_Command, REBOOT) X(ZEM_Command, EVENTS_RD) X(ZEM_Command, STATISTIC_RD)             \
	X(ZEM_Command, STATISTIC_WR) X(ZEM_Command, STATISTIC_CLEAR_FULL) X(ZEM_Command, STOP)     \
	X(ZEM_Command, START) X(ZEM_Command, CONFIG_EX_RD) X(ZEM_Command, CONFIG_EX_WR)            \
	X(ZEM_Command, STATUS_EX_RD) X(ZEM_Command, STATUS_EX_WR) X(ZEM_Command, CRC32_RD)         \
	X(ZEM_Command, UNDEFINED)

#define CPU_ID_LIST(X) X(CPU_ID, NO) X(CPU_ID, AT91SAM9260) X(CPU_ID, AT91SAM9G45) X(CPU_ID, CycloneV) X(CPU_ID, LAST)

// What the program runs: 10 stopped, 21 running, 22 and 23 the loopback tests.
#define IRQ_TEST_MODE_LIST(X)                                                                     \
	X(IRQ_Test_Mode, NO) X(IRQ_Test_Mode, IRQ_START) X(IRQ_Test_Mode, IRQ_STOP)                \
	X(IRQ_Test_Mode, DATA_IOCTL) X(IRQ_Test_Mode, DATA_MMAP_GET) X(IRQ_Test_Mode, DATA_MMAP_PUT) \
	X(IRQ_Test_Mode, DATA_MMAP_BOTH) X(IRQ_Test_Mode, DATA_MMAP_GET_BY_CHAR)                   \
	X(IRQ_Test_Mode, DATA_MMAP_PUT_BY_CHAR) X(IRQ_Test_Mode, DATA_MMAP_BOTH_BY_CHAR)           \
	X(IRQ_Test_Mode, TX_RX_NO) X(IRQ_Test_Mode, TX) X(IRQ_Test_Mode, RX) X(IRQ_Test_Mode, TX_RX) \
	X(IRQ_Test_Mode, TX_BY_TIME) X(IRQ_Test_Mode, TX_RX_BY_TIME) X(IRQ_Test_Mode, TX_BY_PC15)  \
	X(IRQ_Test_Mode, TX_RX_BY_PC15) X(IRQ_Test_Mode, TX_BY_WAIT_INT)                           \
	X(IRQ_Test_Mode, TX_RX_BY_WAIT_INT) X(IRQ_Test_Mode, TX_BY_WAIT_INT_DATA)                  \
	X(IRQ_Test_Mode, TX_RX_BY_WAIT_INT_DATA) X(IRQ_Test_Mode, TX_RX_BY_WAIT_INT_DATA_LOOPBACK) \
	X(IRQ_Test_Mode, TX_RX_CHANNEL0_IOCTL_LOOPBACK) X(IRQ_Test_Mode, TX_WAIT)                  \
	X(IRQ_Test_Mode, TX_WAIT_NO) X(IRQ_Test_Mode, LAST)

// What the console display thread prints.
#define LOG_MODE_LIST(X)                                                                          \
	X(Log_Mode, NO) X(Log_Mode, STATISTICS) X(Log_Mode, SHORT) X(Log_Mode, FULL)               \
	X(Log_Mode, DEBUG_SHORT) X(Log_Mode, DEBUG_FULL) X(Log_Mode, MONITOR)                      \
	X(Log_Mode, MONITOR_ONCE) X(Log_Mode, UNDEFINED)

#define GW_SET_TYPE_LIST(X)                                                                       \
	X(GW_SET_Type, NO) X(GW_SET_Type, DEV) X(GW_SET_Type, DEV_GW) X(GW_SET_Type, DEV_TDM)      \
	X(GW_SET_Type, DEV_GW_TDM) X(GW_SET_Type, DEV_TDM_GW) X(GW_SET_Type, DEV_GW_TDM_GW)        \
	X(GW_SET_Type, CTRL) X(GW_SET_Type, CTRL_GW) X(GW_SET_Type, CTRL_TDM)                      \
	X(GW_SET_Type, CTRL_GW_TDM) X(GW_SET_Type, CTRL_TDM_GW) X(GW_SET_Type, CTRL_GW_TDM_GW)     \
	X(GW_SET_Type, LAST) X(GW_SET_Type, UNDEFINED)

#define THREAD_CMD_LIST(X) X(Thread_Cmd, NO) X(Thread_Cmd, STOP) X(Thread_Cmd, LAST) X(Thread_Cmd, UNDEFINED)

// The program's command-line switches, in the order of the arguments record.
#define AT91_IRQ_TEST_MAIN_ARG_LIST(X)                                                            \
	X(AT91_IRQ_Test_Main_Arg_Enum, help) X(AT91_IRQ_Test_Main_Arg_Enum, daemon)                \
	X(AT91_IRQ_Test_Main_Arg_Enum, stop) X(AT91_IRQ_Test_Main_Arg_Enum, altera)                \
	X(AT91_IRQ_Test_Main_Arg_Enum, config) X(AT91_IRQ_Test_Main_Arg_Enum, local_port_rx)       \
	X(AT91_IRQ_Test_Main_Arg_Enum, local_port_tx) X(AT91_IRQ_Test_Main_Arg_Enum, remote_ip)    \
	X(AT91_IRQ_Test_Main_Arg_Enum, remote_port) X(AT91_IRQ_Test_Main_Arg_Enum, packet_size)    \
	X(AT91_IRQ_Test_Main_Arg_Enum, channels) X(AT91_IRQ_Test_Main_Arg_Enum, ctrl)              \
	X(AT91_IRQ_Test_Main_Arg_Enum, txrx) X(AT91_IRQ_Test_Main_Arg_Enum, nospi)                 \
	X(AT91_IRQ_Test_Main_Arg_Enum, spi) X(AT91_IRQ_Test_Main_Arg_Enum, console)                \
	X(AT91_IRQ_Test_Main_Arg_Enum, r) X(AT91_IRQ_Test_Main_Arg_Enum, e)                        \
	X(AT91_IRQ_Test_Main_Arg_Enum, reject) X(AT91_IRQ_Test_Main_Arg_Enum, df_local_port)       \
	X(AT91_IRQ_Test_Main_Arg_Enum, df_remote_ip) X(AT91_IRQ_Test_Main_Arg_Enum, df_remote_port) \
	X(AT91_IRQ_Test_Main_Arg_Enum, df_channel) X(AT91_IRQ_Test_Main_Arg_Enum, drv_packet_short) \
	X(AT91_IRQ_Test_Main_Arg_Enum, use_switch) X(AT91_IRQ_Test_Main_Arg_Enum, nosfp)           \
	X(AT91_IRQ_Test_Main_Arg_Enum, LAST) X(AT91_IRQ_Test_Main_Arg_Enum, UNDEFINED)

// Declares enum family with the values of list (first value 0), its text table family_Text on
// type_name, and the family's three text functions.
#define ZEM_ENUM_FAMILY(family, type_name, list)                                                  \
	enum family : int32_t { list(ZEM_ENUM_VALUE) };                                            \
	struct family##_Texts {                                                                    \
		static constexpr std::string_view Type = type_name;                                \
		static constexpr std::string_view Names[] = {list(ZEM_ENUM_NAME)};                 \
	};                                                                                         \
	using family##_Text = Enum_Text_t<family##_Texts>;                                         \
	/* Full name; the type name and "_UNDEFINED" out of range (negative values too). */        \
	const char *family##_Name(int32_t value);                                                  \
	/* Short name; "UNDEFINED" out of range (negative values too). */                          \
	const char *family##_Short_Name(int32_t value);                                            \
	/* The value whose short name is exactly the text; the family's unknown result otherwise. */ \
	family family##_From_Text(const char *text);

ZEM_ENUM_FAMILY(ZEM_Command, "ZEM_Command", ZEM_COMMAND_LIST)
ZEM_ENUM_FAMILY(CPU_ID, "CPU_ID", CPU_ID_LIST)
ZEM_ENUM_FAMILY(IRQ_Test_Mode, "IRQ_Test_Mode", IRQ_TEST_MODE_LIST)
ZEM_ENUM_FAMILY(Log_Mode, "Log_Mode", LOG_MODE_LIST)
ZEM_ENUM_FAMILY(GW_SET_Type, "GW_SET_Type", GW_SET_TYPE_LIST)
ZEM_ENUM_FAMILY(Thread_Cmd, "Thread_Cmd", THREAD_CMD_LIST)

// The switches' full names carry "Enum", their out-of-range text "ENUM".
enum AT91_IRQ_Test_Main_Arg_Enum : int32_t { AT91_IRQ_TEST_MAIN_ARG_LIST(ZEM_ENUM_VALUE) };
struct AT91_IRQ_Test_Main_Arg_Enum_Texts {
	static constexpr std::string_view Type = "AT91_IRQ_Test_Main_Arg_Enum";
	static constexpr std::string_view Undefined_Full = "AT91_IRQ_Test_Main_Arg_ENUM_UNDEFINED";
	static constexpr std::string_view Names[] = {AT91_IRQ_TEST_MAIN_ARG_LIST(ZEM_ENUM_NAME)};
};
using AT91_IRQ_Test_Main_Arg_Enum_Text = Enum_Text_t<AT91_IRQ_Test_Main_Arg_Enum_Texts>;
const char *AT91_IRQ_Test_Main_Arg_Enum_Name(int32_t value);
const char *AT91_IRQ_Test_Main_Arg_Enum_Short_Name(int32_t value);
AT91_IRQ_Test_Main_Arg_Enum AT91_IRQ_Test_Main_Arg_Enum_From_Text(const char *text);

#undef ZEM_ENUM_FAMILY

static_assert(ZEM_Command_Text::Count == 22 && ZEM_Command_UNDEFINED == 21);
static_assert(CPU_ID_Text::Count == 5 && CPU_ID_CycloneV == 3);
static_assert(IRQ_Test_Mode_Text::Count == 27 && IRQ_Test_Mode_TX_RX_NO == 10 &&
	      IRQ_Test_Mode_TX_RX_BY_WAIT_INT_DATA == 21 && IRQ_Test_Mode_LAST == 26);
static_assert(Log_Mode_Text::Count == 9 && Log_Mode_UNDEFINED == 8);
static_assert(GW_SET_Type_Text::Count == 15 && GW_SET_Type_UNDEFINED == 14);
static_assert(Thread_Cmd_Text::Count == 4 && Thread_Cmd_UNDEFINED == 3);
static_assert(AT91_IRQ_Test_Main_Arg_Enum_Text::Count == 28 &&
	      AT91_IRQ_Test_Main_Arg_Enum_nosfp == 25 && AT91_IRQ_Test_Main_Arg_Enum_UNDEFINED == 27);
