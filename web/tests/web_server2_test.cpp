// The web program's server on loopback: its files come from the context's web root, its POSTs
// go through the request handler with the context.

#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "web/page_context.h"
#include "web/request_handler.h"
#include "web/tests/loopback_client.h"
#include "web/tests/web_test_paths.h"
#include "web/web_session.h"
#include "web/web_server2.h"

namespace {

class Web_Server2 : public ::testing::Test {
protected:
	void SetUp() override
	{
		// No daemon answers: the pages show the context's own records.
		const ZEM_Web_Paths_t paths = Web_Test_Paths(Sockets, Dir);
		Test_File_Write(paths.Web_Root + "/index.html", "<html>login page</html>");
		Context = ZEM_Web_Page_Context_Make(4, paths);
		Server = std::make_unique<ZEM_Web_Server2_t>(0, Context.get());
		ASSERT_TRUE(Server->Web_Server_Start(true));
		Server->Web_Server_Files_Preload();
		ASSERT_TRUE(Server->Web_Server_Run());
	}

	std::string Ask(const std::string &request) { return Loopback_Ask(Server->Bound_Port(), request); }

	std::string Post(const std::string &body)
	{
		const std::string host = "127.0.0.1:" + std::to_string(Server->Bound_Port());
		return Ask("POST / HTTP/1.1\r\nHost: " + host + "\r\nOrigin: http://" + host +
			   "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
	}

	Fake_Daemon_Dir_t Sockets;
	Temp_Dir_t Dir;
	std::unique_ptr<ZEM_Web_Page_Context_t> Context;
	std::unique_ptr<ZEM_Web_Server2_t> Server;
};

TEST_F(Web_Server2, Serves_The_Context_Root_And_Posts_Through_The_Handler)
{
	EXPECT_EQ(Server->Page_Context, Context.get());
	EXPECT_EQ(Ask("GET / HTTP/1.1\r\n\r\n"), "<html>login page</html>");
	EXPECT_EQ(Ask("GET /missing.html HTTP/1.1\r\n\r\n"), Web_Page_Error_Text());
	EXPECT_EQ(Ask("DELETE / HTTP/1.1\r\n\r\n"), Web_Page_Error_Text());
	EXPECT_TRUE(std::regex_match(Post("Submit_Login_Challenge=1"),
				     std::regex("\\{ \"Submit_Login_Challenge\": \"[0-9a-f]{32}\"\\}")));
	EXPECT_NE(Post("Submit_Get_Table_Device=1").find("Access Denied"), std::string::npos);
	// The reply leaves the context's output empty for the next request.
	EXPECT_TRUE(Context->Output.str().empty());
}

// A request that waits for the daemon holds up no file and no login challenge of another
// client: they are answered while it still waits (the daemon takes it and never answers).
TEST_F(Web_Server2, Files_And_Challenges_Are_Answered_While_A_Request_Waits_For_The_Daemon)
{
	Web_Test_Retry_Now_t limit(std::chrono::hours(1));
	Web_Test_Silent_Daemon_t daemon(Context->Paths.Daemon_Socket);
	const std::string token(32, 'a');
	Test_File_Write(Context->Paths.Session_File, "admin,127.0.0.1,admin," + Web_Session_Token_Digest(token) + "\n");
	const int port = Server->Bound_Port();
	const std::string host = "127.0.0.1:" + std::to_string(port);
	const auto post = [&](const std::string &cookie, const std::string &body) {
		return "POST / HTTP/1.1\r\nHost: " + host + "\r\nOrigin: http://" + host + "\r\n" + cookie +
		       "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
	};
	const auto send = [port](const char *from, const std::string &request) {
		const int fd = Loopback_Connect_From(port, from);
		EXPECT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
		return fd;
	};
	const int waiting = send("127.0.0.1", post("Cookie: Session_Token=" + token + "\r\n", "Submit_Get_Table_Device=1"));

	EXPECT_EQ(Loopback_Read_All(send("127.0.0.3", "GET / HTTP/1.1\r\n\r\n")), "<html>login page</html>");
	EXPECT_TRUE(std::regex_match(Loopback_Read_All(send("127.0.0.3", post("", "Submit_Login_Challenge=1"))),
				     std::regex("\\{ \"Submit_Login_Challenge\": \"[0-9a-f]{32}\"\\}")));
	pollfd p{waiting, POLLIN, 0};
	EXPECT_EQ(::poll(&p, 1, 0), 0) << "the page still waits for the daemon";

	daemon.Release();
	const std::string page = Loopback_Read_All(waiting);
	EXPECT_FALSE(page.empty());
	EXPECT_EQ(page.find("Access Denied"), std::string::npos) << page;
}

} // namespace
