#pragma once
// One input of each fuzz harness of the web program's parsers. The harnesses (web/fuzz/) call
// these; the folder's tests replay through them the inputs that the fuzzer once found. A
// broken promise aborts, so that the fuzzer keeps the input.

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/md5.h"
#include "common/testing/temp_dir.h"
#include "common/web_users_file.h"
#include "web/form_parse.h"
#include "web/http_request.h"
#include "web/page_context.h"
#include "web/request_handler.h"
#include "web/web_server.h"
#include "web/web_session.h"
#include "web/web_users.h"
#include "web/tests/web_test_paths.h"

// Harnesses whose inputs rewrite and sync files keep their temporary folders on a memory file
// system when there is one (call before the first folder is made).
// The hosts the fuzzed server takes for its own.
inline std::vector<std::string> Fuzz_Own_Hosts()
{
	return {"10.0.0.1", "gateway-a", "fe80::1"};
}

inline void Fuzz_Temp_In_Memory()
{
	if (std::filesystem::is_directory("/dev/shm"))
		::setenv("TMPDIR", "/dev/shm", 0);
}

inline void Fuzz_Check(bool promise)
{
	if (!promise)
		std::abort();
}

// True when `part` is empty or lies inside `whole` (a view into the request, not a copy).
inline bool Fuzz_Inside(std::string_view whole, std::string_view part)
{
	return part.empty() || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

// A path the GET rules let through: rooted, no empty, "." or ".." segment, not the users
// file's folder, no ".txt" or ".cgi" file, nothing the request line ends it with.
inline bool Fuzz_Path_Servable(std::string_view path)
{
	if (path == "/")
		return true;
	if (!path.starts_with('/') || path.starts_with("/cgi-bin/data/") || path.ends_with(".txt") ||
	    path.ends_with(".cgi") || path.find_first_of(std::string_view(" \t?\r\n\0", 6)) != std::string_view::npos)
		return false;
	for (size_t p = 1; p <= path.size();) {
		const size_t end = std::min(path.find('/', p), path.size());
		const std::string_view segment = path.substr(p, end - p);
		if (segment.empty() || segment == "." || segment == "..")
			return false;
		p = end + 1;
	}
	return true;
}

// Any bytes as one received request: method and path from the request line only, headers
// from the header block only, the body after its blank line, and the same-origin check.
inline void Fuzz_HTTP_Request(const uint8_t *data, std::size_t size)
{
	const std::string_view request(reinterpret_cast<const char *>(data), size);
	const ZEM_Web_Request_t r = Web_Request_Read(request);
	const ZEM_Web_Method method = request.starts_with("GET ")    ? ZEM_Web_Method::GET
				      : request.starts_with("POST ") ? ZEM_Web_Method::POST
								     : ZEM_Web_Method::NONE;
	Fuzz_Check(r.Method == method);
	if (method == ZEM_Web_Method::NONE)
		return;

	const size_t line_end = std::min(request.find_first_of("\r\n"), request.size());
	Fuzz_Check(r.Path == Web_Request_Get_Path(request));
	if (!r.Path.empty()) {
		Fuzz_Check(method == ZEM_Web_Method::GET && Fuzz_Path_Servable(r.Path));
		Fuzz_Check(request.substr(0, line_end).find(r.Path) != std::string_view::npos);
	}

	// The header block: after the request line, up to the blank line (or the end).
	const size_t header_end = request.find("\r\n\r\n");
	const size_t block_begin = std::min(request.find('\n'), request.size() - 1) + 1;
	const size_t block_end = header_end == std::string_view::npos ? request.size() : header_end + 2;
	const std::string_view block =
		block_begin < block_end ? request.substr(block_begin, block_end - block_begin) : std::string_view();
	for (std::string_view value : {r.Host, r.Origin, r.Referer, r.Cookie, r.Content_Length}) {
		Fuzz_Check(Fuzz_Inside(block, value));
		Fuzz_Check(value.find_first_of(std::string_view("\n\0", 2)) == std::string_view::npos);
	}
	Fuzz_Check(r.Content_Length.find_first_not_of("0123456789") == std::string_view::npos);
	// The body follows the blank line; a Content-Length cuts it to that many bytes, and the
	// request is whole exactly when they are all there.
	const ZEM_Web_Request_End end = Web_Request_End(request);
	if (header_end == std::string_view::npos) {
		Fuzz_Check(r.Body.empty() && end == ZEM_Web_Request_End::OPEN);
	} else {
		const size_t rest = size - header_end - 4;
		size_t length = rest;
		bool given = !r.Content_Length.empty(), too_long = false;
		if (given) {
			size_t n = 0;
			for (char c : r.Content_Length) {
				n = n * 10 + static_cast<size_t>(c - '0');
				if (n >= static_cast<size_t>(ZEM_Web_Rx_Buf_Size)) {
					too_long = true;
					break;
				}
			}
			length = std::min(rest, n);
			if (!too_long)
				Fuzz_Check(end == (rest >= n ? ZEM_Web_Request_End::WHOLE : ZEM_Web_Request_End::SHORT));
		} else {
			Fuzz_Check(end == (method == ZEM_Web_Method::POST ? ZEM_Web_Request_End::OPEN : ZEM_Web_Request_End::WHOLE));
		}
		Fuzz_Check(too_long ? end == ZEM_Web_Request_End::TOO_LONG : end != ZEM_Web_Request_End::TOO_LONG);
		Fuzz_Check(r.Body.data() == request.data() + header_end + 4 && r.Body.size() == length);
	}

	const std::string_view source = !r.Origin.empty() ? r.Origin : r.Referer;
	const bool same = Web_Request_Same_Origin(r, Fuzz_Own_Hosts());
	if (source.empty()) {
		Fuzz_Check(same);
	} else if (same) {
		// Only an http address of one of the device's hosts, with no user part, can match,
		// whatever the Host header says.
		Fuzz_Check(source.starts_with("http://"));
		std::string_view authority = source.substr(source.find("//") + 2);
		authority = authority.substr(0, std::min(authority.find_first_of("/?#"), authority.size()));
		Fuzz_Check(!authority.empty() && authority.find_first_of(" \t@") == std::string_view::npos);
		std::string lower(authority);
		for (char &c : lower)
			c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
		Fuzz_Check(std::ranges::any_of(std::array<std::string, 3>{"10.0.0.1", "gateway-a", "[fe80::1]"},
					       [&](const std::string &host) {
						       return lower == host || lower.starts_with(host + ":");
					       }));
	}
}

// Encodes a value so that Form_Parse gives it back: every byte but letters and digits as %XX.
inline std::string Fuzz_Form_Encode(std::string_view value)
{
	static const char digits[] = "0123456789ABCDEF";
	std::string out;
	for (unsigned char c : value) {
		if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
			out += static_cast<char>(c);
		} else {
			out += '%';
			out += digits[c >> 4];
			out += digits[c & 15];
		}
	}
	return out;
}

