// The request handler run in-process: the login challenge and sessions, the right each action
// needs, the daemon codes each action sends and the exact reply texts, with a scripted daemon
// and temporary files.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <filesystem>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/fixed_text.h"
#include "common/md5.h"
#include "common/testing/fake_daemon.h"
#include "common/testing/temp_dir.h"
#include "common/web_users_file.h"
#include "switch/switch_text.h"
#include "web/html_escape.h"
#include "web/page_context.h"
#include "web/request_handler.h"
#include "web/web_server.h"
#include "web/tests/web_test_paths.h"

namespace {

std::string Message(const std::string &text)
{
	return "<html>\n<body>\n<p>" + text + "</p>\n</body>\n</html>\n";
}

std::string Go_Index(const std::string &text)
{
	return "<html>\n<head>\n<title>Brisa ZEM - " + text + "</title>\n</head>\n<script>\nfunction goIndex() {\n"
	       " setTimeout(\"location.href='../index.html'\", 2000);\n}\n</script>\n<body onload='goIndex();'>\n<p>" +
	       text + "...</p>\n</body>\n</html>\n";
}

const std::string Denied = Go_Index("Access Denied");
const std::string Expired = Go_Index("Login - Failed (the login page expired; try again)");

// The reply without the device token that a login hands out; the token in device.
std::string Without_Device(const std::string &reply, std::string *device = nullptr)
{
	static const std::regex line("<!-- Device_Token=([0-9a-f]{32}) -->\n");
	std::smatch found;
	if (!std::regex_search(reply, found, line))
		return reply;
	if (device)
		*device = found[1];
	return found.prefix().str() + found.suffix().str();
}
const std::string Template = "<p>the full page</p>\n";

class Request_Handler : public ::testing::Test {
protected:
	void SetUp() override
	{
		Dir.Write("index_template.html", Template);
		Dir.Write("access.txt", Web_Users_Line("admin", MD5_Hex("a1"), "admin") +
						Web_Users_Line("boss", MD5_Hex("c1"), "admin") +
						Web_Users_Line("bob", MD5_Hex("b1"), "user"));
		Context = ZEM_Web_Page_Context_Make(4, Web_Test_Paths(Sockets, Dir));
		Context->Sessions.Clock = [this] { return Now; };
		// The exchange file the daemon writes on code 60.
		SW_Config_Struct_t daemon_switch;
		Switch_Config_Defaults_Set(daemon_switch);
		ASSERT_TRUE(Switch_Config_Text_Save(daemon_switch, Context->Paths.Switch_Text.c_str()));
	}

	// One POST from the address with the cookie text; the reply.
	std::string Post(const std::string &body, const std::string &cookie, const std::string &address = "10.0.0.1")
	{
		ZEM_Web_Request_t request;
		request.Method = ZEM_Web_Method::POST;
		request.Body = body;
		request.Cookie = cookie;
		return Web_Request_Serve(*Context, request, address);
	}

	std::string Challenge(const std::string &address = "10.0.0.1")
	{
		const std::string reply = Post("Submit_Login_Challenge=1", "", address);
		const std::string head = "{ \"Submit_Login_Challenge\": \"";
		EXPECT_EQ(reply.substr(0, head.size()), head);
		EXPECT_EQ(reply.size(), head.size() + 32 + 2);
		EXPECT_EQ(reply.substr(reply.size() - 2), "\"}");
		return reply.size() == head.size() + 34 ? reply.substr(head.size(), 32) : "";
	}

	static std::string Login_Body(const std::string &login, const std::string &password, const std::string &nonce)
	{
		return "Login=" + login + "&Password=&Password_MD5=&Password_Code=" + nonce +
		       "&Password_MD5_Code=" + MD5_Hex(MD5_Hex(password) + nonce) + "&Submit_Login=1";
	}

	// The cookie of a logged-in session.
	std::string Login(const std::string &login, const std::string &password, const std::string &address = "10.0.0.1")
	{
		const std::string nonce = Challenge(address);
		EXPECT_EQ(Without_Device(Post(Login_Body(login, password, nonce), "", address)), Template) << login;
		return "Session_Token=" + nonce;
	}

	std::string Users() const { return Temp_Dir_t::Read(Context->Paths.Users_File); }

	// The request code (and int argument, or None) of each daemon connection.
	static constexpr int32_t None = -999;
	static std::vector<std::pair<int32_t, int32_t>> Codes(const Fake_Daemon_t &daemon)
	{
		std::vector<std::pair<int32_t, int32_t>> codes;
		for (const auto &connection : daemon.Requests()) {
			int32_t code = -1, value = None;
			if (!connection.empty() && connection[0].size() >= 4)
				std::memcpy(&code, connection[0].data(), 4);
			if (!connection.empty() && connection[0].size() >= 8)
				std::memcpy(&value, connection[0].data() + 4, 4);
			codes.emplace_back(code, value);
		}
		return codes;
	}

	static Fake_Daemon_Script_t Record_Reply(const ZEM_Config_Record_t &record)
	{
		const auto *bytes = reinterpret_cast<const uint8_t *>(&record);
		return {{.Reply = Fake_Daemon_Bytes_t(bytes, bytes + sizeof(record))}};
	}

	// An apply the daemon takes whole: its record read (code 5), the record sent (15) and
	// applied (8), its switch record read (60), the switch file loaded (58).
	static void Apply_Taken(Fake_Daemon_t &daemon, const ZEM_Config_Record_t &record)
	{
		const Fake_Daemon_Exchange_t ack{.Reply = Fake_Daemon_Int(1)};
		daemon.Script(Record_Reply(record));
		daemon.Script({ack, {.Expect = sizeof(ZEM_Config_Record_t), .Reply = Fake_Daemon_Int(1)}});
		for (int i = 0; i < 3; i++)
			daemon.Script({ack});
	}

	Fake_Daemon_Dir_t Sockets;
	Temp_Dir_t Dir;
	int64_t Now = 5000;
	std::unique_ptr<ZEM_Web_Page_Context_t> Context;
	Web_Test_Retry_Now_t Retry_Now;
};

TEST_F(Request_Handler, Login_Takes_One_Fresh_Challenge_Of_The_Asking_Address)
{
	const std::string foreign = Challenge("10.0.0.2");
	const std::string used = Challenge();
	EXPECT_EQ(Without_Device(Post(Login_Body("admin", "a1", used), "")), Template);
	const std::string old = Challenge();
	Now += ZEM_Web_Nonce_Valid_S;
	const std::string wrong_first = Challenge();
	EXPECT_EQ(Post(Login_Body("admin", "nope", wrong_first), ""), Denied);
	const std::string upper = Challenge();
	std::string upper_body = Login_Body("admin", "a1", upper);
	for (std::size_t at = upper_body.find("Code=", upper_body.find("MD5_Code")) + 5; at < upper_body.size() && upper_body[at] != '&'; at++)
		upper_body[at] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper_body[at])));
	EXPECT_EQ(Post(upper_body, ""), Denied) << "upper-case answer";
	// A challenge that is not held checks no password: the page is told to ask again.
	for (const auto &[name, nonce] : std::vector<std::pair<const char *, std::string>>{
		     {"never issued", "00112233445566778899aabbccddeeff"},
		     {"issued to another address", foreign},
		     {"used before", used},
		     {"older than a minute", old},
		     {"spent by a wrong answer", wrong_first},
		     {"spent by an upper-case answer", upper},
		     {"no challenge", ""},
	     }) {
		EXPECT_EQ(Post(Login_Body("admin", "a1", nonce), ""), Expired) << name;
	}
	EXPECT_EQ(Without_Device(Post(Login_Body("admin", "a1", Challenge()), "")), Template);
}

