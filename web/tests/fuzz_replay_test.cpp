// Every kept input of the web harnesses (seeds, and what the fuzzer once found, named
// regression-*) replayed through the harnesses' own checks, which abort on a broken promise.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "web/testing/fuzz_targets.h"

namespace {

std::vector<std::string> Inputs(const std::string &harness)
{
	std::vector<std::string> inputs;
	const auto folder = std::filesystem::path(ZEM_TEST_DATA) / "../../fuzz/corpus" / harness;
	for (const auto &entry : std::filesystem::directory_iterator(folder)) {
		std::ifstream in(entry.path(), std::ios::binary);
		inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}
	return inputs;
}

// Every kept input of the harness, through its target.
template <typename Target>
void Replay(const std::string &harness, Target target)
{
	const auto inputs = Inputs(harness);
	ASSERT_FALSE(inputs.empty()) << harness;
	for (const std::string &input : inputs)
		target(reinterpret_cast<const uint8_t *>(input.data()), input.size());
}

TEST(Web_Fuzz_Replay, Http_Requests)
{
	Replay("http_request_fuzz", Fuzz_HTTP_Request);
}

TEST(Web_Fuzz_Replay, Form_Bodies)
{
	Replay("form_body_fuzz", Fuzz_Form_Body);
}

TEST(Web_Fuzz_Replay, Server_Connections)
{
	Fuzz_Web_Server_t server;
	Replay("web_server_fuzz", [&](const uint8_t *data, size_t size) { server.Request(data, size); });
}

TEST(Web_Fuzz_Replay, Session_Cookies)
{
	Fuzz_Session_Cookie_t sessions;
	Replay("session_cookie_fuzz", [&](const uint8_t *data, size_t size) { sessions.Cookie(data, size); });
}

TEST(Web_Fuzz_Replay, Login_And_User_Forms)
{
	Fuzz_Web_Users_t users;
	Replay("web_users_fuzz", [&](const uint8_t *data, size_t size) { users.Form(data, size); });
}

} // namespace