// Any bytes as a POST body: the pairs parsed up to the first NUL, every name decoded into a
// known or unknown parameter, and the items written back out parse to the same items.
inline void Fuzz_Form_Body(const uint8_t *data, std::size_t size)
{
	const std::string body(reinterpret_cast<const char *>(data), size);
	ZEM_Form_t items;
	const bool parsed = Form_Parse(body.c_str(), static_cast<int>(body.size()), items);
	Fuzz_Check(parsed == (size > 0 && data[0] != 0));
	Fuzz_Check(parsed != items.empty());
	Fuzz_Check(Form_Names_Decode(items));
	std::string again;
	for (const ZEM_Form_Item_t &item : items) {
		Fuzz_Check(item.Name.find_first_of(std::string_view("=\0", 2)) == std::string::npos);
		Fuzz_Check(item.Parameter >= 0 && item.Parameter <= ZEM_Parameter_UNDEFINED);
		Fuzz_Check(Form_Item_Find(items, item.Name) != nullptr &&
			   Form_Item_Find(items, item.Name)->Name == item.Name);
		if (!again.empty())
			again += '&';
		again += item.Name + "=" + Fuzz_Form_Encode(item.Value);
	}
	// The pressed button: a known action whose "Submit_<name>=" stands before the first NUL.
	std::string name;
	const int action = Submit_Action_Find(body, name);
	Fuzz_Check(action >= ZEM_Submit_NO && action <= ZEM_Submit_UNDEFINED);
	if (action != ZEM_Submit_NO) {
		Fuzz_Check(ZEM_Submit_From_Name(name) == action);
		Fuzz_Check(std::string_view(body.c_str()).find("Submit_" + name + "=") != std::string_view::npos);
	}
	if (!parsed)
		return;
	ZEM_Form_t reread;
	Fuzz_Check(Form_Parse(again.c_str(), static_cast<int>(again.size()), reread));
	Fuzz_Check(reread.size() == items.size());
	for (size_t i = 0; i < items.size(); ++i)
		Fuzz_Check(reread[i].Name == items[i].Name && reread[i].Value == items[i].Value);
}

