/*
 * Turns the raw bytes of a module's info and diagnostics pages into text on the stream Out. The
 * page printers hold the byte offsets and pass the bytes through the virtual Log_Field and
 * Decode_Value, so a derived class can change the formatting and keep the layout. Page length is
 * the caller's duty: the diagnostics rows reach up to byte 109.
 */
#include "hardware/sfp_log.h"

#include <cctype>

namespace {

// One row of the diagnostics table: its text and the offsets of its seven values.
struct Diag_Row_t {
	const char *Format;
	// Entry i is scaled by Diag_Columns[i] and printed by the i-th conversion of Format, so all
	// three must keep the same column order.
	int Offsets[7];
};

const Diag_Row_t Diag_Rows[] = {
	{"+ Error  :  % 7.2f °C % 4.2f V  %5.2f mA % 2.3f mW  %.3f mW % 7.2f °C % 5.2f mA\n",
	 {0, 8, 16, 24, 32, 40, 48}},
	{"+ Warning:  % 7.2f °C % 4.2f V  %5.2f mA % 2.3f mW  %.3f mW % 7.2f °C % 5.2f mA\n",
	 {4, 12, 20, 28, 36, 44, 52}},
	{"  Value  :  % 7.2f °C % 4.2f V  %5.2f mA % 2.3f mW  %.3f mW % 7.2f °C % 5.2f mA\n",
	 {96, 98, 100, 102, 104, 106, 108}},
	{"- Warning:  % 7.2f °C % 4.2f V  %5.2f mA % 2.3f mW  %.3f mW % 7.2f °C % 5.2f mA\n",
	 {6, 14, 22, 30, 38, 46, 54}},
	{"- Error  :  % 7.2f °C % 4.2f V  %5.2f mA % 2.3f mW  %.3f mW % 7.2f °C % 5.2f mA\n",
	 {2, 10, 18, 26, 34, 42, 50}},
};

// Temperature, VCC, TX bias, TX power, RX power, laser temperature, TEC.
const struct {
	// Raw counts per printed unit: a TX bias of 3000 counts / 500 prints as 6.00 mA.
	unsigned Scale;
	bool Signed;
} Diag_Columns[7] = {{256, true}, {10000, false}, {500, false}, {10000, false},
		     {10000, false}, {256, true}, {10, true}};

} // namespace

void SFP_Data_Log_Console::Log_Info_Page(const uint8_t *page)
{
	Log_Field(page, "%c", "Firm", 20, 16);
	Log_Field(page, "%02X", "OUI", 37, 3);
	Log_Field(page, "%c", "Rev", 56, 4);
	Log_Field(page, "%c", "PN", 40, 16);
	Log_Field(page, "%c", "SN", 68, 16);
	Log_Field(page, "%c", "DC", 84, 6);
	std::fprintf(Out, "Type: 0x%02X\n", page[0]);
	std::fprintf(Out, "Connector: 0x%02X\n", page[2]);
	std::fprintf(Out, "Bitrate: %u MBd\n", page[12] * 100u);
	// High byte first: 0x05 0x1E gives 5 * 256 + 30 = 1310 nm.
	std::fprintf(Out, "Wavelength: %u nm\n", page[60] * 256u + page[61]);
	std::fprintf(Out, "             %-6s %-6s %-6s %-6s %-6s\n", "SM", "OM1", "OM2", "OM3", "OM4");
	// The bytes are taken out of order to fall under their headings: 55 in byte 16 prints as 550 m
	// under OM2.
	std::fprintf(Out, "Max length: %3u km %4u m %4u m %4u m %4u m\n", page[14], page[17] * 10u,
		     page[16] * 10u, page[19] * 10u, page[18] * 10u);
}

void SFP_Data_Log_Console::Log_Diag_Page(const uint8_t *page)
{
	std::fprintf(Out, "\n");
	std::fprintf(Out, "            Temperature  VCC    TX bias   TX power  RX power  Laser Temp  TEC\n");
	for (const Diag_Row_t &row : Diag_Rows) {
		double v[7];
		for (int i = 0; i < 7; i++)
			v[i] = Decode_Value(page + row.Offsets[i], Diag_Columns[i].Scale, Diag_Columns[i].Signed);
		std::fprintf(Out, row.Format, v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
	}
}

void SFP_Data_Log_Console::Log_Field(const uint8_t *page, const char *format, const char *label, int offset,
				     int count)
{
	std::fprintf(Out, "%s: ", label);
	for (int i = 0; i < count; i++)
		std::fprintf(Out, format, static_cast<unsigned>(page[offset + i]));
	std::fprintf(Out, "\n");
}

float SFP_Data_Log_Console::Decode_Value(const uint8_t *bytes, unsigned scale, bool is_signed)
{
	const unsigned raw = bytes[0] * 256u + bytes[1];
	// The int16_t cast turns bytes FF 00 into -256, which scale 256 makes -1.0; unsigned, 80 E8
	// stays 33000 and scale 10000 gives 3.3.
	const int value = is_signed ? static_cast<int16_t>(raw) : static_cast<int>(raw);
	return static_cast<float>(value) / static_cast<float>(scale);
}

void SFP_Data_Log_Console::Log_Hex(const uint8_t *bytes, int count)
{
	// Only the count's bytes: the last line may be shorter.
	for (int i = 0; i < count; i++)
		std::fprintf(Out, (i % 16 == 15 || i == count - 1) ? "%02X\n" : "%02X ", bytes[i]);
}

void SFP_Data_Log_Console::Log_Chars(const uint8_t *bytes, int count)
{
	for (int i = 0; i < count; i++) {
		// Both forms fill three columns, so rows of 16 stay aligned.
		if (std::isprint(bytes[i]))
			std::fprintf(Out, " %c ", bytes[i]);
		else
			std::fprintf(Out, "%02X ", bytes[i]);
		if (i % 16 == 15)
			std::fprintf(Out, "\n");
	}
	std::fprintf(Out, "\n");
}

void SFP_Data_Log_Console::Log_Register(const SFP_Named_Register_t &named)
{
	std::fprintf(Out, "\"%s\": 0x%08X\n", named.Name, named.Value);
}
