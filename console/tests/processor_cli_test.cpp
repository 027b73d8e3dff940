// The console login frame: the prompt from the configuration, the level from the user's role,
// the channel bound, and the logout that ends the login shell.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "cli/testing/script_terminal.h"
#include "common/testing/captured_output.h"
#include "common/testing/fake_daemon.h"
#include "common/testing/recording_runner.h"
#include "common/testing/temp_dir.h"
#include "common/zem_client.h"
#include "console/console_sessions.h"
#include "console/processor_cli.h"
#include "daemon/config_file.h"

namespace {

class Console_Login : public ::testing::Test {
protected:
	Temp_Dir_t Dir;
	Recording_Runner_t Runner;
	Command_Runner_Scope_t Scope{Runner};
	ZEM_Client_Setup_t Previous_Setup;

	void SetUp() override
	{
		ZEM_Client_Setup_t setup;
		setup.Daemon_Path = Dir.Path("zem");
		setup.Syslog_Path = Dir.Path("no-agent");
		setup.Retry_Wait = [] {};
		Previous_Setup = ZEM_Client_Setup_Set(setup);
		ZEM_Config_Record_t record;
		ZEM_Config_Set_Defaults(record, 32);
		ASSERT_TRUE(ZEM_Config_Quoted_Text_Set(record.Config.Common.Device_Description, "gw-test"));
		ASSERT_TRUE(ZEM_Config_File_Write(record, Dir.Path("zem.cfg")));
	}
	void TearDown() override { ZEM_Client_Setup_Set(Previous_Setup); }

	// One login with the keys; the screen.
	std::string Login(const std::string &keys, int role, std::vector<const char *> switches = {})
	{
		const std::string config = Dir.Path("zem.cfg");
		std::vector<const char *> argv = {"kelto_test", "-ctrl", "-config", config.c_str()};
		argv.insert(argv.end(), switches.begin(), switches.end());
		AT91_IRQ_Test_Main_Arg arg;
		EXPECT_TRUE(arg.Parse(static_cast<int>(argv.size()), argv.data(), stderr));
		arg.Defaults_Fill();
		Captured_t out;
		Script_Terminal_t terminal(keys);
		AT91_IRQ_Test_Processor_Cli_t program(&terminal, out.File);
		program.Main_Arg = &arg;
		program.Current_User = [role] { return Console_User_t{"alice", role}; };
		Paths_Set(program);
		program.Paths.Session_Count = Dir.Write("i", "1\n");
		EXPECT_EQ(program.Run(), 1);
		EXPECT_FALSE(program.Config_Edit);
		return out.Text();
	}
	// The session's files in the test's folder: one session running, no driver.
	void Paths_Set(AT91_IRQ_Test_Processor_Cli_t &program)
	{
		program.Paths.Session_Count = Dir.Path("i");
		program.Paths.Processes = Dir.Path("no-proc");
		program.Paths.Switch_Exchange = Dir.Path("zem_sw.cfg");
		program.Paths.Switch_Startup = Dir.Path("sw.cfg");
		program.Paths.Config_Startup = Dir.Path("zem.cfg");
		program.Driver_Path = Dir.Path("no-kelto");
	}
	std::vector<std::string> Kills() const
	{
		std::vector<std::string> kills;
		for (const std::string &t : Runner.Texts())
			if (t.starts_with("kill"))
				kills.push_back(t);
		return kills;
	}
};

TEST_F(Console_Login, Exit_Kills_The_Login_Shell_And_Quit_Does_Not)
{
	const std::string kill = "kill -s 9 " + std::to_string(getppid()) + " > /dev/null 2>&1";
	const struct {
		const char *Keys;
		bool Killed;
	} cases[] = {
		{"exit\ny", true},
		{"exit force\n", true},
		{"exit\nn", false},
		{"quit\ny", false},
		{"quit force\n", false},
		{"", false},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.Keys);
		Runner.Clear();
		const std::string screen = Login(c.Keys, 1);
		EXPECT_NE(screen.find("\n[alice@gw-test]>"), std::string::npos) << screen;
		EXPECT_EQ(Kills(), c.Killed ? std::vector<std::string>{kill} : std::vector<std::string>{});
	}
}

