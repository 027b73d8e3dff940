/*
 * Makes web field objects from rows of data, each bound to the place in a record where its value
 * lives. Field_Make finds the source block, adds the member's offset and picks a field class by
 * the row's kind, with the member's size choosing the pointer width for several kinds.
 * Field_Rows_Place puts single fields into fixed slots, and Field_Groups_Append repeats a list per
 * channel or port under a numbered prefix.
 */
#include "web/parameter_builders_rows.h"

#include <bit>
#include <cstdio>
#include <cstdlib>

// A BYTE or BOOL row over a wider member reads its first byte: the low-order one here.
static_assert(std::endian::native == std::endian::little);

namespace {

// Returns the start of the block as char* so that Offset counts in bytes. The index matters only
// for per-channel and per-port sources. The caller has to have set the pointer behind the chosen
// source.
char *Source_Base(const Field_Sources_t &s, Field_Source source, int index)
{
	auto bytes = [](auto *p) { return reinterpret_cast<char *>(p); };
	switch (source) {
	case Field_Source::Channel_Number: return bytes(&s.Table.Channel_Numbers[index]);
	case Field_Source::Config_Common: return bytes(&s.Config->Config.Common);
	case Field_Source::Config_Channel: return bytes(&s.Config->Config.Channels[index]);
	case Field_Source::Config_Intervals: return bytes(&s.Config->Ex.Intervals[index]);
	case Field_Source::State_Common: return bytes(&s.State->State.Common);
	case Field_Source::State_Channel: return bytes(&s.State->State.Channels[index]);
	case Field_Source::E1_Own: return bytes(&s.E1_Channels[index]);
	// The remote half follows in the same array: with E1_Half at 32, index 0 means element 32.
	case Field_Source::E1_Remote_Half: return bytes(&s.E1_Channels[s.E1_Half + index]);
	case Field_Source::Packet_Statistics: return bytes(&s.Packet_Statistics[index]);
	case Field_Source::Statistics: return bytes(&s.Statistics->Channels[index]);
	case Field_Source::Monitor_Counts: return bytes(&s.Monitor_Counts[index]);
	case Field_Source::Port_Name: return s.Table.Port_Names[index];
	case Field_Source::SW_Config_Port: return bytes(&s.SW_Config->Port[index]);
	case Field_Source::SW_Config_VLAN_List: return s.SW_Config->VLAN_Port_List[index];
	case Field_Source::SW_State_Port: return bytes(&s.SW_State->Port[index]);
	case Field_Source::SW_State_Port_Text: return s.SW_State->Port_Text[index];
	case Field_Source::VLAN_Allowed_Text: return s.Table.Ethernet_VLAN_Allowed;
	case Field_Source::State_VLAN_Allowed_Text: return s.Table.State_Ethernet_VLAN_Allowed;
	case Field_Source::Config_Time_Text: return s.Table.Config_Time_Text;
	case Field_Source::State_Time_Text: return s.Table.State_Time_Text;
	case Field_Source::State_Uptime_Text: return s.Table.State_Uptime_Text;
	}
	// With no default label above, the compiler can warn about a source that lacks a case.
	return nullptr;
}

// A row whose class cannot read its member is a fault of the lists, found by the first start.
[[noreturn]] void Row_Fault(const Field_Row_t &row)
{
	std::fprintf(stderr, "Field_Make - row %d: class does not fit a member of %zu bytes - Failed\n",
		     static_cast<int>(row.Id), row.Size);
	// Ending the program here lets the helpers finish with this call and no value to return.
	std::abort();
}

// The pointer type selects the constructor: int32_t for a 4-byte member, uint8_t for a 1-byte one.
// Texts carries the two wordings of the BOOL kinds and no arguments for the Dot1Q ones; it goes
// between page and Max.
template <typename Field, typename... Texts>
std::unique_ptr<ZEM_Parameter_Abstract_t> Byte_Or_Word(const Field_Row_t &row, char *p, std::string &title,
						       std::string &name, int32_t page, Texts... texts)
{
	if (row.Size == 4)
		return std::make_unique<Field>(reinterpret_cast<int32_t *>(p), std::move(title), std::move(name),
					       page, texts..., row.Max);
	if (row.Size == 1)
		return std::make_unique<Field>(reinterpret_cast<uint8_t *>(p), std::move(title), std::move(name),
					       page, texts..., row.Max);
	Row_Fault(row);
}

template <typename Field>
std::unique_ptr<ZEM_Parameter_Abstract_t> Int(const Field_Row_t &row, char *p, std::string &title,
					      std::string &name, int32_t page)
{
	if (row.Size == 4)
		return std::make_unique<Field>(reinterpret_cast<int32_t *>(p), std::move(title), std::move(name),
					       page, row.Max);
	// A 2-byte member is bound as unsigned, which gives it the range 0 to 65535.
	if (row.Size == 2)
		return std::make_unique<Field>(reinterpret_cast<uint16_t *>(p), std::move(title), std::move(name),
					       page, row.Max);
	Row_Fault(row);
}

// Sizes: the member sizes the class may read (a byte class also the low byte of a word).
template <typename Field, typename T, std::size_t... Sizes>
std::unique_ptr<ZEM_Parameter_Abstract_t> Plain(const Field_Row_t &row, char *p, std::string &title,
						std::string &name, int32_t page)
{
	// True only when Size differs from each allowed one. With 1 and 4 allowed, a size of 4 passes
	// because 4 != 4 is false, while 2 ends in Row_Fault.
	if (((row.Size != Sizes) && ...))
		Row_Fault(row);
	return std::make_unique<Field>(reinterpret_cast<T *>(p), std::move(title), std::move(name), page, row.Max);
}

// The row names only the first of three adjacent bytes, so a struct used with these kinds has to
// keep them in this order without gaps.
template <typename Field>
std::unique_ptr<ZEM_Parameter_Abstract_t> Mode(const Field_Row_t &row, char *p, std::string &title,
					       std::string &name, int32_t page)
{
	auto *mode = reinterpret_cast<uint8_t *>(p); // Mode_E0, Mode_AMI, Mode_OMC in a row
	return std::make_unique<Field>(mode, mode + 1, mode + 2, std::move(title), std::move(name), page, row.Max);
}

} // namespace

