#pragma once
// Runs a test body in a child process inside a network namespace of its own, with a veth
// pair whose one end is named eth0 (the other "zpeer0"), so that interface and route code
// acts on real interfaces without ever touching the machine's own. Needs root; where a
// namespace cannot be made the result says to skip.
//
//   const Private_Network_Result_t r = Private_Network_Run([] { ...; return std::string(); });
//   if (r.Skipped) GTEST_SKIP() << r.Message;
//   EXPECT_EQ(r.Message, "");          // the body's complaint, empty when all held

#include <functional>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/command_runner.h"
#include "common/testing/child_run.h"

struct Private_Network_Result_t {
	bool Skipped = false;
	std::string Message;
};

inline Private_Network_Result_t Private_Network_Run(const std::function<std::string()> &body)
{
	if (::geteuid() != 0)
		return {true, "needs root for a private network namespace"};
	const Child_Run_Result_t result = Child_Run([&] {
		// Nothing runs unless the namespace is really our own.
		if (::unshare(CLONE_NEWNET) != 0)
			return std::string("SKIP: no network namespace here");
		if (Command_Exec({"ip", "link", "add", "eth0", "type", "veth", "peer", "name", "zpeer0"}) != 0 ||
		    Command_Exec({"ip", "link", "set", "zpeer0", "up"}) != 0 ||
		    Command_Exec({"ip", "link", "set", "eth0", "up"}) != 0)
			return std::string("SKIP: no veth pair here");
		return body();
	});
	return {result.Skipped, result.Message};
}
