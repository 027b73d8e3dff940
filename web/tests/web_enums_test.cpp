// The web program's enum tables: names, lookups and column titles.

#include <string>

#include <gtest/gtest.h>

#include "web/web_enums.h"

namespace {

// Checks that the enum tables turn values into names and titles and names back into values. A
// parameter's value and its short name must lead to each other, and input outside the table falls
// back to 270, "UNDEFINED" or an empty title.
TEST(Web_Enums, Parameter_Lookups)
{
	EXPECT_EQ(ZEM_Parameter_From_Name("LAST"), 269);
	EXPECT_EQ(ZEM_Parameter_From_Name("UNDEFINED"), 270);
	// Letter case counts: value 2 is spelled Device_IP, so this spelling gets 270, as do empty and
	// null names.
	EXPECT_EQ(ZEM_Parameter_From_Name("device_ip"), 270);
	EXPECT_EQ(ZEM_Parameter_From_Name(""), 270);
	EXPECT_EQ(ZEM_Parameter_From_Name(nullptr), 270);
	EXPECT_EQ(ZEM_Parameter_From_Name("Channel_Interval_07"), 79);
	EXPECT_EQ(ZEM_Parameter_From_Name("Channel32"), 161);
	EXPECT_STREQ(ZEM_Parameter_Short_Name(0), "NO");
	EXPECT_EQ(ZEM_Parameter_From_Name("NO"), 0);
	EXPECT_STREQ(ZEM_Parameter_Short_Name(270), "UNDEFINED");
	// One past the last value and one below the first both give the fallback text.
	EXPECT_STREQ(ZEM_Parameter_Short_Name(271), "UNDEFINED");
	EXPECT_STREQ(ZEM_Parameter_Short_Name(-1), "UNDEFINED");
	EXPECT_STREQ(ZEM_Parameter_Text::Full_Name(2), "ZEM_Parameter_Device_IP");
	EXPECT_STREQ(ZEM_Page_Text::Full_Name(ZEM_Page_STATUS_SYSLOG), "ZEM_Page_STATUS_SYSLOG");
	EXPECT_STREQ(ZEM_HTML_Keyword_Text::Short_Name(ZEM_HTML_Keyword_HOST_TR), "HOST_TR");
}

TEST(Web_Enums, Every_Short_Name_Round_Trips)
{
	// Two values sharing a short name would fail here, since a lookup can return only one of them.
	for (int32_t v = 0; v < 270; ++v)
		EXPECT_EQ(ZEM_Parameter_From_Name(ZEM_Parameter_Short_Name(v)), v) << v;
}

TEST(Web_Enums, Column_Titles)
{
	// Cases sit on the edges of titled runs, such as 57 without a title beside 58 with one; 72 to
	// 103 spans 32 values, "00" to "31".
	const std::pair<int32_t, std::string> cases[] = {
		{57, ""},  {58, "Ch"},        {68, "Loopback"}, {72, "00"},     {103, "31"},
		{108, ""}, {126, "Slip"},      {169, "Allowed Access VLANs"},    {206, "R_Loopback"},
		{250, ""}, {261, "Bad IP Addr"}, {264, ""},     {265, "VID"},    {267, "DBNum"},
		{268, ""}, {270, ""},          {1000, ""},      {-3, ""},
	};
	for (const auto &[value, title] : cases)
		EXPECT_EQ(ZEM_Parameter_Title(value), title) << value;
}

} // namespace
