#pragma once
// A door's operation run while the test holds the doors' turn on the daemon's socket: the door
// must wait for the turn, and go on once it is let go.
//
//   EXPECT_TRUE(Turn_Held_Run(path, [&] { return Door(); }, [&] { return daemon.Connections() == 0; }));

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "common/zem_client.h"

// `door` runs in another thread while this one holds the turn and does `meanwhile`; some 150 ms
// on, the door must not have finished and `quiet` must hold. A busy machine can only make that
// check miss a door that did not wait, never fail one that did. Then the turn is let go; what
// `door` returned.
inline bool Turn_Held_Run(const std::string &daemon_path, const std::function<bool()> &door,
			  const std::function<bool()> &quiet, const std::function<void()> &meanwhile = [] {})
{
	std::optional<ZEM_Client_Config_Turn_t> turn(std::in_place, daemon_path);
	EXPECT_TRUE(turn->Held());
	std::atomic<bool> finished = false;
	bool result = false;
	std::thread thread([&] {
		result = door();
		finished = true;
	});
	meanwhile();
	std::this_thread::sleep_for(std::chrono::milliseconds(150));
	EXPECT_FALSE(finished) << "the door went on during another's turn";
	EXPECT_TRUE(quiet()) << "the door went on during another's turn";
	turn.reset();
	thread.join();
	return result;
}