TEST_F(Request_Handler, Failed_Logins_Make_The_Next_Try_Wait)
{
	for (int i = 0; i < 10; i++) {
		Now += Context->Sessions.Login_Wait("10.0.0.1", "admin");
		EXPECT_EQ(Post(Login_Body("admin", "guess" + std::to_string(i), Challenge()), ""), Denied);
	}
	const int64_t wait = Context->Sessions.Login_Wait("10.0.0.1", "admin");
	EXPECT_GT(wait, 1) << "fewer than one guess a second";
	EXPECT_EQ(Post(Login_Body("admin", "a1", Challenge()), ""),
		  Go_Index("Access Denied (try again in " + std::to_string(wait) + " s)"))
		<< "the right password, too early, is told the wait";
	EXPECT_EQ(Context->Sessions.Login_Wait("10.0.0.1", "admin"), wait) << "a try too early counts nothing";
	Login("admin", "a1", "10.0.0.2");
	Login("bob", "b1");
	Now += wait;
	Login("admin", "a1");
	EXPECT_EQ(Context->Sessions.Login_Wait("10.0.0.1", "admin"), 0);
}

// Made-up names from one address fill the table, one wrong try from each of many more fills
// the shared counts: the right password from an address that never failed still logs in.
TEST_F(Request_Handler, Filled_Failure_Tables_Lock_No_Fresh_Address_Out)
{
	for (std::size_t i = 0; i < ZEM_Web_Login_Failures_Max; i++)
		Context->Sessions.Login_Failed("10.0.0.1", "name" + std::to_string(i));
	for (std::size_t i = 0; i <= ZEM_Web_Login_Failures_Max; i++) {
		const std::string from = "10.1." + std::to_string(i / 200) + "." + std::to_string(i % 200);
		Now += Context->Sessions.Login_Wait(from, "admin");
		EXPECT_EQ(Post(Login_Body("admin", "guess", Challenge(from)), "", from), Denied) << from;
	}
	const std::string wait = std::to_string(ZEM_Web_Login_Uncounted_Interval_S);
	EXPECT_EQ(Post(Login_Body("admin", "a1", Challenge("10.0.9.9")), "", "10.0.9.9"),
		  Go_Index("Access Denied (try again in " + wait + " s)"));
	Now += ZEM_Web_Login_Uncounted_Interval_S;
	const std::string cookie = Login("admin", "a1", "10.0.9.9");
	EXPECT_EQ(Post("", cookie, "10.0.9.9"), Template);
}

// The owner under attack: both failed-login tables filled as a LAN would (made-up names from one
// address, one wrong try from each of as many more), then wrong logins from fresh addresses at a
// rate while the owner logs in with the right password. Board seconds: within each, the
// attacker's tries come first, so that it takes any pace that opens at it. A browser that logged
// in before, or the address it did so from, gets in at its first try; a fresh browser from a
// fresh address within 10 tries of a minute; and the attacker's guesses checked stay few.
class Login_Attack : public Request_Handler {
protected:
	enum class Owner_t { Device_Cookie, Known_Address, Fresh };

	void Tables_Fill()
	{
		for (std::size_t i = 0; i < ZEM_Web_Login_Failures_Max; i++)
			Context->Sessions.Login_Failed("10.9.0.1", "made_up" + std::to_string(i));
		for (std::size_t i = 0; i <= ZEM_Web_Login_Failures_Max; i++)
			Context->Sessions.Login_Failed("10.9.1." + std::to_string(i), "admin");
	}

	// One wrong login from a fresh address; true when its password was checked.
	bool Guess()
	{
		const std::string from = "10.2." + std::to_string(Guesses / 250) + "." + std::to_string(Guesses % 250 + 1);
		Guesses++;
		return Post(Login_Body("admin", "guess", Challenge(from)), "", from) == Denied;
	}

	// The owner's try from the address with the browser's device token, which the browser
	// replaces with the one a login hands out; the reply without it.
	std::string Owner_Try(const std::string &from, std::string &device)
	{
		const std::string cookie = "theme=1; Device_Token=" + device;
		const std::string reply = Post("Submit_Login_Challenge=1", cookie, from);
		const std::string nonce = reply.size() == 63 ? reply.substr(29, 32) : "";
		return Without_Device(Post(Login_Body("admin", "a1", nonce), cookie, from), &device);
	}

	int Guesses = 0;
};

TEST_F(Login_Attack, The_Owner_Gets_In_While_Fresh_Addresses_Guess)
{
	struct Case_t {
		Owner_t Owner;
		double Rate;  // wrong logins a second
	};
	for (const Case_t &c : std::vector<Case_t>{
		     {Owner_t::Device_Cookie, 0.5}, {Owner_t::Device_Cookie, 10}, {Owner_t::Device_Cookie, 50},
		     {Owner_t::Known_Address, 0.5}, {Owner_t::Known_Address, 10}, {Owner_t::Known_Address, 50},
		     {Owner_t::Fresh, 0.5}, {Owner_t::Fresh, 10}, {Owner_t::Fresh, 50}}) {
		SetUp();
		Guesses = 0;
		const std::string owner = c.Owner == Owner_t::Known_Address ? "10.0.5.1" : "10.0.6.1";
		std::string device;
		if (c.Owner != Owner_t::Fresh) {
			// An earlier login, as the browser or the address would have made it; a script
			// keeps no cookie.
			Without_Device(Post(Login_Body("admin", "a1", Challenge("10.0.5.1")), "", "10.0.5.1"), &device);
			if (c.Owner != Owner_t::Device_Cookie)
				device.clear();
		}
		Tables_Fill();
		Now += 1;
		int tries = 0, successes = 0, first_success = 0, checked = 0;
		int64_t next_try = Now;
		double owed = 0;
		const int64_t start = Now;
		for (; Now < start + 60; Now++) {
			for (owed += c.Rate; owed >= 1; owed--)
				checked += Guess();
			if (Now < next_try)
				continue;
			// A browser that logged in before tries every 6 s, each time from another address
			// when it shows its cookie; a fresh one as soon as it was told it may.
			const std::string from = c.Owner == Owner_t::Device_Cookie ? "10.0.6." + std::to_string(tries + 2) : owner;
			std::string shown = device;
			const std::string reply = Owner_Try(from, shown);
			if (c.Owner == Owner_t::Device_Cookie)
				device = shown;
			tries++;
			if (reply == Template) {
				successes++;
				first_success = first_success ? first_success : tries;
				EXPECT_EQ(Post("Submit_Logout=1", "", from), Go_Index("Logout"));
				next_try = c.Owner == Owner_t::Fresh ? INT64_MAX : Now + 6;
				continue;
			}
			std::smatch wait;
			static const std::regex told("try again in ([0-9]+) s");
			next_try = Now + (std::regex_search(reply, wait, told) ? std::max(1, std::stoi(wait[1])) : 1);
		}
		const std::string row = std::string(c.Owner == Owner_t::Device_Cookie   ? "device cookie"
						    : c.Owner == Owner_t::Known_Address ? "known address"
											: "fresh browser") +
					" at " + (std::ostringstream() << c.Rate).str() + "/s: " + std::to_string(successes) + " of " +
					std::to_string(tries) + ", " + std::to_string(checked) + " guesses checked";
		if (c.Owner == Owner_t::Fresh) {
			EXPECT_EQ(successes, 1) << row;
			EXPECT_LE(first_success, 10) << row;
		} else {
			EXPECT_EQ(successes, tries) << row;
			EXPECT_EQ(tries, 10) << row;
		}
		// Two slow paces at most: never a guess a second.
		EXPECT_LE(checked, 60) << row;
		RecordProperty(row, "");
	}
}