// Reads one connection's reply to its end on a thread of its own, the same thread for every
// input: a thread per input would pile up the sanitizer's records of ended threads.
class Fuzz_Reply_Reader_t {
public:
	Fuzz_Reply_Reader_t() = default;
	~Fuzz_Reply_Reader_t()
	{
		{
			std::lock_guard lock(Mutex);
			Stop = true;
		}
		Wake.notify_all();
		Thread.join();
	}
	Fuzz_Reply_Reader_t(const Fuzz_Reply_Reader_t &) = delete;
	Fuzz_Reply_Reader_t &operator=(const Fuzz_Reply_Reader_t &) = delete;

	void Start(int connection)
	{
		std::lock_guard lock(Mutex);
		Connection = connection;
		Done = false;
		Wake.notify_all();
	}
	std::string Finish()
	{
		std::unique_lock lock(Mutex);
		Wake.wait(lock, [this] { return Done; });
		Connection = -1;
		return std::move(Reply);
	}

private:
	void Run()
	{
		std::unique_lock lock(Mutex);
		for (;;) {
			Wake.wait(lock, [this] { return Stop || (Connection >= 0 && !Done); });
			if (Stop)
				return;
			const int connection = Connection;
			lock.unlock();
			std::string reply;
			char buffer[65536];
			for (ssize_t n; (n = ::recv(connection, buffer, sizeof(buffer), 0)) > 0;)
				reply.append(buffer, static_cast<size_t>(n));
			lock.lock();
			Reply = std::move(reply);
			Done = true;
			Wake.notify_all();
		}
	}

	std::mutex Mutex;
	std::condition_variable Wake;
	int Connection = -1;
	bool Done = false;
	bool Stop = false;
	std::string Reply;
	std::thread Thread{[this] { Run(); }};
};

// The server's own path for one connection, fed through a socket pair: receive, the GET file
// cache over a temporary root that also holds the users file, a file beside the root and a
// link to it, and a POST through the request handler, with an administrator's session open
// for the pair's address (the token in the seeds' cookies) and the daemon absent. All the
// handler's files lie in the temporary folder, set back before each input. No reply ever
// carries a byte of a file that may not be served.
class Fuzz_Web_Server_t {
public:
	static constexpr std::string_view Secret = "SECRET-not-served";
	static constexpr std::string_view Token = "0123456789abcdef0123456789abcdef";
	// The address a socket pair's peer reads as.
	static constexpr std::string_view Client = "0.0.0.0";
	// More files than the cache holds, so that it fills and drops.
	static constexpr int Pages = 70;

