#pragma once
// The settings menus against the real command server (with a fake program object behind it):
// scripted answers in, the screen out, and the record the daemon holds after the menu left.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "common/console_input.h"
#include "common/socket_cmd.h"
#include "common/testing/listen_wait.h"
#include "console/settings_menu.h"
#include "console/tests/console_fixture.h"
#include "daemon/records.h"
#include "daemon/socket_server.h"
#include "daemon/testing/fake_socket_program.h"

// A settings menu as the device menu calls it.
using Settings_Menu_Function_t = void (*)(AT91_IRQ_Test_Processor_Cli_t &, ZEM_Config_Record_t &,
					  const Console_User_t &, uint8_t *);

class Settings_Menu_Session_Test : public Console_Session_Test {
protected:
	using Menu_Function_t = Settings_Menu_Function_t;

	Fake_Program_t Daemon;
	std::optional<ZEM_Socket_Server_t> Server;
	std::thread Server_Thread;
	Console_User_t User{"tester", 1};
	ZEM_Config_Record_t Edit{};
	// What the daemon held before the menu ran, another door's change (DSCP) in it: a record no
	// menu sends whole; a menu's change goes onto it.
	ZEM_Config_Record_t Untouched{};

	void SetUp() override
	{
		Console_Session_Test::SetUp();
		ZEM_Records_Prepare(4);
		Daemon.Channels = 4;
		Daemon.Driver_Object.KELTO_Handle_Open();
		Server.emplace(Daemon, ZEM_Socket_Server_t::Setup_t{.Path = Dir.Path("zem")});
		Server_Thread = std::thread([this] { Server->Run(); });
		ASSERT_TRUE(Listen_Wait(Dir.Path("zem")));
		Edit = ZEM_Config_Record_Make(4);
		ZEM_Config_Channels_Disable_From(Edit, 4);
		Untouched = Edit;
		Untouched.Config.Common.DSCP = 61;
		ZEM_Config_Current = Untouched;
		Console_Range_Channels.Text_Set("1-4", 1, 4, Out.File);
		Console_Range_Eth.Text_Set("1-4", 1, 4, Out.File);
	}
	void TearDown() override
	{
		for (int i = 0; i < 50 && !ZEM_Client_Cmd(Dir.Path("zem"), ZEM_SOCKET_CMD_ENUM_zem_exit); i++)
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		Server_Thread.join();
		Server.reset();
		Console_Session_Test::TearDown();
	}
	// Runs a menu on Edit with the answers; the screen it printed.
	std::string Run(Menu_Function_t menu, const std::string &answers, uint8_t &force_exit)
	{
		Answers(answers);
		const std::size_t before = Out.Text().size();
		menu(*Program, Edit, User, &force_exit);
		return Out.Text().substr(before);
	}
	// The daemon's current record once every request before this one was served.
	const ZEM_Config_Record_t &Daemon_Record()
	{
		EXPECT_TRUE(ZEM_Client_Cmd(Dir.Path("zem"), ZEM_SOCKET_CMD_ENUM_zem_ack));
		return ZEM_Config_Current;
	}
	// The places where two records differ, by part and offset ("Common+316", "Channel[2]+21",
	// "Ex+4"); empty when they are equal.
	static std::string Record_Diff(const ZEM_Config_Record_t &expected, const ZEM_Config_Record_t &actual)
	{
		std::string diff;
		const auto *a = reinterpret_cast<const uint8_t *>(&expected);
		const auto *b = reinterpret_cast<const uint8_t *>(&actual);
		const std::size_t common = offsetof(ZEM_Config_Record_t, Config) + offsetof(ZEM_Config_Struct_t, Common);
		const std::size_t channels =
			offsetof(ZEM_Config_Record_t, Config) + offsetof(ZEM_Config_Struct_t, Channels);
		const std::size_t channel_size = sizeof(ZEM_Config_Channel_Struct_t);
		for (std::size_t i = 0; i < sizeof(ZEM_Config_Record_t); i++) {
			if (a[i] == b[i])
				continue;
			char place[48];
			if (i >= common && i < common + sizeof(ZEM_Config_Common_Struct_t))
				std::snprintf(place, sizeof(place), "Common+%zu ", i - common);
			else if (i >= channels && i < channels + ZEM_CHANNELS_MAX * channel_size)
				std::snprintf(place, sizeof(place), "Channel[%zu]+%zu ", (i - channels) / channel_size,
					      (i - channels) % channel_size);
			else
				std::snprintf(place, sizeof(place), "Record+%zu ", i);
			diff += place;
		}
		return diff;
	}
	static int Count(const std::string &text, const std::string &what)
	{
		int n = 0;
		for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
			n++;
		return n;
	}
};