// A flood of login challenges from more addresses than the device holds challenges for, between
// the owner's challenge and its answer: a browser with its device token logs in at once, any
// other is told that its login page expired, never that its password was wrong.
TEST_F(Login_Attack, A_Challenge_Flood_Denies_No_Right_Password)
{
	std::string device;
	Without_Device(Post(Login_Body("admin", "a1", Challenge("10.0.5.1")), "", "10.0.5.1"), &device);
	ASSERT_EQ(device.size(), 32u);
	for (int round = 0; round < 8; round++) {
		Now++;
		const std::string cookie = "Device_Token=" + device;
		const std::string kept = Post("Submit_Login_Challenge=1", cookie, "10.0.6.1");
		const std::string plain = Challenge("10.0.7.1");
		for (int i = 0; i < 1200; i++)
			Challenge("10.3." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1));
		ASSERT_EQ(kept.size(), 63u) << kept;
		EXPECT_EQ(Without_Device(Post(Login_Body("admin", "a1", kept.substr(29, 32)), cookie, "10.0.6.1"), &device),
			  Template)
			<< "round " << round;
		EXPECT_EQ(Post(Login_Body("admin", "a1", plain), "", "10.0.7.1"), Expired) << "round " << round;
	}
}

// A right password whose session file cannot be written is told as such, not as a wrong one.
TEST_F(Request_Handler, A_Session_That_Cannot_Be_Stored_Is_Said_So)
{
	ASSERT_EQ(::mkdir(Context->Sessions.Session_File.c_str(), 0700), 0);
	EXPECT_EQ(Post(Login_Body("admin", "a1", Challenge()), ""),
		  Go_Index("Login - Failed (the session could not be stored)"));
	EXPECT_EQ(Post(Login_Body("admin", "nope", Challenge()), ""), Denied) << "a wrong password stays denied";
	EXPECT_EQ(Context->Sessions.Login_Wait("10.0.0.1", "admin"), 0) << "the failed store counted no failure";
}

TEST_F(Request_Handler, A_Request_Has_A_Session_Only_With_Its_Token_From_Its_Address)
{
	const std::string admin = Login("admin", "a1");
	const std::string bob = Login("bob", "b1", "10.0.0.2");
	const std::string stale = Login("boss", "c1", "10.0.0.3");
	EXPECT_EQ(Post("Submit_Logout=1", stale, "10.0.0.3"), Go_Index("Logout"));
	const std::string forged = "Session_Token=ffffffffffffffffffffffffffffffff";
	struct Case_t {
		const char *Name;
		std::string Cookie;
		std::string Address;
		bool Session;
	};
	for (const Case_t &c : std::vector<Case_t>{
		     {"own token", admin, "10.0.0.1", true},
		     {"with other cookies", "a=b; " + admin + "; c=d", "10.0.0.1", true},
		     {"no cookie", "", "10.0.0.1", false},
		     {"forged token", forged, "10.0.0.1", false},
		     {"token of another address", bob, "10.0.0.1", false},
		     {"own token from elsewhere", admin, "10.0.0.9", false},
		     {"logged out", stale, "10.0.0.3", false},
	     }) {
		EXPECT_EQ(Post("Submit_Get_Table_Users=1", c.Cookie, c.Address) != Denied, c.Session) << c.Name;
		EXPECT_EQ(Post("", c.Cookie, c.Address) == Template, c.Session) << c.Name << ": no Submit_ field";
	}
	// Thirty idle minutes end it; a logout from the address ends only its own session.
	Now += ZEM_Web_Session_Idle_S - 1;
	EXPECT_NE(Post("Submit_Get_Table_Users=1", admin), Denied);
	const std::string second = Login("admin", "a1");
	EXPECT_EQ(Post("Submit_Logout=1", second), Go_Index("Logout"));
	EXPECT_NE(Post("Submit_Get_Table_Users=1", admin), Denied) << "the other session of the address stays";
	EXPECT_EQ(Post("Submit_Logout=1", ""), Go_Index("Logout")) << "logout without a session";
	Now += ZEM_Web_Session_Idle_S;
	EXPECT_EQ(Post("Submit_Get_Table_Users=1", admin), Denied);
	EXPECT_EQ(Post("Submit_Get_Table_Users=1", bob, "10.0.0.2"), Denied);
}

// A session's right was read at login: a user removed, demoted or promoted logs in again, and
// only that user's sessions end.
TEST_F(Request_Handler, Changing_A_User_Ends_That_Users_Sessions)
{
	const std::string admin = Login("admin", "a1");
	struct Case_t {
		std::string Body, Reply;
	};
	for (const auto &[body, reply] : std::vector<Case_t>{
		     {"Submit_User_Add=1&User_Name=boss&User_Password=c1", Message("User Add - Ok")},
		     {"Submit_Admin_Add=1&User_Name=boss&User_Password=c1", Message("Admin Add - Ok")},
		     {"Submit_User_Delete=1&User_Name=boss", Message("User Delete - Ok")},
	     }) {
		const std::string boss = Login("boss", "c1", "10.0.0.3");
		const std::string bob = Login("bob", "b1", "10.0.0.2");
		EXPECT_NE(Post("Submit_Get_Table_Users=1", boss, "10.0.0.3"), Denied) << body;
		EXPECT_EQ(Post(body, admin), reply);
		EXPECT_EQ(Post("Submit_Get_Table_Users=1", boss, "10.0.0.3"), Denied) << body;
		EXPECT_NE(Post("Submit_Get_Table_Users=1", bob, "10.0.0.2"), Denied) << body;
		EXPECT_NE(Post("Submit_Get_Table_Users=1", admin), Denied) << body;
	}
}

TEST_F(Request_Handler, A_Post_From_Another_Origin_Is_Denied_Before_Any_Action)
{
	Fake_Daemon_t daemon(Context->Paths.Daemon_Socket);
	const std::string admin = Login("admin", "a1");
	const int before = daemon.Connections();
	ZEM_Web_Request_t request;
	request.Method = ZEM_Web_Method::POST;
	request.Body = "Submit_Reboot=1";
	request.Cookie = admin;
	request.Host = "10.0.0.5";
	Context->Own_Hosts = [] { return std::vector<std::string>{"10.0.0.5"}; };
	struct Case_t {
		std::string Origin, Referer;
		bool Same;
	};
	for (const Case_t &c : std::vector<Case_t>{{"http://evil.example", "", false},
						   {"http://10.0.0.6", "", false},
						   {"", "http://evil.example/index.html", false},
						   {"http://evil.example", "http://10.0.0.5/index.html", false},
						   {"http://10.0.0.5", "", true}}) {
		daemon.Script({{.Reply = Fake_Daemon_Int(1)}});
		request.Origin = c.Origin;
		request.Referer = c.Referer;
		EXPECT_EQ(Web_Request_Serve(*Context, request, "10.0.0.1"), c.Same ? Message("Reboot - Ok") : Denied)
			<< c.Origin << c.Referer;
		EXPECT_EQ(daemon.Connections(), before + (c.Same ? 1 : 0));
	}
	// A name pointed at the device (DNS rebinding) names itself as Host and Origin alike.
	request.Host = "evil.example";
	request.Origin = "http://evil.example";
	request.Referer = "";
	const int rebound = daemon.Connections();
	EXPECT_EQ(Web_Request_Serve(*Context, request, "10.0.0.1"), Denied);
	EXPECT_EQ(daemon.Connections(), rebound);
	// Nor is a challenge handed out to another origin's page.
	request.Body = "Submit_Login_Challenge=1";
	request.Origin = "http://evil.example";
	EXPECT_EQ(Web_Request_Serve(*Context, request, "10.0.0.1"), Denied);
	EXPECT_TRUE(Context->Output.str().empty());
}

