// Reading requests: method and path from the request line, headers from the header block only.

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "web/http_request.h"

namespace {

TEST(Web_Request_Get_Path, Served_And_Refused_Paths)
{
	const std::pair<std::string, std::string> cases[] = {
		{"GET / HTTP/1.1\r\n\r\n", "/"},
		{"GET /index.html HTTP/1.1\r\n\r\n", "/index.html"},
		{"GET   /index.html?x=1&y=2 HTTP/1.1\r\n\r\n", "/index.html"},
		{"GET /cgi-bin/Templates/index_template.html HTTP/1.1\r\n", "/cgi-bin/Templates/index_template.html"},
		{"GET /a.b/c..d HTTP/1.1\r\n\r\n", "/a.b/c..d"},
		{"GET /index.html\r\nHost: x\r\n\r\n", "/index.html"},
		{"GET /index.html", "/index.html"},
		// Refused: outside the root, aliases of a served path, the users file and its kin.
		{"GET /../etc/passwd HTTP/1.1\r\n\r\n", ""},
		{"GET /a/../index.html HTTP/1.1\r\n\r\n", ""},
		{"GET /.. HTTP/1.1\r\n\r\n", ""},
		{"GET index.html HTTP/1.1\r\n\r\n", ""},
		{"GET ../index.html HTTP/1.1\r\n\r\n", ""},
		{"GET //index.html HTTP/1.1\r\n\r\n", ""},
		{"GET /./index.html HTTP/1.1\r\n\r\n", ""},
		{"GET /cgi-bin/ HTTP/1.1\r\n\r\n", ""},
		{"GET /cgi-bin/data/access.txt HTTP/1.1\r\n\r\n", ""},
		{"GET /cgi-bin/data/access.tmp HTTP/1.1\r\n\r\n", ""},
		{"GET /cgi-bin/data/ HTTP/1.1\r\n\r\n", ""},
		{"GET /notes.txt HTTP/1.1\r\n\r\n", ""},
		{"GET /zem.cgi HTTP/1.1\r\n\r\n", ""},
		{"GET ?/index.html HTTP/1.1\r\n\r\n", ""},
		{"GET  HTTP/1.1\r\n\r\n", ""},
		{"POST /index.html HTTP/1.1\r\n\r\n", ""},
		{"GETX /index.html HTTP/1.1\r\n\r\n", ""},
		// The method comes from the request line, not from text further on.
		{"PUT /x HTTP/1.1\r\nX: GET /index.html\r\n\r\n", ""},
		{std::string("GET /index.html\0/../../etc/passwd HTTP/1.1\r\n\r\n", 46), "/index.html"},
	};
	for (const auto &[request, path] : cases)
		EXPECT_EQ(Web_Request_Get_Path(request), path) << request;
}

TEST(Web_Request_Read, Method_From_The_Request_Line)
{
	const std::pair<std::string, ZEM_Web_Method> cases[] = {
		{"GET / HTTP/1.1\r\n\r\n", ZEM_Web_Method::GET},
		{"POST / HTTP/1.1\r\n\r\na=1", ZEM_Web_Method::POST},
		{"PUT / HTTP/1.1\r\nX: POST \r\n\r\n", ZEM_Web_Method::NONE},
		{"x=1&y=GET /index.html", ZEM_Web_Method::NONE},
		{"get / HTTP/1.1\r\n\r\n", ZEM_Web_Method::NONE},
		{"", ZEM_Web_Method::NONE},
	};
	for (const auto &[request, method] : cases)
		EXPECT_EQ(Web_Request_Read(request).Method, method) << request;
}

TEST(Web_Request_Read, Headers_And_Body_Of_A_Post)
{
	const std::string request =
		"POST / HTTP/1.1\r\n"
		"host: 10.0.0.1:80\r\n"
		"Origin:   http://10.0.0.1:80\r\n"
		"Referer: http://10.0.0.1/\r\n"
		"Content-Length: 23x\r\n"
		"Cookie: Session_Token=abc; other=1\r\n"
		"\r\n"
		"Submit_Save=1&Cookie: a=b\r\nOrigin: http://evil";
	ZEM_Web_Request_t r = Web_Request_Read(request);
	EXPECT_EQ(r.Method, ZEM_Web_Method::POST);
	EXPECT_EQ(r.Host, "10.0.0.1:80");
	EXPECT_EQ(r.Origin, "http://10.0.0.1:80");
	EXPECT_EQ(r.Referer, "http://10.0.0.1/");
	EXPECT_EQ(r.Content_Length, "23");
	EXPECT_EQ(r.Cookie, "Session_Token=abc; other=1");
	// The body is the Content-Length's 23 bytes.
	EXPECT_EQ(r.Body, "Submit_Save=1&Cookie: a");
	EXPECT_TRUE(r.Path.empty());
}

TEST(Web_Request_Read, Headers_Never_Come_From_The_Body_Or_The_Request_Line)
{
	// No header block: the body counts as nothing, and nothing in it is a header.
	ZEM_Web_Request_t r = Web_Request_Read("POST /Cookie: x HTTP/1.1\r\nHost: a\r\nOrigin: b");
	EXPECT_EQ(r.Host, "a");
	EXPECT_EQ(r.Origin, "b");
	EXPECT_EQ(r.Cookie, "");
	EXPECT_EQ(r.Body, "");

	r = Web_Request_Read("POST / HTTP/1.1\r\nX-Cookie: a\r\nCookies: b\r\n\r\nCookie: c");
	EXPECT_EQ(r.Cookie, "");
	EXPECT_EQ(r.Body, "Cookie: c");

	r = Web_Request_Read("POST / HTTP/1.1\r\n\r\nContent-Length: 5\r\nHost: h\r\n\r\n");
	EXPECT_EQ(r.Content_Length, "");
	EXPECT_EQ(r.Host, "");
}

TEST(Web_Request_Read, A_Request_That_Fills_The_Buffer_Is_Refused)
{
	std::string request = "POST / HTTP/1.1\r\n\r\n";
	request.resize(ZEM_Web_Rx_Buf_Size - 1, 'a');
	EXPECT_EQ(Web_Request_Read(request).Method, ZEM_Web_Method::POST);
	EXPECT_EQ(Web_Request_Read(request).Body.size(), ZEM_Web_Rx_Buf_Size - 1 - 19u);
	request += 'a';
	EXPECT_EQ(Web_Request_Read(request).Method, ZEM_Web_Method::NONE);
}

// Origin (else Referer) against the device's own hosts and the host and port the request went
// to; the Host header is the client's to choose, and a page of a name pointed at the device (DNS
// rebinding) names itself there.
TEST(Web_Request_Same_Origin, Origin_Else_Referer_Against_The_Devices_Own_Hosts_And_Port)
{
	const std::vector<std::string> own{"localhost", "gateway-a", "10.0.0.1", "127.0.0.1", "fe80::1"};
	struct Case {
		const char *Host, *Origin, *Referer;
		bool Same;
	};
	const Case cases[] = {
		{"10.0.0.1", "http://10.0.0.1", "", true},
		{"10.0.0.1:80", "http://10.0.0.1:80", "", true},
		{"127.0.0.1:8080", "http://127.0.0.1:8080", "", true},  // a forward to port 80
		{"Gateway-A:8080", "http://Gateway-A:8080", "", true},
		{"10.0.0.1", "", "http://10.0.0.1/index.html?x=1", true},
		{"10.0.0.1", "", "", true},
		{"", "http://10.0.0.1", "", true},
		{"[fe80::1]", "http://[fe80::1]:80", "", true},
		{"[fe80::1]:8080", "http://[fe80::1]:8080", "", true},
		{"10.0.0.1:80", "http://10.0.0.1", "", true},
		{"127.0.0.1:8080", "", "http://127.0.0.1:8080/index.html", true},
		{"10.0.0.1 ", "http://10.0.0.1", "", true},
		// another port or scheme of an own host is another site
		{"10.0.0.1", "http://127.0.0.1:8080", "", false},
		{"10.0.0.1", "http://10.0.0.1:8080", "", false},
		{"10.0.0.1", "http://localhost:1", "", false},
		{"10.0.0.1", "", "http://localhost:1/", false},
		{"10.0.0.1", "https://10.0.0.1", "", false},
		{"localhost:8080", "https://localhost:8080", "", false},
		{"127.0.0.1:8080", "http://localhost:8080", "", false},
		{"", "http://10.0.0.1:8080", "", false},
		{"10.0.0.1:x", "http://10.0.0.1", "", false},
		{"10.0.0.1:", "http://10.0.0.1:", "", false},
		{"10.0.0.1:0", "http://10.0.0.1:0", "", false},
		{"10.0.0.1:99999", "http://10.0.0.1:99999", "", false},
		{"fe80::1", "http://[fe80::1]", "", false},
		{"evil.example", "http://evil.example", "", false},
		{"evil.example:80", "http://evil.example:80", "http://10.0.0.1/", false},
		{"10.0.0.1", "http://10.0.0.2", "http://10.0.0.1/", false},
		{"10.0.0.1", "null", "http://10.0.0.1/", false},
		{"10.0.0.1", "", "http://evil.example/10.0.0.1", false},
		{"10.0.0.1", "", "http://10.0.0.1@evil.example/", false},
		{"10.0.0.1", "http://10.0.0.1.evil.example", "", false},
		{"10.0.0.1", "ftp://10.0.0.1", "", false},
		{"[fe80::1", "http://[fe80::1", "", false},
		{"[fe80::1]", "http://[fe80::1]x", "", false},
		{"10.0.0.1", "", "http://[10.0.0.1]", false},
		{"gateway-a", "http://[gateway-a]:80", "", false},
	};
	for (const Case &c : cases) {
		ZEM_Web_Request_t r;
		r.Host = c.Host;
		r.Origin = c.Origin;
		r.Referer = c.Referer;
		EXPECT_EQ(Web_Request_Same_Origin(r, own), c.Same) << c.Host << " " << c.Origin << " " << c.Referer;
	}
}

TEST(Web_Own_Hosts, Loopback_And_Host_Name_Are_Among_Them)
{
	const std::vector<std::string> own = Web_Own_Hosts();
	char name[256] = "";
	ASSERT_EQ(::gethostname(name, sizeof(name)), 0);
	std::string lower(name);
	for (char &c : lower)
		c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	for (const std::string &host : {std::string("localhost"), std::string("127.0.0.1"), lower})
		EXPECT_NE(std::find(own.begin(), own.end(), host), own.end()) << host;
}

// The end of a request is known from its headers: a request without a body is whole when its
// headers end, one with a Content-Length when that many body bytes are there; only a POST
// without a length (or headers not yet ended) has an open end.
TEST(Web_Request_End, Whole_Short_Or_Open)
{
	using E = ZEM_Web_Request_End;
	const std::pair<std::string, E> cases[] = {
		{"GET / HTTP/1.1\r\nHost: x\r\n", E::OPEN},
		{"GET / HTTP/1.1\r\nHost: x\r\n\r\n", E::WHOLE},
		{"GET / HTTP/1.1\r\nContent-Length: 3\r\n\r\nab", E::SHORT},
		{"POST / HTTP/1.1\r\nContent-Length: 13\r\n\r\nSubmit_Save=", E::SHORT},
		{"POST / HTTP/1.1\r\ncontent-length:13\r\n\r\nSubmit_Save=1", E::WHOLE},
		{"POST / HTTP/1.1\r\nContent-Length: 13\r\n\r\nSubmit_Save=1&x=1", E::WHOLE},
		{"POST / HTTP/1.1\r\nContent-Length: 0\r\n\r\n", E::WHOLE},
		{"POST / HTTP/1.1\r\nContent-Length: 13\r\n", E::OPEN},
		{"POST / HTTP/1.1\r\n\r\nSubmit_Save=1", E::OPEN},
		{"POST / HTTP/1.1\r\nContent-Length: x\r\n\r\nSubmit_Save=1", E::OPEN},
		{"POST / HTTP/1.1\r\nX: Content-Length: 1\r\n\r\nab", E::OPEN},
		{"POST / HTTP/1.1\r\nContent-Length: 999999999999\r\n\r\n", E::TOO_LONG},
		{"POST / HTTP/1.1\r\nContent-Length: 1000000\r\n\r\n", E::TOO_LONG},
	};
	for (const auto &[request, end] : cases)
		EXPECT_EQ(Web_Request_End(request), end) << request;

	// The body is what its length gives; what came after it is no part of it.
	EXPECT_EQ(Web_Request_Read("POST / HTTP/1.1\r\nContent-Length: 13\r\n\r\nSubmit_Save=1&x=1").Body, "Submit_Save=1");
	EXPECT_EQ(Web_Request_Read("POST / HTTP/1.1\r\n\r\nSubmit_Save=1&x=1").Body, "Submit_Save=1&x=1");
}

} // namespace
