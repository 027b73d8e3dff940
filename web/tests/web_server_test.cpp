// The HTTP server on loopback with a temporary web root: files, posts and hostile clients.

#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "web/page_context.h"
#include "web/tests/loopback_client.h"
#include "web/web_server.h"

namespace fs = std::filesystem;

namespace {

void Write(const fs::path &path, const std::string &text) { Test_File_Write(path, text); }

class Web_Server : public ::testing::Test {
protected:
	void SetUp() override
	{
		Base = fs::temp_directory_path() / ("zem_web_server_" + std::to_string(::getpid()));
		fs::remove_all(Base);
		Root = Base / "pages";
		Write(Root / "index.html", "<html>login</html>");
		Write(Root / "cgi-bin/Templates/index_template.html", "<tbody>HOST_TR</tbody>");
		Write(Root / "cgi-bin/data/access.txt", "admin:secret:0\n");
		Write(Root / "cgi-bin/data/access.html", "admin:secret:0\n");
		Write(Root / "empty.html", "");
		Write(Base / "outside.html", "outside");
		fs::create_directories(Root / "dir.html");
		fs::create_symlink(Base / "outside.html", Root / "link.html");
		Server = std::make_unique<ZEM_Web_Server_t>(
			0, Root.string(),
			[this](const ZEM_Web_Request_t &request, const std::string &client) {
				std::lock_guard lock(Mutex);
				Bodies.emplace_back(request.Body);
				Clients.push_back(client);
				return request.Body == "empty" ? std::string() : "reply:" + std::string(request.Body);
			},
			[] { return std::string("Error"); });
		ASSERT_TRUE(Server->Web_Server_Start(true));
		Server->Web_Server_Files_Preload();
		ASSERT_TRUE(Server->Web_Server_Run());
	}

	void TearDown() override
	{
		Server.reset();
		fs::remove_all(Base);
	}

	int Connect() { return Loopback_Connect(Server->Bound_Port()); }
	static std::string Read_All(int fd) { return Loopback_Read_All(fd); }
	std::string Ask(const std::string &request) { return Loopback_Ask(Server->Bound_Port(), request); }