TEST_F(Request_Handler, Actions_Send_Their_Codes_And_Answer_As_Acknowledged)
{
	Fake_Daemon_t daemon(Context->Paths.Daemon_Socket);
	const std::string admin = Login("admin", "a1");
	const std::string bob = Login("bob", "b1");
	using Codes_t = std::vector<std::pair<int32_t, int32_t>>;
	const Fake_Daemon_Exchange_t ack{.Reply = Fake_Daemon_Int(1)};
	const Fake_Daemon_Exchange_t nack{.Reply = Fake_Daemon_Int(2)};
	struct Case_t {
		std::string Cookie;
		std::string Body;
		std::vector<Fake_Daemon_Script_t> Scripts;
		std::string Reply;
		Codes_t Codes;
	};
	for (const Case_t &c : std::vector<Case_t>{
		     {bob, "Submit_Reboot=1", {}, Denied, {}},
		     {bob, "Submit_Save_To_Flash=1", {}, Denied, {}},
		     {bob, "Submit_Syslog_Clear=1", {}, Denied, {}},
		     {bob, "Submit_Events_All_Enable=1", {}, Denied, {}},
		     {bob, "Submit_Channel_Errors_Clear_All=1", {}, Denied, {}},
		     {bob, "Submit_Changes_Apply_Force=1", {}, Denied, {}},
		     {bob, "Submit_Auto_Reload_Counter_Set=5", {}, Denied, {}},
		     {bob, "Submit_Admin_Add=1&User_Name=bob&User_Password=x", {}, Denied, {}},
		     {admin, "Submit_Reboot=1", {{ack}}, Message("Reboot - Ok"), {{4, None}}},
		     {admin, "Submit_Reboot=1", {{nack}}, Message("Reboot - Failed"), {{4, None}}},
		     {admin, "Submit_Reboot=1", {}, Message("Reboot - Failed"), {{4, None}}},
		     {admin, "Submit_NO=1&Submit_Reboot=1", {{ack}}, Message("Reboot - Ok"), {{4, None}}},
		     {admin, "Submit_Save_To_Flash=1", {{ack}}, Message("Save To Flash - Ok"), {{10, None}}},
		     {admin, "Submit_Save_To_Flash=1", {{nack}}, Message("Save To Flash - Failed"), {{10, None}}},
		     {admin, "Submit_Load_From_Flash=1", {{ack}, {ack}}, Message("Load From Flash - Ok"), {{11, None}, {8, None}}},
		     {admin, "Submit_Load_From_Flash=1", {{nack}}, Message("Load From Flash - Failed"), {{11, None}}},
		     {admin, "Submit_Load_From_Flash=1", {{ack}, {nack}}, Message("Load From Flash - Failed"), {{11, None}, {8, None}}},
		     {admin, "Submit_Set_To_Defaults=1", {{ack}, {ack}}, Message("Default - Ok"), {{7, None}, {8, None}}},
		     {admin, "Submit_Set_To_Defaults=1", {{nack}}, Message("Default - Failed"), {{7, None}}},
		     {admin, "Submit_Set_To_Defaults_With_Users=1", {}, "<html>\n<body>\n<p>Set_To_Defaults_With_Users - Not Supported (\"Set_To_Defaults_With_Users\")\n</body>\n</html>\n", {}},
		     {bob, "Submit_Bogus_1=1", {}, "<html>\n<body>\n<p>Bogus_1 - Not Supported (\"UNDEFINED\")\n</body>\n</html>\n", {}},
		     {bob, "Submit_LAST=1", {}, "<html>\n<body>\n<p>LAST - Not Supported (\"LAST\")\n</body>\n</html>\n", {}},
		     {admin, "Submit_Auto_Reload_Counter_Set=0", {{ack}}, Message("Auto Reload Counter Set - Ok"), {{69, -1}}},
		     // Past int32 in any width of long: the daemon gets the "none" value, not a saturated one.
		     {admin, "Submit_Auto_Reload_Counter_Set=99999999999", {{ack}}, Message("Auto Reload Counter Set - Ok"), {{69, -1}}},
		     {admin, "Submit_Auto_Reload_Counter_Set=-99999999999", {{ack}}, Message("Auto Reload Counter Set - Ok"), {{69, -1}}},
		     {admin, "Submit_Auto_Reload_Counter_Set=300", {{nack}}, Message("Auto Reload Counter Set - Failed"), {{69, 300}}},
		     {bob, "Submit_Auto_Reload_Counter_Get=1", {{{.Reply = Fake_Daemon_Int(120)}}},
		      "{ \"Submit_Auto_Reload_Counter_Get\": \"120\", \"Auto_Reload_Counter_Init_Value\": \"300\"}", {{70, None}}},
		     {bob, "Submit_Auto_Reload_Counter_Get=1", {}, Message("Auto Reload Counter Get - Failed"), {{70, None}}},
		     {bob, "Submit_Changes_Apply_Auto_Get=1", {}, "{ \"Submit_Changes_Apply_Auto_Get\": \"1\"}", {}},
		     {admin, "Submit_Changes_Apply_Auto_Set=0", {}, Message("Changes Apply Auto Set - Ok"), {}},
		     {bob, "Submit_Changes_Apply_Auto_Get=1", {}, "{ \"Submit_Changes_Apply_Auto_Get\": \"0\"}", {}},
		     {admin, "Submit_Changes_Apply_Auto_Set=1", {}, Message("Changes Apply Auto Set - Ok"), {}},
		     {admin, "Submit_Changes_Apply_Force=1", {}, Message("Changes Apply Force - Failed"), {{5, None}, {60, None}}},
	     }) {
		const std::size_t first = daemon.Requests().size();
		for (const Fake_Daemon_Script_t &script : c.Scripts)
			daemon.Script(script);
		EXPECT_EQ(Post(c.Body, c.Cookie), c.Reply) << c.Body;
		const Codes_t all = Codes(daemon);
		EXPECT_EQ(Codes_t(all.begin() + static_cast<long>(first), all.end()), c.Codes) << c.Body;
	}
	EXPECT_EQ(Context->Auto_Reload_Counter_Init_Value, 0) << "a get without an answer starts it again";
}

TEST_F(Request_Handler, Clearing_All_Channels_Covers_32_Whatever_The_Count)
{
	Fake_Daemon_t daemon(Context->Paths.Daemon_Socket);
	const std::string admin = Login("admin", "a1");
	const std::size_t first = daemon.Requests().size();
	const std::string page = Post("Submit_Channel_Errors_Clear_All=1", admin);
	EXPECT_EQ(page.rfind("<table>\n", 0), 0u);
	const auto all = Codes(daemon);
	ASSERT_GE(all.size(), first + 33);
	EXPECT_EQ(all[first].first, 39);
	for (int channel = 0; channel < 32; channel++)
		EXPECT_EQ(all[first + 1 + channel], std::make_pair(34, channel));
	// One channel: errors and packet counters of that channel, 0-based.
	const std::size_t next = daemon.Requests().size();
	Post("Submit_Channel5_Errors_Clear=1", admin);
	Post("Submit_Channel3_Statistics_Clear=1", admin);
	const auto after = Codes(daemon);
	ASSERT_GE(after.size(), next + 2);
	EXPECT_EQ(after[next], std::make_pair(40, 4));
	EXPECT_EQ(after[next + 1], std::make_pair(34, 4));
	EXPECT_NE(std::find(after.begin() + static_cast<long>(next), after.end(), std::make_pair(56, 2)), after.end());
}

