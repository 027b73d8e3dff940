// The SNTP client against a scripted server on loopback, and once against chrony in a
// network namespace of the test's own.

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/testing/listen_wait.h"
#include "common/testing/temp_dir.h"
#include "daemon/sntp.h"
#include "daemon/testing/fake_ntp_server.h"

namespace {

struct Query_Result_t {
	bool Ok = false;
	std::vector<time_t> Set;
	std::string Out; // what the client printed
};

// A wait that a reply which comes always meets, however late a busy machine runs the server.
constexpr std::chrono::milliseconds Answered_Wait{60000};

Query_Result_t Query(uint16_t port, const char *server = "127.0.0.1",
		     std::chrono::milliseconds wait = std::chrono::milliseconds(60))
{
	Query_Result_t result;
	NTP_Query_Setup_t setup;
	setup.Port = port;
	setup.Attempts = 3;
	setup.Wait = wait;
	setup.Clock_Set = [&](time_t t) {
		result.Set.push_back(t);
		return true;
	};
	Temp_Dir_t dir;
	const std::string out_path = dir.Path("out");
	setup.Out = std::fopen(out_path.c_str(), "w");
	result.Ok = NTP_Time_Update(server, setup);
	std::fclose(setup.Out);
	result.Out = Temp_Dir_t::Read(out_path);
	return result;
}

TEST(SNTP, TakesTheServersTransmitTime)
{
	Fake_NTP_Server_t server(Fake_NTP_Good_Reply, false);
	const Query_Result_t result = Query(server.Port, "127.0.0.1", Answered_Wait);
	EXPECT_TRUE(result.Ok);
	EXPECT_EQ(result.Set, (std::vector<time_t>{static_cast<time_t>(Fake_NTP_Server_Seconds - NTP_Unix_Epoch_Offset)}));
	EXPECT_EQ(server.Requests.load(), 1);
	EXPECT_EQ(server.First_Byte.load(), 0xD9);
}

// NTP seconds wrap in 2036; a value below the Unix epoch's is of the next era, so the clock is
// right from 1970 to 2106, past 2038 as well.
TEST(SNTP, TakesTimesOfTheNextEraAndPast2038)
{
	struct Case {
		uint32_t Ntp;
		int64_t Unix;
		const char *Year;
	} cases[] = {
		{3900000000u, 1691011200, "2023"},
		{4294967295u, 2085978495, "2036"}, // the last second of era 0
		{0u, 2085978496, "2036"},          // the first of era 1
		{61505152u, 2147483648, "2038"},   // 2038-01-19 03:14:08, one past int32
		{138778304u, 2224756800, "2040"},
		{2208988799u, 4294967295, "2106"},
	};
	for (const Case &c : cases) {
		Fake_NTP_Server_t server(
			[&c](const uint8_t *r) {
				auto v = Fake_NTP_Good_Reply(r);
				Fake_NTP_Put_Word(v.data(), 40, c.Ntp);
				return v;
			},
			false);
		const Query_Result_t result = Query(server.Port);
		EXPECT_TRUE(result.Ok) << c.Ntp;
		EXPECT_EQ(std::vector<int64_t>(result.Set.begin(), result.Set.end()), std::vector<int64_t>{c.Unix}) << c.Ntp;
		// The log line names the year, in any zone: no case is near a new year.
		EXPECT_NE(result.Out.find(std::string(" ") + c.Year + "\n"), std::string::npos) << result.Out;
	}
}

TEST(SNTP, RefusesRepliesThatDoNotAnswerTheRequest)
{
	struct Case {
		const char *Name;
		Fake_NTP_Server_t::Make_t Make;
		bool Other_Sender;
	} cases[] = {
		{"short", [](const uint8_t *r) { auto v = Fake_NTP_Good_Reply(r); v.pop_back(); return v; }, false},
		{"long", [](const uint8_t *r) { auto v = Fake_NTP_Good_Reply(r); v.push_back(0); return v; }, false},
		{"wrong sender", Fake_NTP_Good_Reply, true},
		{"zero transmit", [](const uint8_t *r) { auto v = Fake_NTP_Good_Reply(r); std::memset(&v[40], 0, 8); return v; }, false},
		{"client mode", [](const uint8_t *r) { auto v = Fake_NTP_Good_Reply(r); v[0] = 0x1B; return v; }, false},
		{"broadcast mode", [](const uint8_t *r) { auto v = Fake_NTP_Good_Reply(r); v[0] = 0x1D; return v; }, false},
		{"stratum 0", [](const uint8_t *r) { auto v = Fake_NTP_Good_Reply(r); v[1] = 0; return v; }, false},
		{"other originate", [](const uint8_t *r) { auto v = Fake_NTP_Good_Reply(r); v[31] ^= 1; return v; }, false},
	};
	for (const Case &c : cases) {
		Fake_NTP_Server_t server(c.Make, c.Other_Sender);
		const Query_Result_t result = Query(server.Port);
		EXPECT_FALSE(result.Ok) << c.Name;
		EXPECT_TRUE(result.Set.empty()) << c.Name;
		// the server counts the last request in its own time
		for (int i = 0; i < 60000 && server.Requests.load() < 3; i++)
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		EXPECT_EQ(server.Requests.load(), 3) << c.Name << ": every attempt was sent";
	}
}

TEST(SNTP, RefusedClockSetIsAFailureAndNotRetried)
{
	Fake_NTP_Server_t server(Fake_NTP_Good_Reply, false);
	Temp_Dir_t dir;
	const std::string out_path = dir.Path("out");
	NTP_Query_Setup_t setup;
	setup.Port = server.Port;
	setup.Attempts = 3;
	setup.Wait = Answered_Wait;
	int calls = 0;
	setup.Clock_Set = [&](time_t) {
		calls++;
		errno = EPERM;
		return false;
	};
	setup.Out = std::fopen(out_path.c_str(), "w");
	EXPECT_FALSE(NTP_Time_Update("127.0.0.1", setup));
	std::fclose(setup.Out);
	EXPECT_EQ(calls, 1);
	EXPECT_EQ(server.Requests.load(), 1);
	EXPECT_EQ(Temp_Dir_t::Read(out_path), "NTP: Local Time Set - Failed: Operation not permitted\n");
}

TEST(SNTP, SymmetricPassiveReplyCounts)
{
	Fake_NTP_Server_t server([](const uint8_t *r) { auto v = Fake_NTP_Good_Reply(r); v[0] = 0x1A; return v; }, false);
	EXPECT_TRUE(Query(server.Port, "127.0.0.1", Answered_Wait).Ok);
}

TEST(SNTP, UnknownServerNameOrAddressZero)
{
	EXPECT_FALSE(Query(123, "").Ok);
	EXPECT_FALSE(Query(123, "0.0.0.0").Ok);
	EXPECT_FALSE(Query(123, "no-such-host.invalid").Ok);
}

// --- a real server ---

bool Loopback_Up()
{
	const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
	ifreq ifr{};
	std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
	bool ok = ::ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
	ifr.ifr_flags |= IFF_UP | IFF_RUNNING;
	ok = ok && ::ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
	::close(fd);
	return ok;
}

// In a child of the test with its own network namespace: chronyd serving its local clock on
// loopback (never controlling any clock), then one query with each first byte. Exit status
// bit 0: client mode (0xDB) answered; bit 1: the request as sent (0xD9) answered; 64+: set-up
// failed.
int Chrony_Child(const Temp_Dir_t &dir)
{
	// Its own network and its own /run (where chronyd keeps its socket directory), so that
	// nothing of the machine's own chrony is touched.
	if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0 || !Loopback_Up())
		return 64;
	if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
	    ::mount("sntp-test-run", "/run", "tmpfs", 0, "mode=0755") != 0)
		return 66;
	std::ofstream(dir.Path("chrony.conf")) << "local stratum 8\n"
						  "allow 127.0.0.1\n"
						  "bindaddress 127.0.0.1\n"
						  "port 123\n"
						  "cmdport 0\n"
						  "bindcmdaddress /\n"
						  "pidfile " << dir.Path("chronyd.pid") << "\n";
	const pid_t chrony = ::fork();
	if (chrony == 0) {
		const std::string conf = dir.Path("chrony.conf");
		const std::string log = dir.Path("chronyd.log");
		std::freopen(log.c_str(), "w", stdout);
		std::freopen(log.c_str(), "a", stderr);
		::execl("/usr/sbin/chronyd", "chronyd", "-d", "-x", "-u", "root", "-f", conf.c_str(), nullptr);
		::_exit(127);
	}
	if (chrony < 0)
		return 65;
	auto query = [](uint8_t first) {
		NTP_Query_Setup_t setup;
		setup.First_Byte = first;
		setup.Attempts = 5;
		setup.Wait = std::chrono::milliseconds(200);
		setup.Clock_Set = [](time_t t) { return t > 1600000000; };
		setup.Out = std::fopen("/dev/null", "w");
		const bool ok = NTP_Time_Update("127.0.0.1", setup);
		std::fclose(setup.Out);
		return ok;
	};
	bool client = false;
	// chronyd binds its port a while after its start, and answers a moment after that.
	Listen_Wait_Until([] { return Inet_Port_Bound("udp", 123); });
	for (int i = 0; i < 30 && !client; ++i)
		client = query(0xDB);
	const bool active = client && query(NTP_Request_First_Byte);
	::kill(chrony, SIGTERM);
	::waitpid(chrony, nullptr, 0);
	return (client ? 1 : 0) | (active ? 2 : 0);
}

TEST(SNTP, ChronyAnswersTheRequestAsSent)
{
	if (::geteuid() != 0)
		GTEST_SKIP() << "needs root for a network namespace of its own";
	if (::access("/usr/sbin/chronyd", X_OK) != 0)
		GTEST_SKIP() << "chronyd is not installed";
	Temp_Dir_t dir;
	const pid_t child = ::fork();
	ASSERT_GE(child, 0);
	if (child == 0)
		::_exit(Chrony_Child(dir));
	int status = 0;
	ASSERT_EQ(::waitpid(child, &status, 0), child);
	ASSERT_TRUE(WIFEXITED(status));
	const int code = WEXITSTATUS(status);
	ASSERT_LT(code, 64) << "set-up failed: " << code;
	EXPECT_EQ(code & 1, 1) << "chrony answered no client request";
	EXPECT_EQ(code & 2, 2) << "chrony did not answer the request as the daemon sends it";
}

} // namespace
