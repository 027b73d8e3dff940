// Login challenges, session tokens and the session file.

#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/testing/temp_dir.h"
#include "common/web_users_file.h"
#include "web/web_session.h"

namespace {

const std::string Token_A = "0123456789abcdef0123456789abcdef";

TEST(Web_Cookie, Session_Token_Is_Taken_Only_When_Well_Formed)
{
	struct Case_t {
		std::string Cookie;
		std::string Token;
	};
	const std::string t = Token_A;
	for (const Case_t &c : std::vector<Case_t>{
		     {"Session_Token=" + t, t},
		     {"theme=dark; Session_Token=" + t + "; lang=en", t},
		     {"  Session_Token = " + t + " ", t},
		     {"Session_Token=\"" + t + "\"", t},
		     {"Session_Token=" + t + ";Session_Token=ffffffffffffffffffffffffffffffff", t},
		     {"", ""},
		     {"Session_Token", ""},
		     {"Session_Token=", ""},
		     {"XSession_Token=" + t, ""},
		     {"Session_Tokens=" + t, ""},
		     {"Session_Token=" + t.substr(1), ""},          // 31 digits
		     {"Session_Token=" + t + "0", ""},              // 33 digits
		     {"Session_Token=0123456789ABCDEF0123456789ABCDEF", ""},
		     {"Session_Token=" + t.substr(0, 31) + "g", ""},
		     {"Session_Token=\"" + t, ""},
		     {";;;=;", ""},
		     {std::string("Session_Token=\0", 15) + t, ""},
	     }) {
		EXPECT_EQ(Web_Cookie_Session_Token(c.Cookie), c.Token) << c.Cookie;
	}
}

class Web_Sessions : public ::testing::Test {
protected:
	void SetUp() override
	{
		Sessions.Clock = [this] { return Now; };
	}
	std::string Nonce(const std::string &address) { return Sessions.Nonce_Issue(address); }