TEST_F(Request_Handler, User_Actions_Check_The_Name_Before_Touching_The_File)
{
	const std::string admin = Login("admin", "a1");
	const std::string bob = Login("bob", "b1", "10.0.0.2");
	const std::string start = Users();
	auto line = [](const std::string &name, const std::string &password, const std::string &role) {
		return Web_Users_Line(name, MD5_Hex(password), role);
	};
	struct Case_t {
		std::string Cookie, Address, Body, Reply;
		std::string Users; // empty: unchanged
	};
	for (const Case_t &c : std::vector<Case_t>{
		     {admin, "10.0.0.1", "Submit_Admin_Add=1&User_Name=&User_Password=x", Message("Admin Add - Failed"), ""},
		     {admin, "10.0.0.1", "Submit_Admin_Add=1&User_Name=a%2Cb&User_Password=x", Message("Admin Add - Failed"), ""},
		     {admin, "10.0.0.1", "Submit_Admin_Add=1&User_Name=bob&User_Password=", Message("Admin Add - Failed"), ""},
		     {admin, "10.0.0.1", "Submit_User_Add=1&User_Name=admin&User_Password=x", Message("User Add - Failed"), ""},
		     {admin, "10.0.0.1", "Submit_User_Add=1&User_Name=&User_Password=x", Message("User Add - Failed"), ""},
		     {bob, "10.0.0.2", "Submit_User_Change_Password=1&User_Name=&User_Password=x", Message("Change Password - Failed"), ""},
		     {admin, "10.0.0.1", "Submit_User_Delete=1&User_Name=", Message("User Delete - Failed"), ""},
		     {admin, "10.0.0.1", "Submit_User_Delete=1", Message("User Delete - Failed"), ""},
		     {admin, "10.0.0.1", "Submit_User_Delete=1&User_Name=admin", Message("User Delete - Failed"), ""},
		     {admin, "10.0.0.1", "Submit_User_Delete=1&User_Name=carol", Message("User Delete - Failed"), ""},
		     {admin, "10.0.0.1", "Submit_User_Change_Password=1&User_Name=carol&User_Password=x",
		      Message("Change Password - Failed (User is not found)"), ""},
		     {admin, "10.0.0.1", "Submit_User_Change_Password=1&User_Name=&User_Password=x",
		      Message("Change Password - Failed (User is not found)"), ""},
		     {bob, "10.0.0.2", "Submit_User_Change_Password=1&User_Name=admin&User_Password=x",
		      Message("Change Password - Failed"), ""},
		     {bob, "10.0.0.2", "Submit_User_Delete=1&User_Name=admin", Denied, ""},
		     // An administrator's new password keeps the role; so does a user's.
		     {admin, "10.0.0.1", "Submit_User_Change_Password=1&User_Name=boss&User_Password=c2",
		      Message("Change Password - Ok"), line("admin", "a1", "admin") + line("bob", "b1", "user") + line("boss", "c2", "admin")},
		     {bob, "10.0.0.2", "Submit_User_Change_Password=1&User_Name=bob&User_Password=b2",
		      Message("Change Password - Ok"), line("admin", "a1", "admin") + line("boss", "c2", "admin") + line("bob", "b2", "user")},
		     {admin, "10.0.0.1", "Submit_Admin_Add=1&User_Name=carol&User_Password=d1", Message("Admin Add - Ok"),
		      line("admin", "a1", "admin") + line("boss", "c2", "admin") + line("bob", "b2", "user") + line("carol", "d1", "admin")},
		     {admin, "10.0.0.1", "Submit_User_Add=1&User_Name=carol&User_Password=d2", Message("User Add - Ok"),
		      line("admin", "a1", "admin") + line("boss", "c2", "admin") + line("bob", "b2", "user") + line("carol", "d2", "user")},
		     {admin, "10.0.0.1", "Submit_User_Delete=1&User_Name=carol", Message("User Delete - Ok"),
		      line("admin", "a1", "admin") + line("boss", "c2", "admin") + line("bob", "b2", "user")},
	     }) {
		const std::string before = Users();
		EXPECT_EQ(Post(c.Body, c.Cookie, c.Address), c.Reply) << c.Body;
		EXPECT_EQ(Users(), c.Users.empty() ? before : c.Users) << c.Body;
	}
	EXPECT_NE(Users(), start);
	// The users page: a user sees only himself.
	const std::string page = Post("Submit_Get_Table_Users=1", bob, "10.0.0.2");
	EXPECT_NE(page.find(">bob<"), std::string::npos);
	EXPECT_EQ(page.find(">admin<"), std::string::npos);
}

TEST_F(Request_Handler, Saves_Edit_The_Copy_And_Hand_It_Over_When_Asked)
{
	Fake_Daemon_t daemon(Context->Paths.Daemon_Socket);
	const std::string admin = Login("admin", "a1");
	const std::string bob = Login("bob", "b1");
	const Fake_Daemon_Exchange_t ack{.Reply = Fake_Daemon_Int(1)};
	auto codes_since = [&](std::size_t first) {
		std::vector<int32_t> codes;
		const auto all = Codes(daemon);
		for (std::size_t i = first; i < all.size(); i++)
			codes.push_back(all[i].first);
		return codes;
	};
	const std::vector<int32_t> status_reads{6, 62, 55, 47, 57, 29};

	// With auto-apply off a save lays the form on the daemon's record and keeps it: the events
	// of channel 1 all on, the rest of the form as posted.
	EXPECT_EQ(Post("Submit_Changes_Apply_Auto_Set=0", admin), Message("Changes Apply Auto Set - Ok"));
	ZEM_Config_Record_t held{};
	held.Config.Channels[0].Enable = 1;
	daemon.Script(Record_Reply(held));
	std::size_t first = daemon.Requests().size();
	EXPECT_EQ(Post("Submit_Events_All_Enable=1&Channel1_Enabled=0&Channel2_Event_LOS_UP_Enable=1", bob), Denied);
	EXPECT_EQ(Post("Submit_Events_All_Enable=1&Channel1_Enabled=0&Channel2_Event_LOS_UP_Enable=1", admin), Template);
	std::vector<int32_t> reads{5};
	reads.insert(reads.end(), status_reads.begin(), status_reads.end());
	EXPECT_EQ(codes_since(first), reads);
	ZEM_Config_Record_t edited = held;
	ZEM_Config_Channel_Struct_t &one = edited.Config.Channels[0];
	one.Enable = 0;
	std::memset(&one.Event_Link_UP_Enable, 1, 18);
	edited.Config.Channels[1].Event_LOS_UP_Enable = 1;
	EXPECT_EQ(std::memcmp(Context->Config.get(), &edited, sizeof(edited)), 0);

	// Changes_Apply_Force hands the edits over on the record read again: the record, apply, the
	// switch read, the switch file's load.
	Apply_Taken(daemon, held);
	first = daemon.Requests().size();
	EXPECT_EQ(Post("Submit_Changes_Apply_Force=1", admin), Message("Changes Apply Force - Ok"));
	EXPECT_EQ(codes_since(first), (std::vector<int32_t>{5, 15, 8, 60, 58}));
	const auto sent = daemon.Requests()[first + 1];
	ASSERT_EQ(sent.size(), 2u);
	ASSERT_EQ(sent[1].size(), sizeof(ZEM_Config_Record_t));
	EXPECT_EQ(std::memcmp(sent[1].data(), &edited, sizeof(ZEM_Config_Record_t)), 0);

	// The device time goes to the daemon only in its one form.
	first = daemon.Requests().size();
	daemon.Script({ack, {.Expect = 20, .Reply = Fake_Daemon_Int(1)}});
	Post("Submit_Config_Table_Time_Save=1&Config_Device_Time=2026-12-14+10%3A20%3A30", admin);
	Post("Submit_Config_Table_Time_Save=1&Config_Device_Time=14.12.2026", admin);
	const auto time_requests = daemon.Requests();
	ASSERT_GT(time_requests.size(), first);
	ASSERT_EQ(time_requests[first].size(), 2u);
	EXPECT_EQ(std::string(reinterpret_cast<const char *>(time_requests[first][1].data()), 20),
		  std::string("2026-12-14 10:20:30\0", 20));
	const std::vector<int32_t> time_codes = codes_since(first);
	EXPECT_EQ(std::count(time_codes.begin(), time_codes.end(), 67), 1);
}

