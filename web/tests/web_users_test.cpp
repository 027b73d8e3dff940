// The web users: the challenge login against the users file, adding, changing and removing
// users, and the users table.

#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/md5.h"
#include "common/testing/temp_dir.h"
#include "common/web_users_file.h"
#include "web/web_users.h"

namespace {

const std::string Challenge = "0123456789abcdef0123456789abcdef";

// The expected login answer: MD5 of the password in hex, the challenge appended, then MD5 again.
// The inner digest is what the users file stores, so the check needs no password. The second
// argument lets a case answer a different challenge.
std::string Answer(const std::string &password, const std::string &challenge = Challenge)
{
	return MD5_Hex(MD5_Hex(password) + challenge);
}

// Keeps the pairs' order and duplicates, since the login fields test sends one name twice.
ZEM_Form_t Form(std::vector<std::pair<std::string, std::string>> pairs)
{
	ZEM_Form_t form;
	for (auto &[name, value] : pairs)
		form.push_back({name, value});
	return form;
}

class Web_Users : public ::testing::Test {
protected:
	std::string Write(const std::string &text) { return Dir.Write("access.txt", text); }
	std::string Text() const { return Temp_Dir_t::Read(Path); }

	Temp_Dir_t Dir;
	// Dir has to be declared above: members are initialised in declaration order, and this one is
	// made from it.
	const std::string Path = Dir.Path("access.txt");
};

TEST_F(Web_Users, Login_Answers_The_Challenge_With_The_Stored_Digest)
{
	// A login that ends another one stands first; the last line has no line end.
	Write(Web_Users_Line("admin", MD5_Hex("a1"), "admin") + Web_Users_Line("min", MD5_Hex("m1"), "user") +
	      "short," + MD5_Hex("s1").substr(1) + ",user\n" + "long," + MD5_Hex("l1") + "0,user\n" +
	      "boss," + MD5_Hex("b1") + ",admin");
	struct Case_t {
		std::string Login, Challenge, Answer;
		bool Ok, Admin;
	};
	// The answers for short and long are hashed from the very text stored, 31 and 33 digits, so
	// only the digest's length can refuse them, not a mismatch. The empty challenge likewise comes
	// with its correct hash, that of the stored digest alone, and must still be refused.
	for (const Case_t &c : std::vector<Case_t>{
		     {"admin", Challenge, Answer("a1"), true, true},
		     {"min", Challenge, Answer("m1"), true, false},
		     {"min", Challenge, Answer("a1"), false, false},
		     {"boss", Challenge, Answer("b1"), true, true},
		     {"admin", Challenge, Answer("a1", "other"), false, false},
		     {"admin", Challenge, Answer("wrong"), false, false},
		     {"short", Challenge, MD5_Hex(MD5_Hex("s1").substr(1) + Challenge), false, false},
		     {"long", Challenge, MD5_Hex(MD5_Hex("l1") + "0" + Challenge), false, false},
		     {"nobody", Challenge, Answer("a1"), false, false},
		     {"", Challenge, Answer("a1"), false, false},
		     {"admin", "", MD5_Hex(MD5_Hex("a1")), false, false},
		     {"admin", Challenge, "", false, false},
	     }) {
		// Starts as true, so that a refused login, and an accepted one with the role user, has to
		// clear it.
		bool admin = true;
		EXPECT_EQ(Web_Password_Check(Path, c.Login, c.Challenge, c.Answer, admin), c.Ok) << c.Login;
		EXPECT_EQ(admin, c.Admin) << c.Login;
	}
	std::string upper = Answer("a1");
	for (char &ch : upper)
		ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
	bool admin = false;
	EXPECT_FALSE(Web_Password_Check(Path, "admin", Challenge, upper, admin)) << "upper-case answer";
	EXPECT_FALSE(Web_Password_Check(Dir.Path("missing"), "admin", Challenge, Answer("a1"), admin));
}

TEST_F(Web_Users, Login_Fields_Take_The_Later_Value_And_Need_No_Password)
{
	Write(Web_Users_Line("admin", MD5_Hex("a1"), "admin"));
	// Login stands twice. Taking the first value, x, would fail the check below, as the file holds
	// only admin. The empty Password must not matter.
	const ZEM_Form_t form = Form({{"Login", "x"}, {"Login", "admin"}, {"Password_Code", Challenge},
				      {"Password_MD5_Code", Answer("a1")}, {"Password", ""}});
	const Web_Login_Fields_t fields = Web_Login_Fields(form);
	EXPECT_EQ(fields.Login, "admin");
	EXPECT_EQ(fields.Challenge, Challenge);
	bool admin = false;
	EXPECT_TRUE(Web_Login_Check(Path, fields, admin));
	EXPECT_TRUE(admin);
}

TEST_F(Web_Users, Add_Replaces_The_Line_In_One_Rewrite)
{
	// Other lines come back as they were, the last one (without a line end) with its role.
	Write("admin," + MD5_Hex("a1") + ",admin\r\n\r\nbob," + MD5_Hex("b1") + ",user\nboss," + MD5_Hex("c1") + ",admin");
	ASSERT_TRUE(Web_User_Add(Path, Form({{"User_Name", "bob"}, {"User_Password", "b2"}}), "admin"));
	// The rewrite drops the carriage return and the blank line and gives boss a line end. The old
	// bob line is gone from the middle, and the new one stands last, with its role taken from the
	// third argument, not from the form.
	EXPECT_EQ(Text(), "admin," + MD5_Hex("a1") + ",admin\nboss," + MD5_Hex("c1") + ",admin\nbob," + MD5_Hex("b2") +
				  ",admin\n");
	ASSERT_TRUE(Web_User_Add(Path, Form({{"User_Name", "new_1"}, {"User_Password", "p w"}}), "user"));
	EXPECT_TRUE(Text().ends_with("new_1," + MD5_Hex("p w") + ",user\n"));
	struct stat st {};
	ASSERT_EQ(::stat(Path.c_str(), &st), 0);
	// The mask removes the file type bits; 0600 leaves the stored digests readable by the owner
	// only.
	EXPECT_EQ(st.st_mode & 0777, 0600u);
	for (const auto &entry : std::filesystem::directory_iterator(std::filesystem::path(Path).parent_path()))
		EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos) << "temporary left";

