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

const uint8_t *Bytes(const std::string &input)
{
	return reinterpret_cast<const uint8_t *>(input.data());
}

TEST(Web_Fuzz_Replay, Http_Requests)
{
	const auto inputs = Inputs("http_request_fuzz");
	ASSERT_FALSE(inputs.empty());
	for (const std::string &input : inputs)
		Fuzz_HTTP_Request(Bytes(input), input.size());
}

TEST(Web_Fuzz_Replay, Form_Bodies)
{
	const auto inputs = Inputs("form_body_fuzz");
	ASSERT_FALSE(inputs.empty());
	for (const std::string &input : inputs)
		Fuzz_Form_Body(Bytes(input), input.size());
}

TEST(Web_Fuzz_Replay, Server_Connections)
{
	const auto inputs = Inputs("web_server_fuzz");
	ASSERT_FALSE(inputs.empty());
	Fuzz_Web_Server_t server;
	for (const std::string &input : inputs)
		server.Request(Bytes(input), input.size());
}

TEST(Web_Fuzz_Replay, Session_Cookies)
{
	const auto inputs = Inputs("session_cookie_fuzz");
	ASSERT_FALSE(inputs.empty());
	Fuzz_Session_Cookie_t sessions;
	for (const std::string &input : inputs)
		sessions.Cookie(Bytes(input), input.size());
}

} // namespace