std::unique_ptr<ZEM_Parameter_Abstract_t> Field_Make(const Field_Row_t &row, const Field_Sources_t &sources,
						     int index, std::string title, std::string name,
						     int32_t page)
{
	// The address is settled now, while values are reached through it later, so the record block
	// must stay in place as long as the field lives.
	char *p = Source_Base(sources, row.Source, index) + row.Offset;
	switch (row.Kind) {
	case Field_Kind::STR:
		// Size is the text buffer's length here, so no particular width is required.
		return std::make_unique<ZEM_Parameter_STR_t>(p, row.Size, std::move(title), std::move(name), page, row.Max);
	case Field_Kind::State_STR:
		return std::make_unique<ZEM_Parameter_State_STR_t>(p, row.Size, std::move(title), std::move(name), page,
								   row.Max);
	case Field_Kind::IP: return Plain<ZEM_Parameter_IP_t, int32_t, 4>(row, p, title, name, page);
	case Field_Kind::State_IP: return Plain<ZEM_Parameter_State_IP_t, int32_t, 4>(row, p, title, name, page);
	case Field_Kind::MAC: return Plain<ZEM_Parameter_MAC_t, uint8_t, 6>(row, p, title, name, page);
	case Field_Kind::State_MAC: return Plain<ZEM_Parameter_State_MAC_t, uint8_t, 6>(row, p, title, name, page);
	case Field_Kind::INT: return Int<ZEM_Parameter_INT_t>(row, p, title, name, page);
	case Field_Kind::State_INT: return Int<ZEM_Parameter_State_INT_t>(row, p, title, name, page);
	case Field_Kind::State_USHORT: return Plain<ZEM_Parameter_State_USHORT_t, uint16_t, 2>(row, p, title, name, page);
	case Field_Kind::BYTE: return Plain<ZEM_Parameter_BYTE_t, uint8_t, 1, 4>(row, p, title, name, page);
	case Field_Kind::State_BYTE: return Plain<ZEM_Parameter_State_BYTE_t, uint8_t, 1, 4>(row, p, title, name, page);
	case Field_Kind::BOOL:
		return Byte_Or_Word<ZEM_Parameter_BOOL_t>(row, p, title, name, page, std::string(row.Text_True),
							  std::string(row.Text_False));
	case Field_Kind::State_BOOL:
		return Byte_Or_Word<ZEM_Parameter_State_BOOL_t>(row, p, title, name, page, std::string(row.Text_True),
								std::string(row.Text_False));
	case Field_Kind::BOOL_Checked:
		if (row.Size != 1)
			Row_Fault(row);
		return std::make_unique<ZEM_Parameter_BOOL_Checked_t>(reinterpret_cast<uint8_t *>(p), std::move(title),
								      std::move(name), page);
	case Field_Kind::BOOL_BIT_Checked:
		// The row has to name a 32-bit word, in which Bit selects the flag.
		return std::make_unique<ZEM_Parameter_BOOL_BIT_Checked_t>(reinterpret_cast<uint32_t *>(p), row.Bit,
									  std::move(title), std::move(name), page,
									  row.Text_True, row.Text_False, row.Max);
	case Field_Kind::State_BOOL_BIT_Checked:
		return std::make_unique<ZEM_Parameter_State_BOOL_BIT_Checked_t>(
			reinterpret_cast<uint32_t *>(p), std::move(title), std::move(name), page, row.Max);
	case Field_Kind::Loopback: return Plain<ZEM_Parameter_Loopback_t, uint8_t, 1>(row, p, title, name, page);
	case Field_Kind::State_Loopback:
		return Plain<ZEM_Parameter_State_Loopback_t, uint8_t, 1>(row, p, title, name, page);
	case Field_Kind::E1_Mode: return Mode<ZEM_Parameter_E1_Mode_t>(row, p, title, name, page);
	case Field_Kind::State_E1_Mode: return Mode<ZEM_Parameter_State_E1_Mode_t>(row, p, title, name, page);
	case Field_Kind::VLAN_Dot1Q_Mode:
		return Byte_Or_Word<ZEM_Parameter_VLAN_Dot1Q_Mode_t>(row, p, title, name, page);
	case Field_Kind::State_VLAN_Dot1Q_Mode:
		return Byte_Or_Word<ZEM_Parameter_State_VLAN_Dot1Q_Mode_t>(row, p, title, name, page);
	// The handler gets the channel counted from 1: index 4 with Config_Table_Events_Enable_All(
	// ends in Config_Table_Events_Enable_All(5). That 1 is fixed here and does not follow
	// number_base.
	case Field_Kind::Button_Submit:
		// Bound to the channel-number byte, which a button never reads.
		return std::make_unique<ZEM_Parameter_Button_Submit_t>(
			reinterpret_cast<uint32_t *>(p), std::move(title), std::move(name), page,
			std::string("onclick='") + row.Onclick + std::to_string(index + 1) + ");'", row.Max);
	}
	// Reached only for a kind without a case, as each case above returns or ends the program.
	Row_Fault(row);
}

