#pragma once
// A web test's paths: the daemon and agent sockets, work files, users and session files,
// template and message files all lie in the test's own directories; and a daemon that does not
// answer is tried again at once while the test runs.

#include "common/testing/fake_daemon.h"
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
	return paths;
}

class Web_Test_Retry_Now_t {
public:
	Web_Test_Retry_Now_t()
	{
		ZEM_Client_Setup_t setup = ZEM_Client_Setup_Get();
		setup.Retry_Wait = [] {};
		Previous = ZEM_Client_Setup_Set(setup);
	}
	~Web_Test_Retry_Now_t() { ZEM_Client_Setup_Set(Previous); }
	Web_Test_Retry_Now_t(const Web_Test_Retry_Now_t &) = delete;
	Web_Test_Retry_Now_t &operator=(const Web_Test_Retry_Now_t &) = delete;

private:
	ZEM_Client_Setup_t Previous;
};
