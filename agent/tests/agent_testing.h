#pragma once
// Helpers of the agent's tests: a UDP receiver on loopback standing for the remote server, a
// configuration aimed at it, and the records the daemon would answer with.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "agent/tavik_agent.h"
#include "common/config_record.h"
#include "common/testing/temp_dir.h"
#include "common/zem_client.h"

// 2024-12-13 08:05:09 UTC.
constexpr std::time_t Test_Time = 1734077109;

class Udp_Receiver_t {
public:
	Udp_Receiver_t()
	{
		Fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
		sockaddr_in address{};
		address.sin_family = AF_INET;
		address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		::bind(Fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
		socklen_t length = sizeof(address);
		::getsockname(Fd, reinterpret_cast<sockaddr *>(&address), &length);
		Port = ntohs(address.sin_port);
	}
	~Udp_Receiver_t() { ::close(Fd); }
	Udp_Receiver_t(const Udp_Receiver_t &) = delete;
	Udp_Receiver_t &operator=(const Udp_Receiver_t &) = delete;

	// The next datagram, or "" when none comes within the wait; source_port gets its sender's.
	std::string Next(int wait_ms = 2000, int *source_port = nullptr)
	{
		pollfd p{Fd, POLLIN, 0};
		if (::poll(&p, 1, wait_ms) <= 0)
			return {};
		char buffer[2048];
		sockaddr_in from{};
		socklen_t length = sizeof(from);
		const ssize_t n = ::recvfrom(Fd, buffer, sizeof(buffer), 0,
					     reinterpret_cast<sockaddr *>(&from), &length);
		if (source_port)
			*source_port = ntohs(from.sin_port);
		return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
	}

	int Fd = -1;
	int Port = 0;
};

// A UDP port that was free a moment ago.
inline int Free_Udp_Port()
{
	Udp_Receiver_t probe;
	return probe.Port;
}

// Factory defaults for count channels, remote output toward 127.0.0.1:port.
inline ZEM_Config_Record_t Test_Config(int count, int remote_port, int local_port = 0)
{
	ZEM_Config_Record_t config;
	ZEM_Config_Set_Defaults(config, count);
	config.Config.Common.SYSLOG_Enable = 1;
	config.Config.Common.SYSLOG_Remote_IP = ZEM_IPv4_Make(127, 0, 0, 1);
	config.Config.Common.SYSLOG_Remote_Port = remote_port;
	config.Config.Common.SYSLOG_Local_Port = local_port;
	return config;
}

// The lines of a text file, without their line ends.
inline std::vector<std::string> Lines_Of(const std::string &text)
{
	std::vector<std::string> lines;
	std::size_t at = 0;
	while (at < text.size()) {
		std::size_t end = text.find('\n', at);
		if (end == std::string::npos)
			end = text.size();
		lines.push_back(text.substr(at, end - at));
		at = end + 1;
	}
	return lines;
}

// The message texts of a message file (what follows "]: ").
inline std::vector<std::string> Texts_Of(const std::string &text)
{
	std::vector<std::string> texts;
	for (const std::string &line : Lines_Of(text)) {
		const std::size_t at = line.find("]: ");
		texts.push_back(at == std::string::npos ? line : line.substr(at + 3));
	}
	return texts;
}

// Points the clients at the daemon's "zem" and the agent's "zel" in dir, with no pause between
// tries; returns the setup in use before.
inline ZEM_Client_Setup_t Test_Client_Setup(const Temp_Dir_t &dir, int receive_timeout_ms)
{
	ZEM_Client_Setup_t client;
	client.Daemon_Path = dir.Path("zem");
	client.Syslog_Path = dir.Path("zel");
	client.Retry_Wait = [] {};
	client.Receive_Timeout = std::chrono::milliseconds(receive_timeout_ms);
	return ZEM_Client_Setup_Set(client);
}

// The agent with its message files in dir and no pauses.
inline Tavik_Setup_t Test_Agent_Setup(const Temp_Dir_t &dir)
{
	Tavik_Setup_t setup;
	setup.Output.Files[0] = dir.Path("zem_messages");
	setup.Output.Files[1] = dir.Path("mnt_messages");
	setup.Output.Clear_Wait = [] {};
	setup.Second = std::chrono::milliseconds(0);
	return setup;
}
