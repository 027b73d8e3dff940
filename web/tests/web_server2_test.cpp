// The web program's server on loopback: its files come from the context's web root, its POSTs
// go through the request handler with the context, and a browser's login holds across requests.

#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "common/md5.h"
#include "web/page_context.h"
#include "web/request_handler.h"
#include "web/tests/loopback_client.h"
#include "web/web_server2.h"

namespace fs = std::filesystem;

namespace {

class Web_Server2 : public ::testing::Test {
protected:
	void SetUp() override
	{
		Base = fs::temp_directory_path() / ("zem_web_server2_" + std::to_string(::getpid()));
		fs::remove_all(Base);
		const fs::path root = Base / "pages";
		Test_File_Write(root / "index.html", "<html>login page</html>");
		Test_File_Write(root / "cgi-bin/Templates/index_template.html", "<html><tbody>HOST_TR</tbody></html>\n");
		Test_File_Write(root / "cgi-bin/data/access.txt", "tester," + MD5_Hex("secret") + ",admin\n");
		ZEM_Web_Paths_t paths;
		paths.Web_Root = root.string();
		paths.Template = (root / "cgi-bin/Templates/index_template.html").string();
		paths.Users_File = (root / "cgi-bin/data/access.txt").string();
		paths.Session_File = (Base / "session.txt").string();
		// No daemon answers: the pages show the context's own records.
		paths.Daemon_Socket = (Base / "no_daemon").string();
		paths.Agent_Socket = (Base / "no_agent").string();
		paths.Switch_Text = (Base / "sw.cfg").string();
		paths.Syslog_Work = (Base / "syslog_tmp").string();
		paths.Message_Files = {};
		Context = ZEM_Web_Page_Context_Make(4, paths);
		Server = std::make_unique<ZEM_Web_Server2_t>(0, Context.get());
		ASSERT_TRUE(Server->Web_Server_Start(true));
		Server->Web_Server_Files_Preload();
		ASSERT_TRUE(Server->Web_Server_Run());
	}

	void TearDown() override
	{
		Server.reset();
		fs::remove_all(Base);
	}

	std::string Ask(const std::string &request) { return Loopback_Ask(Server->Bound_Port(), request); }

	std::string Post(const std::string &body, const std::string &token = "", const std::string &origin = "")
	{
		const std::string host = "127.0.0.1:" + std::to_string(Server->Bound_Port());
		std::string request = "POST / HTTP/1.1\r\nHost: " + host + "\r\nOrigin: http://" +
				      (origin.empty() ? host : origin) + "\r\n";
		if (!token.empty())
			request += "Cookie: theme=dark; Session_Token=" + token + "\r\n";
		return Ask(request + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
	}

	// The login page's steps: a nonce, then the answer to it; the nonce is the token.
	std::string Login(const std::string &password)
	{
		std::smatch m;
		const std::string reply = Post("Submit_Login_Challenge=1");
		if (!std::regex_search(reply, m, std::regex("\"Submit_Login_Challenge\": \"([0-9a-f]{32})\"")))
			return "";
		const std::string nonce = m[1];
		const std::string page = Post("Login=tester&Password_Code=" + nonce + "&Password_MD5_Code=" +
					      MD5_Hex(MD5_Hex(password) + nonce) + "&Submit_Login=1");
		return page.find("<td>Hostname:</td>") != std::string::npos ? nonce : "";
	}

	fs::path Base;
	std::unique_ptr<ZEM_Web_Page_Context_t> Context;
	std::unique_ptr<ZEM_Web_Server2_t> Server;
};

TEST_F(Web_Server2, Serves_The_Context_Root_And_The_Handlers_Error_Page)
{
	EXPECT_EQ(Server->Page_Context, Context.get());
	EXPECT_EQ(Ask("GET / HTTP/1.1\r\n\r\n"), "<html>login page</html>");
	EXPECT_EQ(Ask("GET /missing.html HTTP/1.1\r\n\r\n"), Web_Page_Error_Text());
	EXPECT_EQ(Ask("DELETE / HTTP/1.1\r\n\r\n"), Web_Page_Error_Text());
}

TEST_F(Web_Server2, A_Login_Holds_For_Its_Token_Only)
{
	EXPECT_TRUE(Login("wrong").empty());
	const std::string token = Login("secret");
	ASSERT_FALSE(token.empty());
	const std::pair<std::string, bool> cases[] = {
		{token, true},
		{"", false},
		{std::string(32, 'a'), false},
	};
	for (const auto &[cookie, served] : cases) {
		const std::string reply = Post("Submit_Get_Table_Device=1", cookie);
		EXPECT_EQ(reply.starts_with("<table>"), served) << cookie << ": " << reply;
		EXPECT_EQ(reply.find("Access Denied") != std::string::npos, !served) << cookie;
	}
	// The same token from a page of another origin is refused before any action.
	EXPECT_NE(Post("Submit_Get_Table_Device=1", token, "evil.example:80").find("Access Denied"), std::string::npos);
	// The reply leaves the context's output empty for the next request.
	EXPECT_TRUE(Context->Output.str().empty());
}

} // namespace
