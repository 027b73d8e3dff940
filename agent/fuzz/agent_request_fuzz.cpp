// libFuzzer harness: any request to the agent socket, served by the agent's own server on a
// temporary path with its message files there too (scripts/fuzz builds and runs it).
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "agent/tavik_agent.h"
#include "common/socket_cmd.h"
#include "common/testing/temp_dir.h"
#include "common/unix_address.h"
#include "common/zem_client.h"

namespace {

int Connect(const std::string &path)
{
	const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_un address;
	socklen_t length = 0;
	if (fd < 0 || !Unix_Address_Make(path, address, length) ||
	    ::connect(fd, reinterpret_cast<sockaddr *>(&address), length) != 0)
		std::abort();
	return fd;
}

struct Agent_t {
	Agent_t()
	{
		ZEM_Client_Setup_t client;
		client.Daemon_Path = Dir.Path("zem");
		client.Syslog_Path = Dir.Path("zel");
		client.Retry_Wait = [] {};
		ZEM_Client_Setup_Set(client);
		Tavik_Setup_t setup;
		setup.Output.Files[0] = Dir.Path("zem_messages");
		setup.Output.Files[1] = Dir.Path("mnt_messages");
		setup.Output.Clear_Wait = [] {};
		setup.Output.Now = [] { return std::time_t(1734077109); };
		setup.Output.Hostname = [] { return std::string("fuzz"); };
		setup.Clear_Files = {Dir.Path("messages"), Dir.Path("mnt_msgs")};
		setup.Second = std::chrono::milliseconds(0);
		Output = std::make_unique<Syslog_Output_t>(setup.Output);
		Context = std::make_unique<Tavik_Context_t>(*Output, setup, 4);
		Tavik_Startup_End(*Context);
		Server = std::thread([this] { Unix_Socket_Server_Thread(*Context); });
		for (int i = 0; i < 2000 && !std::filesystem::exists(Dir.Path("zel")); i++)
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}

	Temp_Dir_t Dir;
	std::unique_ptr<Syslog_Output_t> Output;
	std::unique_ptr<Tavik_Context_t> Context;
	std::thread Server;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static Agent_t *agent = new Agent_t;
	int32_t code = 0;
	// Code 3 ends the server, by design.
	if (size >= sizeof(code) && (std::memcpy(&code, data, sizeof(code)), code == ZEM_SOCKET_CMD_ENUM_zem_exit))
		return 0;
	const int fd = Connect(agent->Dir.Path("zel"));
	if (size && ::send(fd, data, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size))
		std::abort();
	::shutdown(fd, SHUT_WR);
	// The server closes the connection once it has served the request.
	char reply[64];
	while (::recv(fd, reply, sizeof(reply), 0) > 0) {
	}
	::close(fd);
	return 0;
}