void Field_Rows_Place(std::span<const Field_Row_t> rows, const Field_Sources_t &sources, int32_t page)
{
	// Single fields belong to no group, so index 0 is passed.
	for (const Field_Row_t &row : rows)
		sources.Table.Slot_Set(row.Id, Field_Make(row, sources, 0, row.Title,
							  row.Name ? row.Name : ZEM_Parameter_Short_Name(row.Id), page));
}

// Appends all rows of one index before the next, so a group lies together in the list and
// HTML_Channel_Table can step over it as a unit. A count of zero or less appends nothing.
void Field_Groups_Append(std::span<const Field_Row_t> rows, const Field_Sources_t &sources, int32_t page,
			 const char *prefix_format, int count, int number_base)
{
	for (int index = 0; index < count; ++index) {
		char prefix[32];
		// The format needs exactly one int conversion, as in Channel%d_.
		std::snprintf(prefix, sizeof(prefix), prefix_format, index + number_base);
		for (const Field_Row_t &row : rows) {
			// Buttons keep their bare title and take the prefix in the name only, after the head.
			// Other fields get it in both: title Channel1_Local Port, name Channel1_Local_Port.
			const bool button = row.Kind == Field_Kind::Button_Submit;
			std::string title = button ? std::string(row.Title) : prefix + std::string(row.Title);
			// Name has to be set here, unlike in Field_Rows_Place, because it is the suffix that
			// tells a group's fields apart.
			std::string name = (button ? std::string(row.Button_Head) : std::string()) + prefix + row.Name;
			sources.Table.Append(Field_Make(row, sources, index, std::move(title), std::move(name), page));
		}
	}
}