	Fuzz_Web_Server_t()
	{
		namespace fs = std::filesystem;
		const fs::path root = Dir.Root / "pages";
		fs::create_directories(root / "cgi-bin/Templates");
		fs::create_directories(root / "cgi-bin/data");
		fs::create_directories(root / "dir.html");
		Dir.Write("pages/index.html", "<html>index</html>");
		Dir.Write("pages/cgi-bin/Templates/index_template.html", "<tbody>HOST_TR</tbody>");
		Dir.Write("pages/empty.html", "");
		for (int i = 0; i < Pages; ++i)
			Dir.Write("pages/" + std::to_string(i) + ".html", "page " + std::to_string(i));
		for (const char *name : {"pages/cgi-bin/data/access.txt", "pages/cgi-bin/data/access.html", "pages/notes.txt",
					 "pages/zem.cgi", "outside.html"})
			Dir.Write(name, std::string(Secret));
		fs::create_symlink(Dir.Root / "outside.html", root / "link.html");

		ZEM_Web_Paths_t paths = Web_Test_Paths(Sockets, Dir);
		paths.Web_Root = root.string();
		Context = ZEM_Web_Page_Context_Make(8, paths);
		Context->Own_Hosts = Fuzz_Own_Hosts;
		Server = std::make_unique<ZEM_Web_Server_t>(
			0, root.string(),
			[this](const ZEM_Web_Request_t &request, const std::string &client) { return Post(request, client); },
			Web_Page_Error_Text);
		Fuzz_Check(Server->Web_Server_Start(true));
		Server->Web_Server_Files_Preload();
	}

	void Request(const uint8_t *data, std::size_t size)
	{
		Dir.Write("session.txt", "admin," + std::string(Client) + ",admin," + Web_Session_Token_Digest(Token) + "\n");
		Dir.Write("access.txt", Web_Users_Line("admin", MD5_Hex("admin"), "admin") +
						Web_Users_Line("guest", MD5_Hex("guest"), "user"));
		int pair[2];
		Fuzz_Check(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0);
		if (size)
			Fuzz_Check(::send(pair[1], data, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size));
		::shutdown(pair[1], SHUT_WR);
		// A page can be larger than the pair holds: read while the server writes.
		Reader.Start(pair[1]);
		Server->Connection_Serve(pair[0]);
		::close(pair[0]);
		const std::string reply = Reader.Finish();
		::close(pair[1]);
		// Nothing sent, nothing answered; anything else gets a reply.
		Fuzz_Check(reply.empty() == (size == 0));
		Fuzz_Check(reply.find(Secret) == std::string::npos);
	}

private:
	std::string Post(const ZEM_Web_Request_t &request, const std::string &client)
	{
		std::string reply = Web_Request_Serve(*Context, request, client);
		if (Web_Request_Same_Origin(request, Fuzz_Own_Hosts())) {
			const size_t length = static_cast<size_t>(Context->Request_Body_Length);
			Fuzz_Check(length == std::min(request.Body.size(), size_t(ZEM_Web_Request_Buffer_Size - 1)));
			Fuzz_Check(request.Body.substr(0, length) == std::string_view(Context->Request_Body.get(), length));
			Fuzz_Check(Context->Request_Body[length] == '\0');
		}
		return reply;
	}

	Temp_Dir_t Dir;
	Fake_Daemon_Dir_t Sockets;
	Web_Test_Retry_Now_t Retry_Now;
	std::unique_ptr<ZEM_Web_Page_Context_t> Context;
	std::unique_ptr<ZEM_Web_Server_t> Server;
	Fuzz_Reply_Reader_t Reader;
};

// Any bytes as the text of a Cookie header: the session token taken from it is a token or
// nothing, and it opens the one session of that token only from the address that logged in.
class Fuzz_Session_Cookie_t {
public:
	static constexpr std::string_view Token = "0123456789abcdef0123456789abcdef";
	static constexpr std::string_view Address = "10.0.0.1";

	Fuzz_Session_Cookie_t() : Sessions(Dir.Path("session.txt"))
	{
		Sessions.Clock = [] { return int64_t(1000); };
		Fuzz_Check(Sessions.Session_Add("admin", Address, true, Token));
	}