// The daemon could not read its configuration file and runs on the factory settings: the
// console's start says so, with the note the daemon left beside the file, until it is gone.
TEST_F(Console_Login, The_Start_Says_When_The_Settings_Are_The_Factorys)
{
	const std::string note = "Factory settings in force: \"" + Dir.Path("zem.cfg") + "\" could not be read (line 57), kept as \"" +
				 Dir.Path("zem.cfg.bad") + "\"";
	Dir.Write("zem.cfg.bad.txt", note + "\n");
	std::string screen = Login("quit force\n", 1);
	EXPECT_NE(screen.find("<Warning: " + note + ">\n"), std::string::npos) << screen;
	std::filesystem::remove(Dir.Path("zem.cfg.bad.txt"));
	screen = Login("quit force\n", 1);
	EXPECT_EQ(screen.find("Factory settings"), std::string::npos) << screen;
}

// Input from a pipe, as in printf '...' | kelto_test -ctrl: the keys and the menu's answers come
// from one stream, so the lines after the menu still reach the command line.
TEST_F(Console_Login, A_Piped_Session_Goes_On_After_A_Menu)
{
	int pipe_fds[2];
	ASSERT_EQ(pipe(pipe_fds), 0);
	const std::string keys = "menu main\n00\ne\nhelp\nquit force\n";
	ASSERT_EQ(write(pipe_fds[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
	close(pipe_fds[1]);
	// The program's own standard input is the pipe while the session runs.
	const int saved_input = dup(0);
	ASSERT_GE(saved_input, 0);
	ASSERT_EQ(dup2(pipe_fds[0], 0), 0);
	close(pipe_fds[0]);
	std::clearerr(stdin);

	const std::string config = Dir.Path("zem.cfg");
	const char *argv[] = {"kelto_test", "-ctrl", "-config", config.c_str()};
	AT91_IRQ_Test_Main_Arg arg;
	EXPECT_TRUE(arg.Parse(4, argv, stderr));
	arg.Defaults_Fill();
	Captured_t out;
	{
		AT91_IRQ_Test_Processor_Cli_t program(nullptr, out.File);
		program.Main_Arg = &arg;
		program.Current_User = [] { return Console_User_t{"alice", 1}; };
		Paths_Set(program);
		program.Paths.Session_Count = Dir.Write("i", "1\n");
		EXPECT_EQ(program.Run(), 1);
	}
	dup2(saved_input, 0);
	close(saved_input);
	std::clearerr(stdin);

	const std::string screen = out.Text();
	const std::size_t menu = screen.find("Brisa ZEM Control V4.8b39: Main Menu:");
	const std::size_t help = screen.find("lswitch  - low level switch config/status");
	ASSERT_NE(menu, std::string::npos) << screen;
	EXPECT_NE(help, std::string::npos) << screen;
	EXPECT_LT(menu, help);
	EXPECT_EQ(screen.find("\"e\" - Not Valid"), std::string::npos) << screen;
}

TEST_F(Console_Login, Role_Chooses_The_Commands_Offered)
{
	const std::string lines = "debug cli\nconfig save\nconfig get\n";
	const struct {
		int Role;
		const char *Debug;
		const char *Save;
	} cases[] = {
		{1, "Cli Check - Begin", "<Warning: Settings Save To File - Failed"},
		{2, "\"debug cli\" - Not Valid (Failed)", "<Warning: Settings Save To File - Failed"},
		{3, "\"debug cli\" - Not Valid (Failed)", "\"config save\" - Not Valid (Failed)"},
		{0, "\"debug cli\" - Not Valid (Failed)", "\"config save\" - Not Valid (Failed)"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.Role);
		const std::string screen = Login(lines, c.Role);
		EXPECT_NE(screen.find(c.Debug), std::string::npos) << screen;
		EXPECT_NE(screen.find(c.Save), std::string::npos) << screen;
		EXPECT_EQ(screen.find("\"config get\" - Not"), std::string::npos);
	}
}

TEST_F(Console_Login, Channel_Lists_Follow_The_Channel_Count)
{
	const std::string lines = "config set channel 12 enable\nconfig set channel 13 enable\nconfig set channel 9 enable\n";
	std::string screen = Login(lines, 1, {"-channels", "12"});
	EXPECT_EQ(screen.find("\"config set channel 12 enable\" - Not"), std::string::npos) << screen;
	EXPECT_NE(screen.find("\"config set channel 13 enable\" - Not Valid (Failed)"), std::string::npos);
	screen = Login(lines, 1);
	EXPECT_NE(screen.find("\"config set channel 9 enable\" - Not Valid (Failed)"), std::string::npos) << screen;
	screen = Login("help full\n", 1, {"-channels", "4"});
	EXPECT_NE(screen.find("\nconfig set channel <1-4> <enable|disable>\n"), std::string::npos);
}

TEST_F(Console_Login, Host_Comes_From_The_Daemon_And_Is_Read_Within_Its_Field)
{
	// The daemon's record wins over the file; its 32-byte text need not end in a zero.
	ZEM_Config_Record_t record;
	ZEM_Config_Set_Defaults(record, 32);
	std::memset(record.Config.Common.Device_Description, 'h', sizeof(record.Config.Common.Device_Description));
	Fake_Daemon_Bytes_t reply(sizeof(record));
	std::memcpy(reply.data(), &record, sizeof(record));
	Fake_Daemon_t daemon(Dir.Path("zem"));
	daemon.Script({{.Reply = reply}});
	const std::string screen = Login("", 3);
	EXPECT_NE(screen.find("\n[alice@" + std::string(32, 'h') + "]>"), std::string::npos) << screen;
	ASSERT_FALSE(daemon.Requests().empty());
	EXPECT_EQ(daemon.Requests()[0][0], Fake_Daemon_Int(5));
}

// A terminal whose first key waits until the session's parent has gone.
class Orphan_Terminal_t : public Script_Terminal_t {
public:
	Orphan_Terminal_t(int go_fd, pid_t parent) : Script_Terminal_t("exit\ny"), Go(go_fd), Parent(parent) {}
	int Byte_Read() override
	{
		if (!Waited) {
			Waited = true;
			(void)!write(Go, "g", 1);
			for (int i = 0; i < 500 && getppid() == Parent; i++)
				usleep(10000);
		}
		return Script_Terminal_t::Byte_Read();
	}
	int Go;
	pid_t Parent;
	bool Waited = false;
};

TEST_F(Console_Login, Logout_Kills_Nobody_Once_The_Login_Shell_Is_Gone)
{
	// This process takes the orphaned session over, as a reaper would.
	if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
		GTEST_SKIP() << "this process cannot become a child subreaper (" << std::strerror(errno)
			     << "): qemu-user does not pass PR_SET_CHILD_SUBREAPER on";
	int go[2], result[2];
	ASSERT_EQ(pipe(go), 0);
	ASSERT_EQ(pipe(result), 0);
	const std::string config = Dir.Path("zem.cfg");
	const pid_t shell = fork();
	if (shell == 0) {
		if (fork() == 0) {
			const char *argv[] = {"kelto_test", "-ctrl", "-config", config.c_str()};
			AT91_IRQ_Test_Main_Arg arg;
			arg.Parse(4, argv, stderr);
			arg.Defaults_Fill();
			Recording_Runner_t runner;
			Command_Runner_Scope_t scope(runner);
			Captured_t out;
			Orphan_Terminal_t terminal(go[1], getppid());
			AT91_IRQ_Test_Processor_Cli_t program(&terminal, out.File);
			program.Main_Arg = &arg;
			program.Current_User = [] { return Console_User_t{"alice", 1}; };
			program.Driver_Path = "/nonexistent/kelto";
			program.Console_Loop(true, 0);
			char answer = program.Logout ? 'n' : '0';
			for (const std::string &t : runner.Texts())
				if (t.starts_with("kill"))
					answer = 'k';
			(void)!write(result[1], &answer, 1);
			_exit(0);
		}
		char c;
		(void)!read(go[0], &c, 1);
		_exit(0); // the login shell ends before the user leaves
	}
	int status;
	ASSERT_EQ(waitpid(shell, &status, 0), shell);
	char answer = 0;
	ASSERT_EQ(read(result[0], &answer, 1), 1);
	EXPECT_EQ(answer, 'n');
	while (waitpid(-1, nullptr, 0) > 0) {
	}
	prctl(PR_SET_CHILD_SUBREAPER, 0);
	for (int fd : {go[0], go[1], result[0], result[1]})
		close(fd);
}

TEST(Console_User, Roles_Map_To_Levels)
{
	EXPECT_EQ(Console_Access_Level(1), 0);
	EXPECT_EQ(Console_Access_Level(2), 100);
	EXPECT_EQ(Console_Access_Level(3), 1000);
	EXPECT_EQ(Console_Access_Level(0), 1000);
	EXPECT_EQ(Console_Access_Level(7), 1000);
}

} // namespace

namespace {

using Console_Admission = Console_Login;

// A stand-in console session: a process whose command line is the program's with -ctrl, that
// runs until its input closes. The program it runs is a shell, or, for a process that only
// calls itself the program, cat. A named shell gives itself the program's name in the kernel.
class Session_Process_t {
public:
	explicit Session_Process_t(const char *mode = "-ctrl", bool impostor = false, bool named = false)
	{
		int ends[2];
		if (::pipe2(ends, O_CLOEXEC) != 0)
			return;
		Pid = ::fork();
		if (Pid == 0) {
			::dup2(ends[0], 0);
			::close(ends[0]);
			::close(ends[1]);
			const char *script = named ? "printf kelto_test >/proc/$$/comm; read line" : "read line";
			const char *shell[] = {"/tmp/kelto_test", "-c", script, mode, nullptr};
			const char *cat[] = {"/tmp/kelto_test", "--", "-", mode, nullptr};
			if (impostor)
				::execvp("cat", const_cast<char *const *>(cat));
			else
				::execv("/bin/sh", const_cast<char *const *>(shell));
			::_exit(127);
		}
		::close(ends[0]);
		Input = ends[1];
		// Counted only once the program runs under its own command line.
		const std::string cmdline = "/proc/" + std::to_string(Pid) + "/cmdline";
		for (int i = 0; i < 3000 && Temp_Dir_t::Read(cmdline).rfind("/tmp/kelto_test", 0) != 0; ++i)
			::usleep(10000);
		const std::string comm = "/proc/" + std::to_string(Pid) + "/comm";
		for (int i = 0; named && i < 3000 && Temp_Dir_t::Read(comm) != "kelto_test\n"; ++i)
			::usleep(10000);
	}
	// What the process runs, as the kernel shows it.
	std::string Exe() const
	{
		std::error_code error;
		return std::filesystem::read_symlink("/proc/" + std::to_string(Pid) + "/exe", error).string();
	}
	~Session_Process_t() { Close(true); }
	// Ends the session; without reap it stays a zombie until the destructor.
	void Close(bool reap)
	{
		if (Input >= 0)
			::close(Input);
		Input = -1;
		if (reap && Pid > 0) {
			::waitpid(Pid, nullptr, 0);
			Pid = -1;
		}
	}
	bool Ended() const
	{
		const std::string stat = Temp_Dir_t::Read("/proc/" + std::to_string(Pid) + "/stat");
		const std::size_t close = stat.rfind(')');
		return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
	}
	pid_t Pid = -1;
	int Input = -1;
};

// The sessions are counted from the running processes: this one and three others are admitted,
// a fifth is refused, and a session that has ended (a zombie too) frees its place. Processes of
// the program in another mode, a process of another program that calls itself the program with
// -ctrl, and the count file's content do not count. The count looks at a process folder that
// shows only this test's own children, so that sessions elsewhere on the machine do not count.
TEST_F(Console_Admission, Four_Running_Sessions_At_Most_And_A_Closed_One_Frees_Its_Place)
{
	AT91_IRQ_Test_Processor_Cli_t program(nullptr, stdout);
	const std::string proc = Dir.Path("proc");
	std::filesystem::create_directory(proc);
	program.Paths.Processes = proc;
	auto show = [&](const Session_Process_t &process) {
		std::filesystem::create_directory_symlink("/proc/" + std::to_string(process.Pid),
							  proc + "/" + std::to_string(process.Pid));
	};
	const std::string path = Dir.Path("count");
	Session_Process_t daemon("-daemon");
	show(daemon);
	std::vector<std::unique_ptr<Session_Process_t>> sessions;
	for (int i = 0; i < 3; ++i) {
		sessions.push_back(std::make_unique<Session_Process_t>());
		show(*sessions.back());
	}
	program.Paths.Program = sessions[0]->Exe();
	ASSERT_FALSE(program.Paths.Program.empty());
	std::vector<std::unique_ptr<Session_Process_t>> impostors;
	for (int i = 0; i < 4; ++i) {
		impostors.push_back(std::make_unique<Session_Process_t>("-ctrl", true));
		show(*impostors.back());
		ASSERT_NE(impostors.back()->Exe(), program.Paths.Program) << "the stand-ins run one program";
	}
	Dir.Write("count", "0\n");
	EXPECT_TRUE(program.Session_Admit(path, 4));
	EXPECT_EQ(Temp_Dir_t::Read(path), "4\n");
	EXPECT_TRUE(Runner.Texts().empty()) << "no shell command";

	sessions.push_back(std::make_unique<Session_Process_t>());
	show(*sessions.back());
	EXPECT_FALSE(program.Session_Admit(path, 4)) << "the fifth session";
	EXPECT_EQ(Temp_Dir_t::Read(path), "5\n");

	sessions[1]->Close(false);
	bool ended = false;
	for (int i = 0; i < 3000 && !ended; ++i) {
		ended = sessions[1]->Ended();
		if (!ended)
			::usleep(10000);
	}
	ASSERT_TRUE(ended);
	EXPECT_TRUE(program.Session_Admit(path, 4)) << "a closed session freed its place";
	EXPECT_EQ(Temp_Dir_t::Read(path), "4\n");
}

// A caller that may not see another user's exe link (one that is not root) counts that user's
// process where the kernel's name for it and its first word are the program's; a process that
// only calls itself the program in its arguments does not count.
TEST_F(Console_Admission, Where_The_Program_Is_Hidden_The_Kernels_Name_Decides)
{
	if (::geteuid() != 0)
		GTEST_SKIP() << "needs root, to start processes whose program another user cannot see";
	const std::string proc = Dir.Path("proc");
	std::filesystem::create_directory(proc);
	std::filesystem::permissions(Dir.Path(""), std::filesystem::perms(0755));
	Session_Process_t named("-ctrl", false, true);
	Session_Process_t impostor("-ctrl", true);
	Session_Process_t named_daemon("-daemon", false, true);
	for (const Session_Process_t *process : {&named, &impostor, &named_daemon})
		std::filesystem::create_directory_symlink("/proc/" + std::to_string(process->Pid),
							  proc + "/" + std::to_string(process->Pid));
	ASSERT_EQ(Temp_Dir_t::Read("/proc/" + std::to_string(named.Pid) + "/comm"), "kelto_test\n");
	const pid_t child = ::fork();
	if (child == 0) {
		if (::setgid(65534) != 0 || ::setuid(65534) != 0)
			::_exit(100);
		::_exit(Console_Sessions_Count(proc, "/nowhere/kelto_test"));
	}
	int status = 0;
	ASSERT_EQ(::waitpid(child, &status, 0), child);
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 2) << "this one and the named session";
}

// Where the exe links cannot be read (a process folder that gives none, as a stand-in's may;
// the caller's own among them, or not), the kernel's name and the first word decide: the count
// never falls to admit more sessions.
TEST_F(Console_Admission, Unread_Exe_Links_Fall_Back_To_The_Names)
{
	const std::string proc = Dir.Path("proc");
	auto write = [&](const std::string &pid, std::string_view cmdline, const std::string &stat) {
		std::filesystem::create_directories(proc + "/" + pid);
		Dir.Write("proc/" + pid + "/cmdline", std::string(cmdline));
		Dir.Write("proc/" + pid + "/stat", stat);
	};
	using namespace std::string_view_literals;
	write("101", "/tmp/kelto_test\0-ctrl\0"sv, "101 (kelto_test) S 1");
	write("102", "kelto_test\0-nosfp\0-ctrl\0"sv, "102 (kelto_test) R 1");
	write("103", "sh\0-ctrl\0"sv, "103 (sh) S 1");					  // another program
	write("104", "/tmp/kelto_test\0-ctrl\0"sv, "104 (kelto_test) Z 1");		  // ended
	write("105", "/tmp/kelto_test\0-daemon\0"sv, "105 (kelto_test) S 1");		  // the daemon
	write("106", "/tmp/kelto_test\0-ctrl\0"sv, "106 (python3) S 1");		  // says it is
	write("107", "/usr/bin/python3\0/tmp/kelto_test\0-ctrl\0"sv, "107 (kelto_test) S 1"); // named so
	for (const std::string program : {"", "/tmp/kelto_test"})
		EXPECT_EQ(Console_Sessions_Count(proc, program), 3) << "own program \"" << program << "\"";
}

// A count file that cannot be written is said, and the count from the processes still decides.
TEST_F(Console_Admission, An_Unwritable_Count_File_Is_Said_And_Admits_By_The_Count)
{
	AT91_IRQ_Test_Processor_Cli_t program(nullptr, stdout);
	program.Paths.Processes = Dir.Path("no-proc");
	std::filesystem::create_directory(Dir.Path("dir"));
	const std::string target = Dir.Write("target", "old\n");
	std::filesystem::create_symlink(target, Dir.Path("link"));
	for (const std::string &path : {Dir.Path("missing/i"), Dir.Path("dir"), Dir.Path("link")}) {
		Captured_t out;
		program.Out = out.File;
		EXPECT_TRUE(program.Session_Admit(path, 4)) << path;
		EXPECT_EQ(out.Text(), "ZEM: ERROR: can not write file \"" + path + "\"\n");
		program.Out = stdout;
	}
	EXPECT_EQ(Temp_Dir_t::Read(target), "old\n") << "never written through a link";
	Dir.Write("i", "17 stale\n");
	EXPECT_TRUE(program.Session_Admit(Dir.Path("i"), 4));
	EXPECT_EQ(Temp_Dir_t::Read(Dir.Path("i")), "1\n");
}

// A process folder with four sessions of the program besides this one (written by hand, as
// /proc shows them): the login is refused with the message and starts nothing.
TEST_F(Console_Admission, A_Refusal_Starts_Nothing)
{
	const std::string proc = Dir.Path("proc");
	const std::string kelto = "/tmp/kelto_test";
	auto write = [&](const std::string &pid, std::string_view cmdline, const std::string &stat,
			 const std::string &exe) {
		std::filesystem::create_directories(proc + "/" + pid);
		Dir.Write("proc/" + pid + "/cmdline", std::string(cmdline));
		Dir.Write("proc/" + pid + "/stat", stat);
		std::filesystem::create_symlink(exe, proc + "/" + pid + "/exe");
	};
	using namespace std::string_view_literals;
	write("101", "/tmp/kelto_test\0-ctrl\0"sv, "101 (kelto_test) S 1", kelto);
	write("102", "kelto_test\0-ctrl\0-nosfp\0"sv, "102 (kelto_test) R 1", kelto);
	write("103", "sh\0-ctrl\0"sv, "103 (kelto) (x) S 1", kelto + " (deleted)"); // since replaced
	write("104", "/tmp/kelto_test\0-ctrl\0"sv, "104 (kelto_test) Z 1", kelto);  // ended
	write("105", "/tmp/kelto_test\0-daemon\0"sv, "105 (kelto_test) S 1", kelto); // the daemon
	write("106", "grep\0-c\0kelto_test\0-ctrl\0"sv, "106 (grep) S 1", "/bin/grep"); // not the program
	write("108", "/tmp/kelto_test\0-ctrl\0"sv, "108 (kelto_test) S 1", "/usr/bin/python3"); // says it is
	write("self", "/tmp/kelto_test\0-ctrl\0"sv, "1 (kelto_test) S 1", kelto); // no process number
	EXPECT_EQ(Console_Sessions_Count(proc, kelto), 4);

	const std::string config = Dir.Path("zem.cfg");
	const char *argv[] = {"kelto_test", "-ctrl", "-config", config.c_str()};
	AT91_IRQ_Test_Main_Arg arg;
	ASSERT_TRUE(arg.Parse(4, argv, stderr));
	arg.Defaults_Fill();
	Captured_t out;
	Script_Terminal_t terminal("quit force\n");
	AT91_IRQ_Test_Processor_Cli_t refused(&terminal, out.File);
	refused.Main_Arg = &arg;
	Paths_Set(refused);
	refused.Paths.Processes = proc;
	refused.Paths.Program = kelto;
	write("107", "/tmp/kelto_test\0-ctrl\0"sv, "107 (kelto_test) S 1", kelto);
	Fake_Daemon_t daemon(Dir.Path("zem"));
	EXPECT_EQ(refused.Run(), 0);
	EXPECT_EQ(out.Text(), "ZEM: ERROR: can not get instance (max=4) (too many sessions?)\n");
	EXPECT_EQ(daemon.Connections(), 0);
	EXPECT_EQ(Temp_Dir_t::Read(Dir.Path("i")), "5\n");
}

} // namespace
