// The web program's server on loopback: its files come from the context's web root, its POSTs
// go through the request handler with the context.

#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "web/page_context.h"
#include "web/request_handler.h"
#include "web/tests/loopback_client.h"
#include "web/tests/web_test_paths.h"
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

} // namespace