	fs::path Base, Root;
	std::unique_ptr<ZEM_Web_Server_t> Server;
	std::mutex Mutex;
	std::vector<std::string> Bodies, Clients;
};

TEST_F(Web_Server, Get_Serves_Files_Under_The_Root_Only)
{
	const std::pair<std::string, std::string> cases[] = {
		{"GET / HTTP/1.1\r\nHost: x\r\n\r\n", "<html>login</html>"},
		{"GET /index.html?a=1 HTTP/1.1\r\n\r\n", "<html>login</html>"},
		{"GET /cgi-bin/Templates/index_template.html HTTP/1.1\r\n\r\n", "<tbody>HOST_TR</tbody>"},
		{"GET /cgi-bin/data/access.txt HTTP/1.1\r\n\r\n", "Error"},
		{"GET /cgi-bin/data/access.html HTTP/1.1\r\n\r\n", "Error"},
		{"GET /../outside.html HTTP/1.1\r\n\r\n", "Error"},
		{"GET /link.html HTTP/1.1\r\n\r\n", "Error"},
		{"GET /dir.html HTTP/1.1\r\n\r\n", "Error"},
		{"GET /cgi-bin/ HTTP/1.1\r\n\r\n", "Error"},
		{"GET /empty.html HTTP/1.1\r\n\r\n", "Error"},
		{"GET /missing.html HTTP/1.1\r\n\r\n", "Error"},
		{"DELETE /index.html HTTP/1.1\r\n\r\n", "Error"},
	};
	for (const auto &[request, reply] : cases)
		EXPECT_EQ(Ask(request), reply) << request;

	// A miss is not cached: the file is served once it exists.
	Write(Root / "missing.html", "found");
	EXPECT_EQ(Ask("GET /missing.html HTTP/1.1\r\n\r\n"), "found");
}

TEST_F(Web_Server, Post_Reaches_The_Handler_With_Its_Body_And_Peer)
{
	EXPECT_EQ(Ask("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 13\r\n\r\nSubmit_Save=1"),
		  "reply:Submit_Save=1");
	EXPECT_EQ(Ask("POST / HTTP/1.1\r\n\r\nempty"), "Error");
	std::lock_guard lock(Mutex);
	ASSERT_EQ(Bodies.size(), 2u);
	EXPECT_EQ(Bodies[0], "Submit_Save=1");
	EXPECT_EQ(Clients[0], "127.0.0.1");
}

TEST_F(Web_Server, Hostile_Clients)
{
	// A connection that sends nothing holds nobody up.
	const int silent = Connect();
	EXPECT_EQ(Ask("GET / HTTP/1.1\r\n\r\n"), "<html>login</html>");
	::close(silent);

	// A request that fills the receive buffer gets the error page, and no handler runs.
	std::string huge = "POST / HTTP/1.1\r\n\r\n";
	huge.resize(2 * ZEM_Web_Rx_Buf_Size, 'a');
	EXPECT_EQ(Ask(huge), "Error");
	// So does one whose length says it could never fit.
	EXPECT_EQ(Ask("POST / HTTP/1.1\r\nContent-Length: 2000000\r\n\r\nab"), "Error");

	// A trickling client is cut off at the receive deadline: what it sent by then falls short of
	// its Content-Length, so it gets the error page and no handler runs.
	int fd = Connect();
	const std::string head = "POST / HTTP/1.1\r\nContent-Length: 100\r\n\r\n";
	::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
	constexpr int Trickled = 30;
	for (int i = 0; i < Trickled; ++i) {
		::send(fd, "b", 1, MSG_NOSIGNAL);
		std::this_thread::sleep_for(std::chrono::milliseconds(90));
	}
	EXPECT_EQ(Read_All(fd), "Error");
	std::lock_guard lock(Mutex);
	EXPECT_TRUE(Bodies.empty());
}

// Clients that take their replies slowly, or trickle their requests, hold nobody else up; one
// address gets a few connections at most, the rest are closed unanswered.
TEST_F(Web_Server, Slow_Clients_Hold_Up_Nobody)
{
	std::string big(static_cast<size_t>(ZEM_Web_File_Size_Max), 'x');
	Write(Root / "big.html", big);
	const int port = Server->Bound_Port();
	const std::string get_big = "GET /big.html HTTP/1.1\r\n\r\n";
	std::vector<int> readers;
	for (size_t i = 0; i < ZEM_Web_Connections_Per_Address; i++) {
		readers.push_back(Loopback_Connect_From(port, "127.0.0.2", 4096));
		::send(readers.back(), get_big.data(), get_big.size(), MSG_NOSIGNAL);
	}
	const int trickling = Loopback_Connect_From(port, "127.0.0.3");
	const std::string head = "POST / HTTP/1.1\r\nContent-Length: 100\r\n\r\nb";
	::send(trickling, head.data(), head.size(), MSG_NOSIGNAL);

	// The readers' replies stay queued, waiting for them; one more from their address is closed.
	int one_more = Loopback_Connect_From(port, "127.0.0.2");
	const std::string get = "GET / HTTP/1.1\r\n\r\n";
	::send(one_more, get.data(), get.size(), MSG_NOSIGNAL);
	EXPECT_EQ(Read_All(one_more), "");
	int other = Loopback_Connect_From(port, "127.0.0.4");
	::send(other, get.data(), get.size(), MSG_NOSIGNAL);
	EXPECT_EQ(Read_All(other), "<html>login</html>");

	EXPECT_EQ(Read_All(readers[0]).size(), big.size()) << "a slow reader's reply is whole";
	for (size_t i = 1; i < readers.size(); i++)
		::close(readers[i]);
	EXPECT_EQ(Read_All(trickling), "Error") << "still cut at its own deadline";
}

// Connections whose replies are all sent, left open by their clients, take no place of their
// address: a browser asking again at once is served.
TEST_F(Web_Server, Answered_Connections_Take_No_Place)
{
	const std::string get = "GET / HTTP/1.1\r\n\r\n";
	std::vector<int> answered;
	for (size_t i = 0; i <= ZEM_Web_Connections_Per_Address; i++) {
		const int fd = Loopback_Connect_From(Server->Bound_Port(), "127.0.0.2");
		::send(fd, get.data(), get.size(), MSG_NOSIGNAL);
		std::string reply;
		char buf[4096];
		ssize_t n;
		while ((n = ::recv(fd, buf, sizeof(buf), 0)) > 0)
			reply.append(buf, static_cast<size_t>(n));
		EXPECT_EQ(reply, "<html>login</html>") << i;
		answered.push_back(fd);
	}
	for (int fd : answered)
		::close(fd);
}

// A form whose last part comes late (a lost segment resent) is read whole, and a body that
// never reaches its Content-Length is refused, not handled cut.
TEST_F(Web_Server, Post_Body_Is_Read_To_Its_Content_Length)
{
	const std::string head = "POST / HTTP/1.1\r\nContent-Length: 54\r\n\r\n";
	const std::string body = "Submit_Config_Channels_Save=1&Channel1_Local_Port=5004";
	ASSERT_EQ(body.size(), 54u);

	int fd = Connect();
	const std::string first = head + body.substr(0, 52);
	::send(fd, first.data(), first.size(), MSG_NOSIGNAL);
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	::send(fd, body.data() + 52, 2, MSG_NOSIGNAL);
	EXPECT_EQ(Read_All(fd), "reply:" + body);

	// The client gives up (closes its side) two bytes short.
	fd = Connect();
	::send(fd, first.data(), first.size(), MSG_NOSIGNAL);
	::shutdown(fd, SHUT_WR);
	EXPECT_EQ(Read_All(fd), "Error");

	std::lock_guard lock(Mutex);
	ASSERT_EQ(Bodies.size(), 1u);
	EXPECT_EQ(Bodies[0], body);
}

// A request ends when it is whole: what the client sends after it, without a pause, is no
// part of it.
TEST_F(Web_Server, A_Whole_Request_Ends_Without_Waiting_For_Silence)
{
	int fd = Connect();
	const std::string request = "POST / HTTP/1.1\r\nContent-Length: 13\r\n\r\nSubmit_Save=1";
	::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
	std::string reply;
	char buf[256];
	for (int i = 0; i < 100 && reply.empty(); ++i) {
		::send(fd, "&x=1", 4, MSG_NOSIGNAL);
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
		ssize_t n = ::recv(fd, buf, sizeof(buf), MSG_DONTWAIT);
		if (n > 0)
			reply.assign(buf, static_cast<size_t>(n));
	}
	reply += Read_All(fd);
	EXPECT_EQ(reply, "reply:Submit_Save=1");
}

// A browser connects ahead of its request: the request that comes a while later on that
// connection is served, not cut off by the 100 ms that a request has to arrive in.
TEST_F(Web_Server, A_Request_That_Comes_Late_On_Its_Connection_Is_Served)
{
	const int fd = Connect();
	std::this_thread::sleep_for(std::chrono::milliseconds(500));
	::send(fd, "GET / HTTP/1.1\r\n\r\n", 18, MSG_NOSIGNAL);
	EXPECT_EQ(Read_All(fd), "<html>login</html>");
}

TEST_F(Web_Server, Serves_After_A_Peer_Vanished)
{
	int fd = Connect();
	::send(fd, "GET / HTTP/1.1\r\n\r\n", 18, MSG_NOSIGNAL);
	linger hard{1, 0};
	::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
	::close(fd);
	EXPECT_EQ(Ask("GET / HTTP/1.1\r\n\r\n"), "<html>login</html>");
}

// Unfinished requests hold at most so many bytes in all: the client holding the most is refused
// with the error page, the others are still read and served. No deadline comes into it.
TEST_F(Web_Server, Unfinished_Requests_Hold_Few_Bytes_In_All)
{
	ZEM_Web_Server_t server(0, Root.string(),
				[](const ZEM_Web_Request_t &request, const std::string &) {
					return "reply:" + std::to_string(request.Body.size());
				},
				[] { return std::string("Error"); });
	server.Held_Max = 140000;
	server.Receive_Deadline = std::chrono::hours(1);
	ASSERT_TRUE(server.Web_Server_Start(true));
	server.Web_Server_Files_Preload();
	ASSERT_TRUE(server.Web_Server_Run());
	const int port = server.Bound_Port();
	const auto unfinished = [port](const char *from, size_t body, size_t length) {
		const int fd = Loopback_Connect_From(port, from);
		const std::string request = "POST / HTTP/1.1\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n" +
					    std::string(body, 'b');
		EXPECT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
		return fd;
	};
	const int large = unfinished("127.0.0.2", 120000, 200000);
	const int small_a = unfinished("127.0.0.3", 15000, 25000);
	const int small_b = unfinished("127.0.0.4", 15000, 25000);
	EXPECT_EQ(Read_All(large), "Error");
	EXPECT_EQ(Loopback_Ask(port, "GET / HTTP/1.1\r\n\r\n"), "<html>login</html>");
	const std::string rest(10000, 'b');
	for (const int fd : {small_a, small_b}) {
		EXPECT_EQ(::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL), static_cast<ssize_t>(rest.size()));
		EXPECT_EQ(Read_All(fd), "reply:25000");
	}
	server.Web_Server_Stop();
	server.Web_Server_Join();
}

