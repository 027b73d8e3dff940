#pragma once
// A console session object on a test's folder: a fake daemon socket, a recording runner and
// network system, the session's files in the folder, and the copies prepared as a session
// start leaves them.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/testing/script_terminal.h"
#include "common/testing/captured_output.h"
#include "common/testing/fake_daemon.h"
#include "common/testing/recording_runner.h"
#include "common/testing/temp_dir.h"
#include "common/zem_client.h"
#include "console/processor_cli.h"
#include "daemon/config_file.h"
#include "daemon/testing/recording_network.h"
#include "switch/switch_text.h"

class Console_Session_Test : public ::testing::Test {
protected:
	Temp_Dir_t Dir;
	Recording_Runner_t Runner;
	Command_Runner_Scope_t Scope{Runner};
	Recording_Network_t Net{Dir};
	Network_System_Scope_t Net_Scope{Net};
	ZEM_Client_Setup_t Previous_Setup;
	AT91_IRQ_Test_Main_Arg Arg;
	Captured_t Out;
	Script_Terminal_t Terminal;
	std::unique_ptr<AT91_IRQ_Test_Processor_Cli_t> Program;
	std::string Config_Path;
	// The answers the session's prompts read (Answers).
	std::string Script_Text;
	std::FILE *Script = nullptr;

	void SetUp() override
	{
		ZEM_Client_Setup_t setup;
		setup.Daemon_Path = Dir.Path("zem");
		setup.Syslog_Path = Dir.Path("zel");
		setup.Retry_Wait = [] {};
		Previous_Setup = ZEM_Client_Setup_Set(setup);
		Config_Path = Dir.Path("cfg-option.cfg");
		const char *argv[] = {"-ctrl", "-config", Config_Path.c_str(), "-channels", "4"};
		ASSERT_TRUE(Arg.Parse(5, argv, stderr));
		Arg.Defaults_Fill();
		Program = std::make_unique<AT91_IRQ_Test_Processor_Cli_t>(&Terminal, Out.File);
		Program->Main_Arg = &Arg;
		Program->Paths.Session_Count = Dir.Path("i");
		Program->Paths.Processes = Dir.Path("no-proc");
		Program->Paths.Switch_Exchange = Dir.Path("zem_sw.cfg");
		Program->Paths.Switch_Startup = Dir.Path("mnt_sw.cfg");
		Program->Paths.Config_Startup = Dir.Path("mnt_zem.cfg");
		Program->Driver_Path = Dir.Path("no-kelto");
		Program->Config_Edit = std::make_unique<ZEM_Config_Record_t>(ZEM_Config_Record_Make(4));
		Program->Config_Running = std::make_unique<ZEM_Config_Record_t>(*Program->Config_Edit);
	}
	void TearDown() override
	{
		Program.reset();
		if (Script)
			std::fclose(Script);
		Script = nullptr;
		ZEM_Client_Setup_Set(Previous_Setup);
	}

	// The lines the session's prompts read from now on. A Ctrl_C byte in them stands for the
	// key as a terminal in line mode delivers it: the read waiting there fails with EINTR.
	static constexpr char Ctrl_C = '\x03';
	void Answers(const std::string &text)
	{
		if (Script)
			std::fclose(Script);
		Script_Text = text;
		Script_At = 0;
		if (text.find(Ctrl_C) == std::string::npos) {
			Script = fmemopen(Script_Text.data(), Script_Text.size(), "r");
		} else {
			cookie_io_functions_t functions{};
			functions.read = Script_Read;
			Script = fopencookie(this, "r", functions);
		}
		Program->In = Script;
	}
	std::size_t Script_At = 0;
	// Up to the next Ctrl_C at most, as a terminal hands over what was typed before the key.
	static ssize_t Script_Read(void *cookie, char *buffer, std::size_t size)
	{
		auto *test = static_cast<Console_Session_Test *>(cookie);
		const std::string &text = test->Script_Text;
		if (test->Script_At < text.size() && text[test->Script_At] == Ctrl_C) {
			test->Script_At++;
			errno = EINTR;
			return -1;
		}
		std::size_t n = 0;
		while (n < size && test->Script_At < text.size() && text[test->Script_At] != Ctrl_C)
			buffer[n++] = text[test->Script_At++];
		return static_cast<ssize_t>(n);
	}

	// The switch copies as a session start leaves them: from the daemon's exchange file when
	// good is set, else without an answer.
	void Switch_Fetch(bool good, Fake_Daemon_t *daemon)
	{
		if (good) {
			const SW_Config_Struct_t record = Fetched_Switch();
			ASSERT_EQ(Switch_Config_Text_Save(record, Program->Paths.Switch_Exchange.c_str()), 1);
			daemon->Script({{.Reply = Fake_Daemon_Int(1)}});
		}
		EXPECT_EQ(Program->Switch_Config_Fetch(), good);
		std::remove(Program->Paths.Switch_Exchange.c_str());
	}

	// The daemon's answer to an apply's read of its record (code 5).
	static Fake_Daemon_Script_t Record_Reply(const ZEM_Config_Record_t &record)
	{
		const auto *bytes = reinterpret_cast<const uint8_t *>(&record);
		return {{.Reply = Fake_Daemon_Bytes_t(bytes, bytes + sizeof(record))}};
	}
	// The switch record a good Switch_Fetch leaves in the copies.
	static SW_Config_Struct_t Fetched_Switch()
	{
		SW_Config_Struct_t record;
		Switch_Config_Defaults_Set(record);
		record.Max_Frame_Size = 1;
		return record;
	}
	// The daemon's answer to an apply's read of its switch record (code 60): the exchange file.
	void Daemon_Switch(const SW_Config_Struct_t &record, Fake_Daemon_t &daemon)
	{
		ASSERT_EQ(Switch_Config_Text_Save(record, Program->Paths.Switch_Exchange.c_str()), 1);
		daemon.Script({{.Reply = Fake_Daemon_Int(1)}});
	}

	// The first request int of each connection.
	static std::vector<int32_t> Codes(const Fake_Daemon_t &daemon) { return daemon.Codes(); }
};