	Temp_Dir_t Dir;
	int64_t Now = 1000;
	ZEM_Web_Sessions_t Sessions{Dir.Path("session.txt")};
};

TEST_F(Web_Sessions, A_Nonce_Serves_One_Login_From_Its_Address_Within_A_Minute)
{
	const std::string a = Nonce("10.0.0.1");
	EXPECT_TRUE(Web_Token_Valid(a)) << a;
	EXPECT_NE(Nonce("10.0.0.1"), a) << "every challenge is new";
	EXPECT_FALSE(Sessions.Nonce_Take("10.0.0.2", a)) << "another address";
	EXPECT_TRUE(Sessions.Nonce_Take("10.0.0.1", a));
	EXPECT_FALSE(Sessions.Nonce_Take("10.0.0.1", a)) << "used once";
	EXPECT_FALSE(Sessions.Nonce_Take("10.0.0.1", "ffffffffffffffffffffffffffffffff")) << "never issued";
	EXPECT_FALSE(Sessions.Nonce_Take("10.0.0.1", "")) << "none";

	const std::string b = Nonce("10.0.0.1");
	Now += ZEM_Web_Nonce_Valid_S - 1;
	const std::string c = Nonce("10.0.0.1");
	EXPECT_TRUE(Sessions.Nonce_Take("10.0.0.1", b)) << "59 s old";
	Now += ZEM_Web_Nonce_Valid_S;
	EXPECT_FALSE(Sessions.Nonce_Take("10.0.0.1", c)) << "60 s old";
}

TEST_F(Web_Sessions, Few_Nonces_Are_Outstanding_Per_Address_And_In_All)
{
	std::vector<std::string> own;
	for (std::size_t i = 0; i <= ZEM_Web_Nonces_Per_Address; i++)
		own.push_back(Nonce("10.0.0.1"));
	EXPECT_FALSE(Sessions.Nonce_Take("10.0.0.1", own[0])) << "the oldest gave way";
	for (std::size_t i = 1; i < own.size(); i++)
		EXPECT_TRUE(Sessions.Nonce_Take("10.0.0.1", own[i])) << "logins at once from one address (NAT), " << i;

	// Other addresses' challenges, however many, give way among themselves: a pending one of
	// an address that asked for few is never pushed out.
	const std::string pending = Nonce("10.0.0.2");
	std::vector<std::string> first;
	for (int a = 0; a < 40; a++) {
		const std::string address = "10.1.0." + std::to_string(a);
		first.push_back(Nonce(address));
		for (std::size_t i = 0; i < ZEM_Web_Nonces_Per_Address; i++)
			Nonce(address);
	}
	EXPECT_TRUE(Sessions.Nonce_Take("10.0.0.2", pending));
	EXPECT_FALSE(Sessions.Nonce_Take("10.1.0.0", first[0]));
	EXPECT_FALSE(Sessions.Nonce_Take("10.1.0.39", first[39]));
}

TEST_F(Web_Sessions, Failed_Logins_Wait_Longer_Each_Time_Per_Address_And_User)
{
	const auto fail = [this](int times) {
		for (int i = 0; i < times; i++) {
			Now += Sessions.Login_Wait("10.0.0.1", "admin");
			Sessions.Login_Failed("10.0.0.1", "admin");
		}
	};
	// Failures so far, and the wait before the next try.
	for (const auto &[failures, wait] : std::vector<std::pair<int, int64_t>>{
		     {1, 0}, {3, 0}, {4, 1}, {5, 2}, {10, 64}, {13, 512}, {14, ZEM_Web_Login_Delay_Max_S},
		     {40, ZEM_Web_Login_Delay_Max_S}}) {
		Sessions.Login_Succeeded("10.0.0.1", "admin");
		fail(failures);
		EXPECT_EQ(Sessions.Login_Wait("10.0.0.1", "admin"), wait) << failures;
		EXPECT_EQ(Sessions.Login_Wait("10.0.0.2", "admin"), 0) << "another address";
		EXPECT_EQ(Sessions.Login_Wait("10.0.0.1", "bob"), 0) << "another user";
		Now += wait - 1;
		EXPECT_EQ(Sessions.Login_Wait("10.0.0.1", "admin"), wait > 0 ? 1 : 0) << failures;
		Now += 1;
		EXPECT_EQ(Sessions.Login_Wait("10.0.0.1", "admin"), 0) << "a pause always ends it";
	}
	Sessions.Login_Succeeded("10.0.0.1", "admin");
	EXPECT_EQ(Sessions.Login_Wait("10.0.0.1", "admin"), 0);
	Sessions.Login_Failed("10.0.0.1", "admin");
	EXPECT_EQ(Sessions.Login_Wait("10.0.0.1", "admin"), 0) << "a success starts the count again";
}

TEST_F(Web_Sessions, Fresh_Names_Do_Not_Push_Out_A_Users_Failures)
{
	for (int i = 0; i < 10; i++) {
		Sessions.Login_Failed("10.0.0.1", "admin");
		Now += Sessions.Login_Wait("10.0.0.1", "admin");
	}
	Sessions.Login_Failed("10.0.0.1", "admin");
	for (std::size_t i = 0; i < 2 * ZEM_Web_Login_Failures_Max; i++)
		Sessions.Login_Failed("10.0.0.1", "name" + std::to_string(i));
	EXPECT_EQ(Sessions.Login_Wait("10.0.0.1", "admin"), 128);
}

// A guesser fills the table with made-up names and slips in a fresh one every fourth try, so
// that a real login's count would be dropped before its wait began. The tries are those the
// handler checks: only while the login's wait is over.
TEST_F(Web_Sessions, Fresh_Names_Cannot_Cycle_A_Logins_Wait_Away)
{
	const std::string from = "10.0.0.1";
	for (int name = 0; name + 1 < static_cast<int>(ZEM_Web_Login_Failures_Max); name++)
		for (int i = 0; i < ZEM_Web_Login_Free_Failures + 1; i++)
			Sessions.Login_Failed(from, "made_up" + std::to_string(name));
	int checked = 0, fresh = 0;
	const int64_t start = Now;
	for (int attempt = 0; Now - start < 3600; attempt++, Now++) {
		const std::string login = attempt % 4 == 3 ? "fresh" + std::to_string(fresh++) : "admin";
		if (Sessions.Login_Wait(from, login) != 0)
			continue;
		Sessions.Login_Failed(from, login);
		checked += login == "admin";
	}
	// 3 free tries, then waits of 1 s doubling to 15 min: 16 tries in the hour.
	EXPECT_LE(checked, 16);
	EXPECT_GT(Sessions.Login_Wait(from, "admin"), 0) << "its wait still runs";

	// A correct login from an address that has not failed is tried at once.
	EXPECT_EQ(Sessions.Login_Wait("10.0.0.2", "admin"), 0);
	// An hour later every count is quiet: the table takes fresh counts again.
	Now += ZEM_Web_Login_Delay_Max_S;
	Sessions.Login_Failed("10.0.0.3", "bob");
	EXPECT_EQ(Sessions.Login_Wait("10.0.0.3", "bob"), 0);
	for (int i = 0; i < ZEM_Web_Login_Free_Failures; i++)
		Sessions.Login_Failed("10.0.0.3", "bob");
	EXPECT_EQ(Sessions.Login_Wait("10.0.0.3", "bob"), 1) << "bob's count was kept";
}

// When neither the table nor the shared counts of addresses can take a failure, logins with no
// count of their own are still tried, one every ZEM_Web_Login_Uncounted_Interval_S over all
// addresses: whoever fills the tables locks nobody out, and guesses from many addresses stay slow.
TEST_F(Web_Sessions, A_Full_Table_Tries_Untried_Logins_At_A_Slow_Shared_Pace)
{
	for (std::size_t i = 0; i < ZEM_Web_Login_Failures_Max; i++)
		Sessions.Login_Failed("10.0.0.1", "name" + std::to_string(i));
	EXPECT_EQ(Sessions.Login_Wait("10.0.9.9", "admin"), 0) << "the shared counts still take it";
	for (std::size_t i = 0; i < ZEM_Web_Login_Failures_Max; i++)
		Sessions.Login_Failed("10.1.0." + std::to_string(i), "admin");
	Now += 10;
	EXPECT_EQ(Sessions.Login_Wait("10.0.9.9", "admin"), 0) << "an address that never failed";
	EXPECT_EQ(Sessions.Login_Wait("10.0.0.1", "name0"), 0) << "a counted login is tried";

	// A wrong uncounted try holds every other uncounted one off for the interval, and says so.
	Sessions.Login_Failed("10.0.9.9", "admin");
	EXPECT_EQ(Sessions.Login_Wait("10.0.9.10", "admin"), ZEM_Web_Login_Uncounted_Interval_S);
	EXPECT_EQ(Sessions.Login_Wait("10.0.9.9", "admin"), ZEM_Web_Login_Uncounted_Interval_S);
	Now += ZEM_Web_Login_Uncounted_Interval_S;
	EXPECT_EQ(Sessions.Login_Wait("10.0.9.10", "admin"), 0);

	// A guesser with fresh addresses, trying each second while the tables stay full.
	int checked = 0;
	for (int second = 0; second < 600; second++, Now++) {
		const std::string from = "10.2." + std::to_string(second / 250) + "." + std::to_string(second % 250);
		if (Sessions.Login_Wait(from, "admin") != 0)
			continue;
		Sessions.Login_Failed(from, "admin");
		checked++;
	}
	EXPECT_EQ(checked, 600 / ZEM_Web_Login_Uncounted_Interval_S);
	EXPECT_LE(Sessions.Login_Wait("10.3.0.1", "admin"), ZEM_Web_Login_Uncounted_Interval_S)
		<< "the wait of a fresh address never grows";
}

class Web_Sessions_Full : public Web_Sessions {
protected:
	// Both failure tables full, and the shared pace just taken by a fresh address.
	void SetUp() override
	{
		Web_Sessions::SetUp();
		for (std::size_t i = 0; i < ZEM_Web_Login_Failures_Max; i++)
			Sessions.Login_Failed("10.0.0.1", "name" + std::to_string(i));
		for (std::size_t i = 0; i <= ZEM_Web_Login_Failures_Max; i++)
			Sessions.Login_Failed("10.1.0." + std::to_string(i), "admin");
		ASSERT_EQ(Sessions.Login_Wait("10.9.9.9", "admin"), ZEM_Web_Login_Uncounted_Interval_S);
	}
	static constexpr int64_t Shared = ZEM_Web_Login_Uncounted_Interval_S;
};

// Only a successful login makes such a place, so whoever fills the tables cannot; a guess made
// from it counts on it.
TEST_F(Web_Sessions_Full, A_Device_Token_Or_Known_Address_Counts_On_Its_Own)
{
	const std::string device = Sessions.Device_Issue("admin", "");
	ASSERT_TRUE(Web_Token_Valid(device));
	EXPECT_EQ(Sessions.Login_Wait("10.5.0.1", "admin", device), 0) << "from any address";
	EXPECT_EQ(Sessions.Login_Wait("10.5.0.1", "admin"), Shared) << "without it";
	EXPECT_EQ(Sessions.Login_Wait("10.5.0.1", "bob", device), Shared) << "another user's login";
	EXPECT_EQ(Sessions.Login_Wait("10.5.0.1", "admin", Token_A), Shared) << "a token this device never issued";
	for (int i = 0; i <= ZEM_Web_Login_Free_Failures; i++)
		Sessions.Login_Failed("10.5.0.1", "admin", device);
	EXPECT_EQ(Sessions.Login_Wait("10.5.0.2", "admin", device), 1) << "its guesses wait as any count's";
	EXPECT_EQ(Sessions.Login_Wait("10.5.0.1", "admin"), Shared) << "and spent nothing of the shared pace";

	// The next login replaces the token: the old one no longer counts.
	const std::string next = Sessions.Device_Issue("admin", device);
	EXPECT_EQ(Sessions.Login_Wait("10.5.0.1", "admin", device), Shared);
	EXPECT_EQ(Sessions.Login_Wait("10.5.0.1", "admin", next), 0) << "a new token starts with no failure";

	Sessions.Login_Succeeded("10.6.0.1", "admin");
	EXPECT_EQ(Sessions.Login_Wait("10.6.0.1", "admin"), 0) << "the address the user logged in from";
	EXPECT_EQ(Sessions.Login_Wait("10.6.0.1", "bob"), Shared);

	// Only the newest logins keep their places.
	for (std::size_t i = 0; i < ZEM_Web_Login_Trusted_Max; i++) {
		Now++;
		Sessions.Login_Succeeded("10.7.0." + std::to_string(i), "bob");
		Sessions.Device_Issue("bob", "");
	}
	EXPECT_EQ(Sessions.Login_Wait("10.6.0.1", "admin"), 0) << "the shared pace is open again";
	Sessions.Login_Failed("10.8.0.1", "admin");
	EXPECT_EQ(Sessions.Login_Wait("10.6.0.1", "admin"), Shared) << "pushed out by newer ones";
	EXPECT_EQ(Sessions.Login_Wait("10.5.0.1", "admin", next), Shared);

	// A changed user's tokens and addresses end with his sessions.
	const std::string bob = Sessions.Device_Issue("bob", "");
	Sessions.Login_Succeeded("10.6.0.2", "bob");
	Sessions.Sessions_End("bob");
	EXPECT_EQ(Sessions.Login_Wait("10.6.0.2", "bob"), Shared);
	EXPECT_EQ(Sessions.Login_Wait("10.6.0.3", "bob", bob), Shared);
}

// A login held off by the shared pace that comes back is tried on a second pace, which one-shot
// addresses never reach; a guesser coming back from every address of its own gets the two paces
// and no more.
TEST_F(Web_Sessions_Full, A_Held_Address_That_Comes_Back_Has_A_Second_Pace)
{
	EXPECT_EQ(Sessions.Login_Wait("10.8.0.1", "admin"), Shared);
	Sessions.Login_Held("10.8.0.1");
	Now++;
	EXPECT_EQ(Sessions.Login_Wait("10.8.0.1", "admin"), 0);
	EXPECT_EQ(Sessions.Login_Wait("10.8.0.2", "admin"), Shared - 1) << "never held";
	Sessions.Login_Failed("10.8.0.1", "admin");
	EXPECT_EQ(Sessions.Login_Wait("10.8.0.1", "admin"), Shared - 1) << "its return is spent";
	Sessions.Login_Held("10.8.0.3");
	Now += ZEM_Web_Login_Held_S;
	Sessions.Login_Failed("10.8.0.4", "admin");
	EXPECT_EQ(Sessions.Login_Wait("10.8.0.3", "admin"), Shared) << "held too long ago";

	int checked = 0;
	for (int second = 1; second <= 600; second++, Now++)
		for (int i = 0; i < 10; i++) {
			// five new addresses, and the five of the second before
			const int n = second * 5 + i / 2 - (i % 2 ? 5 : 0);
			const std::string from = "10.2." + std::to_string(n / 250) + "." + std::to_string(n % 250);
			if (Sessions.Login_Wait(from, "admin") > 0) {
				Sessions.Login_Held(from);
			} else {
				Sessions.Login_Failed(from, "admin");
				checked++;
			}
		}
	EXPECT_LE(checked, 2 * 600 / Shared + 2);
	EXPECT_GE(checked, 2 * 600 / Shared - 2) << "both paces taken";
}

TEST_F(Web_Sessions, A_Device_Tokens_Challenges_Outlast_A_Flood)
{
	const std::string device = Sessions.Device_Issue("admin", "");
	std::vector<std::string> kept;
	for (std::size_t i = 0; i <= ZEM_Web_Nonces_Per_Device; i++)
		kept.push_back(Sessions.Nonce_Issue("10.0.0.1", device));
	const std::string forged = Sessions.Nonce_Issue("10.0.0.2", Token_A);
	for (std::size_t i = 0; i <= ZEM_Web_Nonces_Max; i++)
		Nonce("10.3." + std::to_string(i / 250) + "." + std::to_string(i % 250));
	EXPECT_FALSE(Sessions.Nonce_Take("10.0.0.2", forged)) << "a token this device never issued";
	EXPECT_FALSE(Sessions.Nonce_Take("10.0.0.1", kept[0])) << "a device holds few";
	for (std::size_t i = 1; i < kept.size(); i++)
		EXPECT_TRUE(Sessions.Nonce_Take("10.0.0.1", kept[i])) << i;
	EXPECT_TRUE(Sessions.Nonce_Take("10.3.4.24", Nonce("10.3.4.24"))) << "the others still take new ones";
}

TEST_F(Web_Sessions, No_Random_Source_Gives_No_Nonce)
{
	Sessions.Random = [](uint8_t *, std::size_t) { return false; };
	EXPECT_EQ(Nonce("10.0.0.1"), "");
}

TEST_F(Web_Sessions, A_Session_Holds_Only_For_Its_Token_From_Its_Address)
{
	const std::string b = "fedcba9876543210fedcba9876543210";
	ASSERT_TRUE(Sessions.Session_Add("admin", "10.0.0.1", true, Token_A));
	ASSERT_TRUE(Sessions.Session_Add("user", "10.0.0.1", false, b));
	ZEM_Web_Session_t s;
	ASSERT_TRUE(Sessions.Session_Find("10.0.0.1", Token_A, s));
	EXPECT_EQ(s.Login, "admin");
	EXPECT_TRUE(s.Admin);
	ASSERT_TRUE(Sessions.Session_Find("10.0.0.1", b, s));
	EXPECT_EQ(s.Login, "user");
	EXPECT_FALSE(s.Admin) << "the right comes from the token's own line";
	EXPECT_FALSE(Sessions.Session_Find("10.0.0.2", Token_A, s)) << "another address";
	EXPECT_EQ(s.Login, "");
	EXPECT_FALSE(Sessions.Session_Find("10.0.0.1", "", s)) << "no cookie";
	EXPECT_FALSE(Sessions.Session_Find("10.0.0.1", "00000000000000000000000000000000", s)) << "forged";

	// The file: the three fields the older readers know, then the token's digest, mode 0600.
	const std::string path = Dir.Path("session.txt");
	const std::string text = Temp_Dir_t::Read(path);
	EXPECT_EQ(text, "admin,10.0.0.1,admin," + Web_Session_Token_Digest(Token_A) + "\nuser,10.0.0.1,user," +
				Web_Session_Token_Digest(b) + "\n");
	EXPECT_EQ(text.find(Token_A), std::string::npos) << "the token itself is not stored";
	const auto lines = Web_Users_Fields_Read(text);
	ASSERT_EQ(lines.size(), 2u);
	EXPECT_EQ(lines[0].Third, "admin");
	struct stat st {};
	ASSERT_EQ(::stat(path.c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0600u);

	// Logout ends that session only.
	EXPECT_TRUE(Sessions.Session_Remove("10.0.0.1", b));
	EXPECT_FALSE(Sessions.Session_Find("10.0.0.1", b, s));
	EXPECT_TRUE(Sessions.Session_Find("10.0.0.1", Token_A, s));
	EXPECT_FALSE(Sessions.Session_Remove("10.0.0.2", Token_A)) << "not from another address";
	EXPECT_FALSE(Sessions.Session_Remove("10.0.0.1", b)) << "already ended";
}

TEST_F(Web_Sessions, A_Session_Ends_After_Thirty_Idle_Minutes)
{
	const std::string b = "fedcba9876543210fedcba9876543210";
	ASSERT_TRUE(Sessions.Session_Add("admin", "10.0.0.1", true, Token_A));
	ASSERT_TRUE(Sessions.Session_Add("user", "10.0.0.2", false, b));
	ZEM_Web_Session_t s;
	Now += ZEM_Web_Session_Idle_S - 1;
	EXPECT_TRUE(Sessions.Session_Find("10.0.0.1", Token_A, s)) << "use keeps it alive";
	Now += ZEM_Web_Session_Idle_S - 1;
	EXPECT_TRUE(Sessions.Session_Find("10.0.0.1", Token_A, s));
	EXPECT_FALSE(Sessions.Session_Find("10.0.0.2", b, s)) << "idle for an hour";
	EXPECT_EQ(Temp_Dir_t::Read(Dir.Path("session.txt")).find("10.0.0.2"), std::string::npos)
		<< "its line is gone";

	// A login drops the lines of sessions that ended, and any without a token.
	std::FILE *file = std::fopen(Dir.Path("session.txt").c_str(), "a");
	std::fputs("\nold,10.0.0.9,admin\n", file);
	std::fclose(file);
	Now += ZEM_Web_Session_Idle_S;
	ASSERT_TRUE(Sessions.Session_Add("user", "10.0.0.3", false, b));
	EXPECT_EQ(Temp_Dir_t::Read(Dir.Path("session.txt")),
		  "user,10.0.0.3,user," + Web_Session_Token_Digest(b) + "\n");
}

TEST_F(Web_Sessions, Sessions_Of_An_Earlier_Run_Count_From_This_Start)
{
	Dir.Write("session.txt", "\nadmin,10.0.0.1,admin," + Web_Session_Token_Digest(Token_A) + "\n");
	ZEM_Web_Session_t s;
	EXPECT_TRUE(Sessions.Session_Find("10.0.0.1", Token_A, s));
	EXPECT_TRUE(s.Admin);
	ZEM_Web_Sessions_t later(Dir.Path("session.txt"));
	later.Clock = [this] { return Now; };
	ZEM_Web_Session_t unused;
	EXPECT_FALSE(later.Session_Find("10.0.0.9", Token_A, unused)); // starts its clock
	Now += ZEM_Web_Session_Idle_S;
	EXPECT_FALSE(later.Session_Find("10.0.0.1", Token_A, s));
}

TEST_F(Web_Sessions, A_Session_File_That_Cannot_Be_Written_Gives_No_Session)
{
	ZEM_Web_Sessions_t nowhere(Dir.Path("missing/session.txt"));
	EXPECT_FALSE(nowhere.Session_Add("admin", "10.0.0.1", true, Token_A));
	ZEM_Web_Session_t s;
	EXPECT_FALSE(nowhere.Session_Find("10.0.0.1", Token_A, s));
}

} // namespace