TEST(Web_Server_Start, A_Taken_Port_Fails)
{
	ZEM_Web_Server_t first(0, "/nonexistent", nullptr, nullptr);
	ASSERT_TRUE(first.Web_Server_Start(true));
	ZEM_Web_Server_t second(first.Bound_Port(), "/nonexistent", nullptr, nullptr);
	EXPECT_FALSE(second.Web_Server_Start(true));
	EXPECT_FALSE(second.Web_Server_Run());
}

TEST(Web_Server_Request_Store, Fills_The_Handler_Context)
{
	auto context = ZEM_Web_Page_Context_Make(4);
	const std::string text = "POST / HTTP/1.1\r\nContent-Length: 9\r\nCookie: Session_Token=ab\r\n\r\nLogin=1";
	std::strcpy(context->Cookie.get(), "an older and longer cookie");
	Web_Server_Request_Store(*context, Web_Request_Read(text), "127.0.0.1");
	EXPECT_STREQ(context->Request_Body.get(), "Login=1");
	EXPECT_EQ(context->Request_Body_Length, 7);
	EXPECT_STREQ(context->Content_Length.get(), "9");
	EXPECT_STREQ(context->Cookie.get(), "Session_Token=ab");
	EXPECT_STREQ(context->Client_Address.get(), "127.0.0.1");

	// Absent headers and body (null views) empty the older texts.
	Web_Server_Request_Store(*context, Web_Request_Read("POST / HTTP/1.1"), "");
	EXPECT_STREQ(context->Request_Body.get(), "");
	EXPECT_EQ(context->Request_Body_Length, 0);
	EXPECT_STREQ(context->Content_Length.get(), "");
	EXPECT_STREQ(context->Cookie.get(), "");
	EXPECT_STREQ(context->Client_Address.get(), "");
}

} // namespace