// A save the daemon refuses, or with values that cannot be taken, keeps its table reply and is
// followed by the report that names the posted fields the record read back does not hold.
TEST_F(Request_Handler, A_Save_That_Did_Not_Take_Is_Reported_With_Its_Fields)
{
	Fake_Daemon_t daemon(Context->Paths.Daemon_Socket);
	const std::string admin = Login("admin", "a1");
	const Fake_Daemon_Exchange_t ack{.Reply = Fake_Daemon_Int(1)};
	const Fake_Daemon_Exchange_t nack{.Reply = Fake_Daemon_Int(2)};
	ZEM_Config_Record_t held = *Context->Config;
	ZEM_Config_Channel_Struct_t &one = held.Config.Channels[0];
	one.Enable = 1;
	one.Remote_Port = 20000;
	one.E1_Buf_Size = 16000;
	one.Remote_IP = static_cast<int32_t>(::inet_addr("10.77.0.2"));
	auto record = [](const ZEM_Config_Record_t &r) {
		const auto *bytes = reinterpret_cast<const uint8_t *>(&r);
		return Fake_Daemon_Bytes_t(bytes, bytes + sizeof(r));
	};
	// The page script reads the names; the operator the titles the page shows, with the
	// console's reason for a value refused.
	auto report = [](const std::string &fields, const std::string &shown) {
		return "<p id='Save_Failed' data-fields='" + fields + "'>Save - Failed" +
		       (fields.empty() ? "" : " (not taken: " + shown + ")") + "</p>\n";
	};
	const std::string refused = "Remote IP of channel 1: Not Valid; BUF of channel 1: Value out of range "
				    "(2000..200000); En of channel 5: Not Valid";
	const std::string form = "Channel1_Enabled=1&Channel1_Remote_Port=5004&Channel1_Remote_IP=10.77.0.300"
				 "&Channel1_Buffer_Size=999&Channel5_Enabled=1&Submit_Config_Channels_Save=1";
	auto tail = [](const std::string &page, const std::string &end) {
		return page.size() >= end.size() && page.compare(page.size() - end.size(), end.size(), end) == 0;
	};

	// The daemon nacks the record and keeps its own: the port it refused is named with the
	// values no record can hold; the box that already held 1 is not.
	daemon.Script({{.Reply = record(held)}});
	daemon.Script({ack, {.Expect = sizeof(ZEM_Config_Record_t), .Reply = Fake_Daemon_Int(2)}});
	daemon.Script({ack});
	daemon.Script({ack});
	daemon.Script({{.Reply = record(held)}});
	std::string page = Post(form, admin);
	EXPECT_EQ(page.rfind("<table>\n", 0), 0u) << page;
	EXPECT_TRUE(tail(page, "</table>\n" + report("Channel1_Remote_Port Channel1_Remote_IP Channel1_Buffer_Size Channel5_Enabled",
									      "RemPort of channel 1; " + refused)))
		<< page;

	// Taken: the record read back holds the new port; only the values no record can hold are
	// named. A save whose every field took has no report.
	ZEM_Config_Record_t taken = held;
	taken.Config.Channels[0].Remote_Port = 5004;
	// A save the daemon takes, whose record read back is the one given.
	auto save_taken = [&](const std::string &body, const ZEM_Config_Record_t &after) {
		daemon.Script({{.Reply = record(held)}});
		daemon.Script({ack, {.Expect = sizeof(ZEM_Config_Record_t), .Reply = Fake_Daemon_Int(1)}});
		daemon.Script({ack});
		daemon.Script({ack});
		daemon.Script({ack});
		daemon.Script({{.Reply = record(after)}});
		return Post(body, admin);
	};
	for (const std::string &body : {form, std::string("Channel1_Remote_Port=5004&Submit_Config_Channels_Save=1")}) {
		page = save_taken(body, taken);
		EXPECT_EQ(page.rfind("<table>\n", 0), 0u) << page;
		if (body == form)
			EXPECT_TRUE(tail(page, "</table>\n" + report("Channel1_Remote_IP Channel1_Buffer_Size Channel5_Enabled", refused))) << page;
		else
			EXPECT_TRUE(tail(page, "</table>\n")) << page;
	}

	// Values out of range are refused before the daemon sees them.
	for (const auto &[body, shown] : std::vector<std::pair<std::string, std::string>>{
		     {"Channel2_Remote_Port=70000&Submit_Config_Channels_Save=1",
		      "RemPort of channel 2: Value out of range (0..65535)"},
		     {"SYSLOG_Remote_Port=-1&Submit_Config_Syslog_Save=1",
		      "SYSLOG Remote Port: Value out of range (0..65535)"},
		     {"NTP_Time_Zone=15&Submit_Config_NTP_Save=1", "NTP Time Zone: Value out of range (-12..14)"},
	     }) {
		page = save_taken(body, held);
		const std::string name = body.substr(0, body.find('='));
		EXPECT_NE(page.find(report(name, shown)), std::string::npos) << page;
	}

	// The daemon does not answer at all: nothing was saved.
	page = Post("Device_Description=x&Submit_Save_Device=1", admin);
	EXPECT_TRUE(tail(page, report("Device_Description", "Hostname"))) << page;

	// A time that is no time, and one the daemon refuses.
	page = Post("Config_Device_Time=14.12.2026&Submit_Config_Table_Time_Save=1", admin);
	EXPECT_TRUE(tail(page, report("Config_Device_Time", "Time"))) << page;
	daemon.Script({ack, {.Expect = 20, .Reply = Fake_Daemon_Int(2)}});
	page = Post("Config_Device_Time=2026-12-14+10%3A20%3A30&Submit_Config_Table_Time_Save=1", admin);
	EXPECT_TRUE(tail(page, report("Config_Device_Time", "Time"))) << page;
	daemon.Script({ack, {.Expect = 20, .Reply = Fake_Daemon_Int(1)}});
	page = Post("Config_Device_Time=2026-12-14+10%3A20%3A30&Submit_Config_Table_Time_Save=1", admin);
	EXPECT_EQ(page.find("Save_Failed"), std::string::npos) << page;
}

// An apply the daemon refuses (a VLAN without its interface) is said with the daemon's reason,
// at a save and at Apply Changes.
TEST_F(Request_Handler, A_Refused_Apply_Is_Said_With_Its_Reason)
{
	Fake_Daemon_t daemon(Context->Paths.Daemon_Socket);
	const std::string admin = Login("admin", "a1");
	const Fake_Daemon_Exchange_t ack{.Reply = Fake_Daemon_Int(1)};
	const char reason[] = "VLAN interface eth0.100 could not be made";
	Fake_Daemon_Bytes_t refusal = Fake_Daemon_Int(2);
	// room first: GCC 12 takes the growing insert for an overrun of the 4 bytes
	refusal.reserve(refusal.size() + sizeof(reason));
	refusal.insert(refusal.end(), reason, reason + sizeof(reason));
	const ZEM_Config_Record_t held = *Context->Config;
	const auto *bytes = reinterpret_cast<const uint8_t *>(&held);
	const Fake_Daemon_Bytes_t record(bytes, bytes + sizeof(held));

	daemon.Script({{.Reply = record}});
	daemon.Script({ack, {.Expect = sizeof(ZEM_Config_Record_t), .Reply = Fake_Daemon_Int(1)}});
	daemon.Script({{.Reply = refusal}});
	daemon.Script({ack});
	daemon.Script({ack});
	daemon.Script({{.Reply = record}});
	const std::string page = Post("Channel1_Remote_Port=5004&Submit_Config_Channels_Save=1", admin);
	EXPECT_NE(page.find(">Save - Failed (VLAN interface eth0.100 could not be made) (not taken: RemPort of channel 1)</p>\n"),
		  std::string::npos)
		<< page;

	daemon.Script({{.Reply = record}});
	daemon.Script({ack, {.Expect = sizeof(ZEM_Config_Record_t), .Reply = Fake_Daemon_Int(1)}});
	daemon.Script({{.Reply = refusal}});
	daemon.Script({ack});
	daemon.Script({ack});
	EXPECT_EQ(Post("Submit_Changes_Apply_Force=1", admin),
		  Message("Changes Apply Force - Failed (VLAN interface eth0.100 could not be made)"));
}

