// The POST form: pairs, percent-decoding and what each field name sets.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "web/form_parse.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Turns a body into name and value pairs, in form order, so a case can be compared in one step. A
// failed parse is reported but does not stop the test, because gtest's ASSERT macros need a
// function that returns void.
Pairs Parse(const std::string &body)
{
	ZEM_Form_t items;
	EXPECT_TRUE(Form_Parse(body.c_str(), static_cast<int>(body.size()), items)) << body;
	Pairs pairs;
	for (const ZEM_Form_Item_t &item : items) {
		pairs.emplace_back(item.Name, item.Value);
		// Parsing alone leaves these at their defaults; Form_Names_Decode is the separate step
		// that sets them from the name.
		EXPECT_EQ(item.Parameter, 0);
		EXPECT_EQ(item.Channel, -1);
	}
	return pairs;
}

TEST(Form_Parse, Pairs_And_Decoding)
{
	// A non-hex character after "%" counts as digit 0: "%G1" gives 0 * 16 + 1 = 1, and "%&b" gives
	// 0 * 16 + 11 = 0x0b. An "&" ends a pair only once its "=" has been seen, so "a&b=1" is one
	// pair and the second "&" of "a=1&&b=2" goes into the next name.
	const std::pair<std::string, Pairs> cases[] = {
		{"Device_Description=Rack+7%2FA", {{"Device_Description", "Rack 7/A"}}},
		{"v=%41%4a%4A", {{"v", "AJJ"}}},
		{"v=%G1", {{"v", "\x01"}}},
		{"x", {{"x", ""}}},
		{"=5", {{"", "5"}}},
		{"a&b=1", {{"a&b", "1"}}},
		{"a=1&&b=2", {{"a", "1"}, {"&b", "2"}}},
		{"a=1&b=&c=3", {{"a", "1"}, {"b", ""}, {"c", "3"}}},
		{"a=b=c", {{"a", "b=c"}}},
		{"a=1&", {{"a", "1"}}},
		// The digits after "%" are taken across the "&", and the next pair still follows.
		{"a=%&b=1", {{"a", "\x0b"}, {"b", "1"}}},
	};
	for (const auto &[body, expected] : cases)
		EXPECT_EQ(Parse(body), expected) << body;
}

TEST(Form_Parse, Final_Percent_Stays_Inside_The_Body)
{
	// Bytes after the body's end must not be read as digits.
	const char buffer[] = "a=%4FFFF";
	// Length 3 ends at "%", so both digits count as 0. Length 4 leaves one digit, 4 * 16 + 0 =
	// 0x40; reading one byte further would give 0x4F.
	for (int length : {3, 4}) {
		ZEM_Form_t items;
		ASSERT_TRUE(Form_Parse(buffer, length, items));
		ASSERT_EQ(items.size(), 1u);
		EXPECT_EQ(items[0].Value, length == 3 ? std::string(1, '\0') : "\x40") << length;
	}
	// An embedded NUL ends the body.
	const char with_nul[] = "a=1\0b=2";
	ZEM_Form_t items;
	// The length passed is 7 and covers "b=2", so only the NUL can keep the second pair out.
	ASSERT_TRUE(Form_Parse(with_nul, sizeof with_nul - 1, items));
	ASSERT_EQ(items.size(), 1u);
}

TEST(Form_Parse, No_Body_Gives_No_Form)
{
	ZEM_Form_t items;
	EXPECT_FALSE(Form_Parse(nullptr, 5, items));
	EXPECT_FALSE(Form_Parse("a=1", 0, items));
	// The length is 4, but the first byte is already the NUL, so the body counts as empty.
	EXPECT_FALSE(Form_Parse("\0a=1", 4, items));
	EXPECT_TRUE(items.empty());
}

// One field name and what it must decode to; -1 marks a number the name does not supply.
struct Decode_Case {
	const char *Name;
	int Parameter;
	int Channel;
	int Port;
	int VID;
};

TEST(Form_Names_Decode, Field_Names)
{
	constexpr int U = ZEM_Parameter_UNDEFINED;
	// Channel numbers are one-based in names and zero-based once decoded, while port and VTU
	// numbers are kept as written. "Channel05" still yields channel 4 but no parameter. The
	// overflow rows would look valid if cut to 32 bits: 4294967297 becomes 1 and 4294971296
	// becomes 4000.
	const Decode_Case cases[] = {
		{"Channel1_Local_Port", ZEM_Parameter_Channel_Local_Port, 0, -1, -1},
		{"Channel5_Enabled", ZEM_Parameter_Channel_Enabled, 4, -1, -1},
		{"Channel12_Enabled", ZEM_Parameter_Channel_Enabled, 11, -1, -1},
		{"Channel32_Event_LOS_UP_Enable", ZEM_Parameter_Channel_Event_LOS_UP_Enable, 31, -1, -1},
		{"Channel05_Enabled", U, 4, -1, -1},
		{"Channel_Index", U, -1, -1, -1},
		// Numbers that overflow never wrap into the channel range.
		{"Channel99999999999_Enabled", U, -1, -1, -1},
		{"Channel4294967297_Enabled", U, -1, -1, -1},
		{"Channel-2147483648_Enabled", U, -1, -1, -1},
		{"Ethernet_Port0_Type", ZEM_Parameter_Ethernet_Port_Type, -1, 0, -1},
		{"Ethernet_Port1_VID", ZEM_Parameter_Ethernet_Port_VID, -1, 1, -1},
		{"Ethernet_PortX_VID", ZEM_Parameter_Ethernet_Port_VID, -1, 'X' - '0', -1},
		{"VTU5_PRIO", ZEM_Parameter_VTU_PRIO, -1, -1, 5},
		{"VTU100_DBNum", ZEM_Parameter_VTU_DBNum, -1, -1, 100},
		{"VTU4000_PRIO", ZEM_Parameter_VTU_PRIO, -1, -1, 4000},
		{"VTU_Index", U, -1, -1, 0},
		{"VTU99999999999_PRIO", U, -1, -1, -1},
		{"VTU4294971296_PRIO", U, -1, -1, -1},
		{"Device_Description", ZEM_Parameter_Device_Description, -1, -1, -1},
		{"Login", U, -1, -1, -1},
		{"Submit_Save", U, -1, -1, -1},
		{"", U, -1, -1, -1},
	};
	ZEM_Form_t items;
	for (const Decode_Case &c : cases)
		items.push_back({c.Name, "1"});
	// Unknown names do not make the call fail; they stay in the form as undefined.
	ASSERT_TRUE(Form_Names_Decode(items));
	// Items are matched to cases by index, so decoding must neither drop nor reorder them.
	for (size_t i = 0; i < items.size(); ++i) {
		const Decode_Case &c = cases[i];
		EXPECT_EQ(items[i].Parameter, c.Parameter) << c.Name;
		EXPECT_EQ(items[i].Channel, c.Channel) << c.Name;
		EXPECT_EQ(items[i].Port, c.Port) << c.Name;
		EXPECT_EQ(items[i].VID, c.VID) << c.Name;
	}
}

TEST(Form_Item_Find, First_Exact_Match)
{
	ZEM_Form_t items;
	ASSERT_TRUE(Form_Parse("Login=a&login=b&Login=c", 23, items));
	ASSERT_NE(Form_Item_Find(items, "Login"), nullptr);
	// The later "Login=c" must not win, and "login" differs by case.
	EXPECT_EQ(Form_Item_Find(items, "Login")->Value, "a");
	EXPECT_EQ(Form_Item_Find(items, "Log"), nullptr);
}

} // namespace
