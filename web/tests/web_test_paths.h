#pragma once
// A web test's paths: the daemon and agent sockets, work files, users and session files,
// template and message files all lie in the test's own directories; and a daemon that does not
// answer is tried again at once while the test runs.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/testing/fake_daemon.h"
#include "common/unix_address.h"
#include "common/testing/temp_dir.h"
#include "common/zem_client.h"
#include "web/page_context.h"

inline ZEM_Web_Paths_t Web_Test_Paths(Fake_Daemon_Dir_t &sockets, const Temp_Dir_t &dir)
{
	ZEM_Web_Paths_t paths;
	paths.Daemon_Socket = sockets.Path("zem");
	paths.Agent_Socket = sockets.Path("zel");
	paths.Switch_Text = dir.Path("sw.cfg");
	paths.Session_File = dir.Path("session.txt");
	paths.Syslog_Work = dir.Path("syslog_tmp2");
	paths.Template = dir.Path("index_template.html");
	paths.Users_File = dir.Path("access.txt");
	paths.Message_Files = {dir.Path("zem_messages"), dir.Path("zem_messages.0")};
	paths.Web_Root = dir.Path("www");
	paths.Switch_Startup = dir.Path("sw_startup.cfg");
	paths.Config_File = dir.Path("zem.cfg");
	return paths;
}

// Retries at once; with a limit, the client's time limit for the test's life, so that a daemon
// that never answers costs the test no 15 s.
class Web_Test_Retry_Now_t {
public:
	explicit Web_Test_Retry_Now_t(std::chrono::milliseconds limit = ZEM_Client_Setup_t{}.Receive_Timeout)
	{
		ZEM_Client_Setup_t setup = ZEM_Client_Setup_Get();
		setup.Retry_Wait = [] {};
		setup.Receive_Timeout = limit;
		Previous = ZEM_Client_Setup_Set(setup);
	}
	~Web_Test_Retry_Now_t() { ZEM_Client_Setup_Set(Previous); }
	Web_Test_Retry_Now_t(const Web_Test_Retry_Now_t &) = delete;
	Web_Test_Retry_Now_t &operator=(const Web_Test_Retry_Now_t &) = delete;

private:
	ZEM_Client_Setup_t Previous;
};

// A daemon socket that takes connections and never answers them: a daemon busy with others.
// Release closes them all, and the socket, as a daemon that gave up would.
class Web_Test_Silent_Daemon_t {
public:
	explicit Web_Test_Silent_Daemon_t(std::string path) : Path(std::move(path))
	{
		::unlink(Path.c_str());
		Listen_Fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
		sockaddr_un address;
		socklen_t length = 0;
		if (Listen_Fd < 0 || !Unix_Address_Make(Path, address, length) ||
		    ::bind(Listen_Fd, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(Listen_Fd, 64) != 0)
			std::abort();
		Thread = std::thread([this] {
			for (int fd; (fd = ::accept4(Listen_Fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
				const std::lock_guard lock(Mutex);
				Held.push_back(fd);
			}
		});
	}
	~Web_Test_Silent_Daemon_t() { Release(); }
	Web_Test_Silent_Daemon_t(const Web_Test_Silent_Daemon_t &) = delete;
	Web_Test_Silent_Daemon_t &operator=(const Web_Test_Silent_Daemon_t &) = delete;

	void Release()
	{
		if (!Thread.joinable())
			return;
		::shutdown(Listen_Fd, SHUT_RDWR);
		Thread.join();
		::close(Listen_Fd);
		::unlink(Path.c_str());
		for (const int fd : Held)
			::close(fd);
	}

	// Connections taken so far.
	std::size_t Connections()
	{
		const std::lock_guard lock(Mutex);
		return Held.size();
	}

private:
	std::string Path;
	int Listen_Fd = -1;
	std::mutex Mutex;
	std::vector<int> Held;
	std::thread Thread;
};