// The daemon could not read its configuration file: the status pages say that the settings are
// the factory's, naming the line, while the daemon's note is there.
TEST_F(Request_Handler, Status_Pages_Say_When_The_Settings_Are_The_Factorys)
{
	const std::string admin = Login("admin", "a1");
	const std::string note = "Factory settings in force: \"/mnt/zem.cfg\" could not be read (line 57), kept as "
				 "\"/mnt/zem.cfg.bad\"";
	Dir.Write("zem.cfg.bad.txt", note + "\n");
	const std::string page = Post("Submit_Get_Table_Device=1", admin);
	EXPECT_NE(page.find("<p id='Config_Factory'>" + HTML_Escape(note) + "</p>\n"), std::string::npos) << page;
	std::filesystem::remove(Dir.Path("zem.cfg.bad.txt"));
	EXPECT_EQ(Post("Submit_Get_Table_Device=1", admin).find("Config_Factory"), std::string::npos);
}

// With auto-apply off a save edits only the working copies: its reply says that it was not
// applied, and every table page, for every administrator, carries the mark until an apply that
// the daemon took hands the copies over.
TEST_F(Request_Handler, A_Save_With_Auto_Apply_Off_Says_Not_Applied_And_Stays_Marked_Until_Applied)
{
	Fake_Daemon_t daemon(Context->Paths.Daemon_Socket);
	const std::string admin = Login("admin", "a1");
	const std::string boss = Login("boss", "c1", "10.0.0.2");
	const Fake_Daemon_Exchange_t ack{.Reply = Fake_Daemon_Int(1)};
	const std::string mark = "<p id='Changes_Not_Applied'>Changes saved, not applied</p>\n";
	const std::string not_applied = "<p id='Save_Not_Applied'>Saved, not applied</p>\n";
	auto tail = [](const std::string &page, const std::string &end) {
		return page.size() >= end.size() && page.compare(page.size() - end.size(), end.size(), end) == 0;
	};

	EXPECT_EQ(Post("Submit_Changes_Apply_Auto_Set=0", admin), Message("Changes Apply Auto Set - Ok"));
	const ZEM_Config_Record_t held{};
	daemon.Script(Record_Reply(held));
	std::size_t first = daemon.Requests().size();
	std::string page = Post("Channel1_Remote_Port=5004&Submit_Config_Channels_Save=1", admin);
	EXPECT_TRUE(tail(page, "</table>\n" + mark + not_applied)) << page;
	EXPECT_EQ(Codes(daemon).size(), first + 1) << "only the record is read";
	EXPECT_EQ(Context->Config->Config.Channels[0].Remote_Port, 5004);
	daemon.Script({ack});
	page = Post("Ethernet_Port1_VID=100&Submit_Config_Table_Switch_L2_Save=1", admin);
	EXPECT_TRUE(tail(page, mark + not_applied)) << page;
	EXPECT_EQ(Codes(daemon).size(), first + 2) << "only the switch record is read";
	// The other administrator shares the edits: his pages show the mark, status pages too.
	for (const char *table : {"Submit_Config_VLAN_Get=1", "Submit_Get_Table_Device=1"}) {
		page = Post(table, boss, "10.0.0.2");
		EXPECT_TRUE(tail(page, mark)) << table << page;
	}

	// An apply the daemon does not take keeps the mark; one it takes ends it.
	EXPECT_EQ(Post("Submit_Changes_Apply_Force=1", admin), Message("Changes Apply Force - Failed"));
	EXPECT_TRUE(tail(Post("Submit_Config_Channels_Get=1", admin), mark));
	Apply_Taken(daemon, held);
	EXPECT_EQ(Post("Submit_Changes_Apply_Force=1", admin), Message("Changes Apply Force - Ok"));
	page = Post("Submit_Config_Channels_Get=1", boss, "10.0.0.2");
	EXPECT_TRUE(tail(page, "</table>\n")) << page;

	// The device time goes to the daemon at once: saved is all there is to say.
	daemon.Script({ack, {.Expect = 20, .Reply = Fake_Daemon_Int(1)}});
	page = Post("Config_Device_Time=2026-12-14+10%3A20%3A30&Submit_Config_Table_Time_Save=1", admin);
	EXPECT_TRUE(tail(page, "</table>\n")) << page;
}

// The web server restarts under a live session (its copies are the factory's again), and the
// daemon's record changes at another door between a save and the apply: the apply sends the
// daemon's record of that moment with the one field the form changed, nothing of the defaults.
TEST_F(Request_Handler, An_Apply_Sends_The_Daemons_Record_Of_The_Moment_With_Only_The_Saved_Fields)
{
	Fake_Daemon_t daemon(Context->Paths.Daemon_Socket);
	const std::string admin = Login("admin", "a1");
	Context = ZEM_Web_Page_Context_Make(4, Context->Paths);
	Context->Sessions.Clock = [this] { return Now; };

	ZEM_Config_Record_t held{};
	held.Config.Common.Device_IP = ZEM_IPv4_Make(10, 77, 0, 1);
	held.Config.Common.DSCP = 46;
	Fixed_Text_Set(held.Config.Common.Device_Description, "lab gateway");
	for (ZEM_Config_Channel_Struct_t &channel : held.Config.Channels) {
		channel.Enable = 1;
		channel.E1_Buf_Size = 4000;
		channel.Remote_IP = ZEM_IPv4_Make(10, 77, 0, 2);
	}
	EXPECT_EQ(Post("Submit_Changes_Apply_Auto_Set=0", admin), Message("Changes Apply Auto Set - Ok"));
	daemon.Script(Record_Reply(held));
	Post("Channel1_Remote_Port=5004&Submit_Config_Channels_Save=1", admin);
	// Another door changes channel 4 meanwhile.
	held.Config.Channels[3].E1_Buf_Size = 12000;
	Fixed_Text_Set(held.Config.Channels[3].Channel_Description, "ring4");
	Apply_Taken(daemon, held);
	EXPECT_EQ(Post("Submit_Changes_Apply_Force=1", admin), Message("Changes Apply Force - Ok"));

	ZEM_Config_Record_t expected = held;
	expected.Config.Channels[0].Remote_Port = 5004;
	std::vector<Fake_Daemon_Bytes_t> sent;
	for (const auto &connection : daemon.Requests())
		if (connection.size() == 2 && connection[0] == Fake_Daemon_Int(15))
			sent.push_back(connection[1]);
	ASSERT_EQ(sent.size(), 1u);
	ASSERT_EQ(sent[0].size(), sizeof(expected));
	ZEM_Config_Record_t got;
	std::memcpy(&got, sent[0].data(), sizeof(got));
	EXPECT_EQ(got.Config.Common.Device_IP, expected.Config.Common.Device_IP);
	EXPECT_EQ(got.Config.Common.DSCP, 46);
	EXPECT_EQ(got.Config.Channels[3].E1_Buf_Size, 12000);
	EXPECT_EQ(std::memcmp(&got, &expected, sizeof(got)), 0) << "the daemon's record and the one field";
}

