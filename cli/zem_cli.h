#pragma once
// The device console: a session for one user at an access level, the device command tree, and
// an Execute that hands each matched line to the group handler of its first word, falls back to
// the built-in commands and applies the edited configuration after a changing command. The
// handlers, the pending-changes check and the apply step are hooks that the device program's
// control class fills in.

#include <cstdint>
#include <string>

#include "cli/cli.h"
#include "cli/cli_command_id.h"

// A session's tree: admits only the commands whose level allows the session's Level.
class ZEM_Cli_Command_Tree_t : public Cli_Command_Tree_t {
public:
	explicit ZEM_Cli_Command_Tree_t(int level = ZEM_Cli_Access_Level_root) : Level(level) {}
	// A command above the session's rights is destroyed at once.
	void Command_Add(Cli_Command_Abstract_t *command) override;

	int Level;
};

class ZEM_Cli_t : public Cli_t {
public:
	using Cli_t::Cli_t;

	// The device's command set (for Channels_Max channels), then the built-ins.
	void Tree_Build(Cli_Command_Tree_t &tree, int option) override;
	void Execute(const char *line, int length, Cli_Command_Tree_t &tree, bool report, bool check) override;
	void Welcome_Print() override;
	void Exit_Print() override;

	// Group handlers: nonzero (or Realized set) when the line was carried out; in check mode
	// they change and print nothing.
	virtual int Execute_Config(const Cli_Command_Abstract_t &, bool) { return 0; }
	virtual int Execute_Status(const Cli_Command_Abstract_t &, bool) { return 0; }
	virtual int Execute_Switch(const Cli_Command_Abstract_t &, bool) { return 0; }
	virtual int Execute_LSwitch(const Cli_Command_Abstract_t &, bool) { return 0; }
	virtual int Execute_Syslog(const Cli_Command_Abstract_t &, bool) { return 0; }
	virtual int Execute_Users(const Cli_Command_Abstract_t &, bool) { return 0; }
	virtual int Execute_Statistics(const Cli_Command_Abstract_t &, bool) { return 0; }
	virtual int Execute_Monitor(const Cli_Command_Abstract_t &, bool) { return 0; }
	virtual int Execute_Device(const Cli_Command_Abstract_t &, bool) { return 0; }
	virtual int Execute_Software(const Cli_Command_Abstract_t &, bool) { return 0; }
	virtual int Execute_Debug(Cli_Command_Tree_t &, const Cli_Command_Abstract_t &, bool) { return 0; }
	virtual int Execute_Help(const Cli_Command_Abstract_t &, bool) { return 0; }
	virtual int Execute_Menu(const Cli_Command_Abstract_t &, bool) { return 0; }
	virtual int Execute_Time(const Cli_Command_Abstract_t &, bool) { return 0; }
	virtual int Execute_Route(const Cli_Command_Abstract_t &, bool) { return 0; }
	virtual int Execute_Reload(const Cli_Command_Abstract_t &, bool) { return 0; }
	virtual int Execute_Changes(const Cli_Command_Abstract_t &, bool) { return 0; }
	virtual int Execute_Other(const Cli_Command_Abstract_t &, bool) { return 0; }
	// Whether the edited configuration differs from the running one.
	virtual bool Changes_Pending() { return false; }
	// Applies the edited configuration.
	virtual void Changes_Apply() {}

	// One console session: prompt "[user@host]>" ("[user]>" without a host), the tree of the
	// level, keys until exit or quit; logout gets Logout. The option reaches Tree_Build.
	virtual void Run_Session(const std::string &host, const std::string &user, int level, bool report,
				 uint8_t option, uint8_t *logout);

	uint8_t Apply_Auto = 1;
	uint8_t Apply_Force = 0;
	int Channels_Max = 8;

private:
	int Dispatch(const std::string &first_word, Cli_Command_Tree_t &tree, const Cli_Command_Abstract_t &command,
		     bool check);
	void Apply_Follow_Up(const Cli_Command_Abstract_t &command, bool check);
};