	void Cookie(const uint8_t *data, std::size_t size)
	{
		const std::string_view cookie(reinterpret_cast<const char *>(data), size);
		const std::string token = Web_Cookie_Session_Token(cookie);
		Fuzz_Check(token.empty() || (Web_Token_Valid(token) && cookie.find(token) != std::string_view::npos &&
					     cookie.find("Session_Token") != std::string_view::npos));
		// The first cookie of that name counts.
		Fuzz_Check(Web_Cookie_Session_Token("Session_Token=" + std::string(Token) + "; " + std::string(cookie)) == Token);

		ZEM_Web_Session_t session;
		Fuzz_Check(Sessions.Session_Find(Address, token, session) == (token == Token));
		Fuzz_Check(!Sessions.Session_Find("10.0.0.2", token, session) && session.Login.empty());
		Fuzz_Check(!Sessions.Session_Remove("10.0.0.2", token));
		Fuzz_Check(Sessions.Session_Find(Address, Token, session) && session.Login == "admin" && session.Admin);
	}

private:
	Temp_Dir_t Dir;
	ZEM_Web_Sessions_t Sessions;
};

// Any bytes as the POST form of a login or of a user change, against a users file of two
// users on a temporary path: the login passes only with the answer to its challenge, and an
// added or removed user changes that user's line alone, so no form can write a line of its own.
class Fuzz_Web_Users_t {
public:
	static constexpr std::string_view Challenge = "00112233445566778899aabbccddeeff";

	Fuzz_Web_Users_t()
	{
		Fixture = Web_Users_Line("admin", MD5_Hex("admin"), "admin") + Web_Users_Line("guest", MD5_Hex("guest"), "user");
		Fuzz_Check(Web_Users_Read(Dir.Write("access.txt", Fixture), Before));
	}

	void Form(const uint8_t *data, std::size_t size)
	{
		const std::string body(reinterpret_cast<const char *>(data), size);
		ZEM_Form_t form;
		Form_Parse(body.c_str(), static_cast<int>(body.size()), form);
		Form_Names_Decode(form);
		const std::string file = Dir.Write("access.txt", Fixture);

		const Web_Login_Fields_t login = Web_Login_Fields(form);
		bool admin = true;
		const bool passed = Web_Login_Check(file, login, admin);
		const Web_User_t *user = Find(Before, login.Login);
		Fuzz_Check(passed == (user && !login.Challenge.empty() &&
				      login.Answer == MD5_Hex(user->Digest + login.Challenge)));
		Fuzz_Check(admin == (passed && user->Role == "admin"));

		const ZEM_Form_Item_t *name = Form_Item_Find(form, "User_Name");
		const ZEM_Form_Item_t *password = Form_Item_Find(form, "User_Password");
		const bool added = Web_User_Add(file, form, "user");
		Fuzz_Check(added == (name && password && Web_User_Name_Valid(name->Value) && !password->Value.empty()));
		std::vector<Web_User_t> after;
		Fuzz_Check(Web_Users_Read(file, after));
		for (const Web_User_t &entry : after)
			Fuzz_Check(added && entry.Login == name->Value
					   ? entry.Digest == MD5_Hex(password->Value) && entry.Role == "user"
					   : Same(Find(Before, entry.Login), entry));
		Fuzz_Check(after.size() == Before.size() + (added && !Find(Before, name->Value)));

		const std::string gone = name ? name->Value : std::string();
		const bool deleted = Web_User_Delete(file, gone);
		Fuzz_Check(deleted == (Web_User_Name_Valid(gone) && (added || Find(Before, gone))));
		after.clear();
		Web_Users_Read(file, after);
		for (const Web_User_t &entry : after)
			Fuzz_Check(entry.Login != gone && Same(Find(Before, entry.Login), entry));
	}

private:
	static const Web_User_t *Find(const std::vector<Web_User_t> &users, std::string_view login)
	{
		for (const Web_User_t &user : users)
			if (user.Login == login)
				return &user;
		return nullptr;
	}
	static bool Same(const Web_User_t *a, const Web_User_t &b)
	{
		return a && a->Login == b.Login && a->Digest == b.Digest && a->Role == b.Role;
	}

	Temp_Dir_t Dir;
	std::string Fixture;
	std::vector<Web_User_t> Before;
};