// One request to the server on loopback, sent whole; the reply.
std::string Http_Ask(int port, const std::string &request)
{
	const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_port = htons(static_cast<uint16_t>(port));
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	std::string reply;
	if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0 &&
	    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
		::shutdown(fd, SHUT_WR);
		char buffer[65536];
		ssize_t n;
		while ((n = ::recv(fd, buffer, sizeof(buffer), 0)) > 0)
			reply.append(buffer, static_cast<std::size_t>(n));
	}
	::close(fd);
	return reply;
}

// A daemon that takes requests and never answers: a page gives up after one exchange's time-out
// and says the daemon is busy; the login itself needs no daemon.
TEST_F(Request_Handler, A_Daemon_That_Does_Not_Answer_Is_Said_Busy_After_One_Time_Out)
{
	const std::string admin = Login("admin", "a1");
	Web_Test_Retry_Now_t limit(std::chrono::milliseconds(50));
	Web_Test_Silent_Daemon_t daemon(Context->Paths.Daemon_Socket);
	std::ostringstream busy;
	Web_Page_Daemon_Busy(busy);
	const std::string device = Post("Submit_Get_Table_Device=1", admin);
	EXPECT_TRUE(device.ends_with(busy.str())) << device;
	EXPECT_LE(daemon.Connections(), 1u) << "one time-out, not one per record";
	EXPECT_EQ(Post("Submit_Reboot=1", admin), Message("Reboot - Failed") + busy.str());
	EXPECT_EQ(Without_Device(Post(Login_Body("bob", "b1", Challenge()), "")), Template + busy.str());
	// A daemon that is gone is no busy one.
	daemon.Release();
	EXPECT_EQ(Post("Submit_Reboot=1", admin), Message("Reboot - Failed"));
}

// Requests queued behind one that found the daemon busy ask it only briefly, however long the
// client's own limit, until it answers again.
TEST_F(Request_Handler, After_A_Time_Out_The_Daemon_Is_Asked_Briefly_Until_It_Answers)
{
	const std::string admin = Login("admin", "a1");
	Web_Test_Retry_Now_t limit(std::chrono::hours(1));
	std::ostringstream busy;
	Web_Page_Daemon_Busy(busy);
	{
		Web_Test_Silent_Daemon_t daemon(Context->Paths.Daemon_Socket);
		Context->Daemon_Unanswered = true;
		EXPECT_TRUE(Post("Submit_Get_Table_Device=1", admin).ends_with(busy.str()));
		EXPECT_TRUE(Context->Daemon_Unanswered);
	}
	Fake_Daemon_t daemon(Context->Paths.Daemon_Socket);
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}});
	EXPECT_EQ(Post("Submit_Reboot=1", admin), Message("Reboot - Ok"));
	EXPECT_FALSE(Context->Daemon_Unanswered);
}

TEST_F(Request_Handler, Over_Http_The_Token_Comes_From_The_Cookie_Header_And_The_Origin_Is_Checked)
{
	ZEM_Web_Server_t server(0, Dir.Path("www"),
				[this](const ZEM_Web_Request_t &request, const std::string &client) {
					return Web_Request_Serve(*Context, request, client);
				},
				Web_Page_Error_Text);
	ASSERT_TRUE(server.Web_Server_Start(true));
	ASSERT_TRUE(server.Web_Server_Run());
	const int port = server.Bound_Port();
	const std::string host = "127.0.0.1:" + std::to_string(port);
	auto post = [&](const std::string &headers, const std::string &body) {
		return Http_Ask(port, "POST /cgi-bin/zem.cgi HTTP/1.1\r\nHost: " + host + "\r\n" + headers +
					      "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
	};
	const std::string origin = "Origin: http://" + host + "\r\n";
	const std::string reply = post(origin, "Submit_Login_Challenge=1");
	ASSERT_EQ(reply.size(), 63u) << reply;
	const std::string nonce = reply.substr(29, 32);
	EXPECT_EQ(Without_Device(post(origin, Login_Body("bob", "b1", nonce))), Template);
	const std::string cookie = "Cookie: theme=1; Session_Token=" + nonce + "\r\n";
	const std::string users = post(origin + cookie, "Submit_Get_Table_Users=1");
	EXPECT_NE(users.find(">bob<"), std::string::npos) << users;
	EXPECT_EQ(post(origin, "Submit_Get_Table_Users=1"), Denied) << "no cookie";
	const std::string rebound = "Submit_Get_Table_Users=1";
	EXPECT_EQ(Http_Ask(port, "POST / HTTP/1.1\r\nHost: evil.example\r\nOrigin: http://evil.example\r\n" + cookie +
					 "Content-Length: " + std::to_string(rebound.size()) + "\r\n\r\n" + rebound),
		  Denied)
		<< "a name pointed at the device (DNS rebinding)";
	EXPECT_EQ(post("Referer: http://evil.example/\r\n" + cookie, "Submit_Get_Table_Users=1"), Denied);
	EXPECT_EQ(post(origin + cookie, "Submit_Logout=1"), Go_Index("Logout"));
	EXPECT_EQ(post(origin + cookie, "Submit_Get_Table_Users=1"), Denied) << "logged out";
	server.Web_Server_Stop();
	server.Web_Server_Join();
}

TEST(Submit_Actions, Names_And_The_Scan_Of_The_Body)
{
	EXPECT_EQ(ZEM_Submit_From_Name("NO"), 0);
	EXPECT_EQ(ZEM_Submit_From_Name("Channel1_Errors_Clear"), 39);
	EXPECT_EQ(ZEM_Submit_From_Name("Channel32_Errors_Clear"), 70);
	EXPECT_EQ(ZEM_Submit_From_Name("Channel32_Statistics_Clear"), 103);
	EXPECT_EQ(ZEM_Submit_From_Name("Channel_Statistics_Clear_All"), 104);
	EXPECT_EQ(ZEM_Submit_From_Name("Get_Table_Version"), 115);
	EXPECT_EQ(ZEM_Submit_From_Name("LAST"), 116);
	EXPECT_EQ(ZEM_Submit_From_Name("UNDEFINED"), 117);
	EXPECT_EQ(ZEM_Submit_From_Name(""), 117);
	EXPECT_EQ(ZEM_Submit_From_Name("reboot"), 117);
	EXPECT_STREQ(ZEM_Submit_Short_Name(113), "Changes_Apply_Force");
	EXPECT_STREQ(ZEM_Submit_Short_Name(118), "UNDEFINED");
	EXPECT_STREQ(ZEM_Submit_Short_Name(-1), "UNDEFINED");
	for (int value = 0; value <= 117; value++)
		EXPECT_EQ(ZEM_Submit_From_Name(ZEM_Submit_Short_Name(value)), value) << value;

	struct Case_t {
		std::string Body;
		int Action;
		std::string Name;
	};
	for (const Case_t &c : std::vector<Case_t>{
		     {"a=1&Submit_Save=1", 3, "Save"},
		     {"Submit_NO=1&Submit_Reboot=1", 9, "Reboot"},
		     {"Submit_Reboot&Submit_Save=", 3, "Save"},
		     {"Submit_=1", 117, ""},
		     {"Submit_Nope=1&Submit_Save=1", 117, "Nope"},
		     {"x=1", 0, ""},
		     {std::string("Submit_\0Save=1", 14), 0, ""},
	     }) {
		std::string name;
		EXPECT_EQ(Submit_Action_Find(c.Body, name), c.Action) << c.Body;
		EXPECT_EQ(name, c.Name) << c.Body;
	}
}

} // namespace
