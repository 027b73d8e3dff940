#pragma once
// The switches of kelto_test: one entry per switch, a value and a "given" byte each.

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "common/enum_families.h"

// Switches are indexed by AT91_IRQ_Test_Main_Arg_Enum, the order of the usage text.
constexpr int Main_Arg_Count = AT91_IRQ_Test_Main_Arg_Enum_LAST;

enum class Main_Arg_Kind : uint8_t { Flag, Int, Text };

struct Main_Arg_Switch_t {
	std::string_view Spelling;   // as typed, with the leading minus
	Main_Arg_Kind Kind;
	int32_t Initial;             // Int switches
	std::string_view Help;       // the usage text's line, without its newline
	std::string_view Missing;    // the error line when the argument is missing, without newline
};

extern const std::array<Main_Arg_Switch_t, Main_Arg_Count> Main_Arg_Switches;

// The most channels the records hold.
constexpr int Main_Arg_Channels_Limit = 32;

class AT91_IRQ_Test_Main_Arg {
public:
	AT91_IRQ_Test_Main_Arg();

	// Parses the words after the program name; errors go to err. False when any word
	// was wrong (parsing goes on to the end so that every error is printed).
	bool Parse(int argc, const char *const argv[], std::FILE *err);

	// Fills every switch not given with its program default (and marks it given).
	void Defaults_Fill();

	// The value and the "given" byte of any switch by index.
	int32_t Int_Get(int index) const { return Int_Value[index]; }
	const char *Text_Get(int index) const;
	uint8_t Given_Get(int index) const { return Given[index]; }
	// Given on the command line itself, not filled in by Defaults_Fill.
	bool Typed_Get(int index) const { return Typed[index] != 0; }

	void Int_Set(int index, int32_t value);
	void Text_Set(int index, std::string_view value);

	uint8_t Help_Get() const { return Int_Value[AT91_IRQ_Test_Main_Arg_Enum_help]; }
	uint8_t Daemon_Get() const { return Int_Value[AT91_IRQ_Test_Main_Arg_Enum_daemon]; }
	uint8_t Stop_Get() const { return Int_Value[AT91_IRQ_Test_Main_Arg_Enum_stop]; }
	const char *Altera_Get() const { return Text_Get(AT91_IRQ_Test_Main_Arg_Enum_altera); }
	const char *Config_Get() const { return Text_Get(AT91_IRQ_Test_Main_Arg_Enum_config); }
	int32_t Local_Port_RX_Get() const { return Int_Value[AT91_IRQ_Test_Main_Arg_Enum_local_port_rx]; }
	int32_t Local_Port_TX_Get() const { return Int_Value[AT91_IRQ_Test_Main_Arg_Enum_local_port_tx]; }
	const char *Remote_IP_Get() const { return Text_Get(AT91_IRQ_Test_Main_Arg_Enum_remote_ip); }
	int32_t Remote_Port_Get() const { return Int_Value[AT91_IRQ_Test_Main_Arg_Enum_remote_port]; }
	int32_t Packet_Size_Get() const { return Int_Value[AT91_IRQ_Test_Main_Arg_Enum_packet_size]; }
	// The number of E1 channels in use, always 1 to 32: a value outside gives 32, as it
	// does for the monitor column set, so nothing indexes past the records' 32 channels.
	int Channels_Get() const;
	// The -channels value as it stands, unchecked.
	int32_t Channels_Value_Get() const { return Int_Value[AT91_IRQ_Test_Main_Arg_Enum_channels]; }
	bool Channels_Typed_Get() const { return Typed_Get(AT91_IRQ_Test_Main_Arg_Enum_channels); }
	uint8_t Ctrl_Get() const { return Int_Value[AT91_IRQ_Test_Main_Arg_Enum_ctrl]; }
	int32_t TXRX_Get() const { return Int_Value[AT91_IRQ_Test_Main_Arg_Enum_txrx]; }
	uint8_t NoSPI_Get() const { return Int_Value[AT91_IRQ_Test_Main_Arg_Enum_nospi]; }
	uint8_t SPI_Get() const { return Int_Value[AT91_IRQ_Test_Main_Arg_Enum_spi]; }
	uint8_t Console_Get() const { return Int_Value[AT91_IRQ_Test_Main_Arg_Enum_console]; }
	uint8_t Retransmit_Get() const { return Int_Value[AT91_IRQ_Test_Main_Arg_Enum_r]; }
	uint8_t Exit_Get() const { return Int_Value[AT91_IRQ_Test_Main_Arg_Enum_e]; }
	uint8_t Reject_Get() const { return Int_Value[AT91_IRQ_Test_Main_Arg_Enum_reject]; }
	int32_t DF_Local_Port_Get() const { return Int_Value[AT91_IRQ_Test_Main_Arg_Enum_df_local_port]; }
	const char *DF_Remote_IP_Get() const { return Text_Get(AT91_IRQ_Test_Main_Arg_Enum_df_remote_ip); }
	int32_t DF_Remote_Port_Get() const { return Int_Value[AT91_IRQ_Test_Main_Arg_Enum_df_remote_port]; }
	int32_t DF_Channel_Get() const { return Int_Value[AT91_IRQ_Test_Main_Arg_Enum_df_channel]; }
	uint8_t Drv_Packet_Short_Get() const { return Int_Value[AT91_IRQ_Test_Main_Arg_Enum_drv_packet_short]; }
	uint8_t Use_Switch_Get() const { return Int_Value[AT91_IRQ_Test_Main_Arg_Enum_use_switch]; }
	uint8_t NoSFP_Get() const { return Int_Value[AT91_IRQ_Test_Main_Arg_Enum_nosfp]; }

private:
	std::array<int32_t, Main_Arg_Count> Int_Value{};
	std::array<std::optional<std::string>, Main_Arg_Count> Text_Value{};
	std::array<uint8_t, Main_Arg_Count> Given{};
	std::array<uint8_t, Main_Arg_Count> Typed{};
};

// The whole usage text of -help.
void Main_Arg_Usage_Print(std::FILE *out);

// An empty line, "Channels=%d" and "Packet Size=%d" (with " (variable size)" for 0).
void Channels_Info_Print(std::FILE *out, const AT91_IRQ_Test_Main_Arg &arg);