	// A file that does not exist yet is created.
	const std::string fresh = Dir.Path("fresh.txt");
	EXPECT_TRUE(Web_User_Add(fresh, Form({{"User_Name", "a"}, {"User_Password", "p"}}), "user"));
	EXPECT_EQ(Temp_Dir_t::Read(fresh), "a," + MD5_Hex("p") + ",user\n");
}

TEST_F(Web_Users, Hostile_Or_Missing_Names_Change_Nothing)
{
	const std::string before = "admin," + MD5_Hex("a1") + ",admin\nbob," + MD5_Hex("b1") + ",user\n";
	Write(before);
	// A comma would shift the line's fields, and a line feed would start another line. The
	// explicit length 5 keeps the NUL and the x; without it the last string would end as bob, an
	// existing user, and the delete would succeed.
	for (const std::string &name : {std::string(""), std::string("a b"), std::string("bob,x"), std::string("bob\nx"),
					std::string("../bob"), std::string("b\xc3\xa9"), std::string("bob%2C"),
					std::string("bob\0x", 5)}) {
		EXPECT_FALSE(Web_User_Add(Path, Form({{"User_Name", name}, {"User_Password", "p"}}), "admin")) << name;
		EXPECT_FALSE(Web_User_Delete(Path, name)) << name;
		EXPECT_EQ(Text(), before) << name;
	}
	EXPECT_FALSE(Web_User_Add(Path, Form({{"User_Name", "bob"}, {"User_Password", ""}}), "user"));
	EXPECT_FALSE(Web_User_Add(Path, Form({{"User_Name", "bob"}}), "user"));
	EXPECT_FALSE(Web_User_Add(Path, Form({{"User_Password", "p"}}), "user"));
	EXPECT_FALSE(Web_User_Add(Path, Form({{"User_Name", "bob"}, {"User_Password", "p"}}), "root"));
	EXPECT_FALSE(File_Lines_Remove(Path, "", "")) << "an empty match removes nothing";
	EXPECT_EQ(Text(), before);
	// Creating a missing file works only where its directory exists; here the directory is missing
	// too, so the call has to report failure.
	EXPECT_FALSE(Web_User_Add(Dir.Path("missing/access.txt"), Form({{"User_Name", "a"}, {"User_Password", "p"}}),
				  "user"));
}

TEST_F(Web_Users, Delete_Removes_Only_That_User)
{
	// administrator begins with admin but must stay, so the whole login has to match. Both
	// complete admin lines go in one call, while the one with an empty role stays and gains a line
	// end.
	Write("administrator,1,admin\nadmin,2,admin\nadmin,3,user\nbob,4,user\nadmin,5,");
	EXPECT_TRUE(Web_User_Delete(Path, "admin"));
	EXPECT_EQ(Text(), "administrator,1,admin\nbob,4,user\nadmin,5,\n");
	EXPECT_FALSE(Web_User_Delete(Path, "admin")) << "a line without role is no user";
	EXPECT_FALSE(Web_User_Delete(Path, "carol"));
	// With the second argument empty, the third alone picks the line: 4 is the middle field of
	// bob's.
	EXPECT_TRUE(File_Lines_Remove(Path, "", "4"));
	EXPECT_EQ(Text(), "administrator,1,admin\nadmin,5,\n");
}

TEST_F(Web_Users, Table_Lists_What_The_Session_May_See)
{
	// The second line carries the five characters that HTML output has to escape. The line with an
	// empty login must give no row, and the last one must be listed although it has no line end.
	Write("admin,1,admin\n<b>x&y</b>,2,\"user'\nbob,3,user\n,4,user\nlast,5,admin");
	const std::string header = "<tr><th class=\"channel_table_header\">User</th>"
				   "<th class=\"channel_table_header\">Access</th></tr>\n";
	auto row = [](const std::string &login, const std::string &role) {
		return "<tr><td class=\"parameter_value\">" + login + "</td><td class=\"parameter_value\">" + role +
		       "</td></tr>\n";
	};
	std::ostringstream all;
	Web_Users_Table(Path, "admin", true, all);
	EXPECT_EQ(all.str(), header + row("admin", "admin") + row("&lt;b&gt;x&amp;y&lt;/b&gt;", "&quot;user&#39;") +
				     row("bob", "user") + row("last", "admin"));
	std::ostringstream own;
	Web_Users_Table(Path, "bob", false, own);
	EXPECT_EQ(own.str(), header + row("bob", "user"));
	std::ostringstream none;
	Web_Users_Table(Dir.Path("missing"), "admin", true, none);
	EXPECT_EQ(none.str(), "<tr><td>Users:</td><td>(no information)</td></tr>\n");
}

} // namespace
