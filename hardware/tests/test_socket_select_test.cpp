// The debug test traffic on loopback inside a private network namespace, so that ports 40000 to
// 40009 are the test's own.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>

#include "daemon/testing/private_network.h"
#include "hardware/test_socket_select.h"

namespace {

// The flush pushes buffered output down to the file before it is read back. pread takes its own
// offset and leaves the stream's position alone, so the object under test can go on appending to
// the same file afterwards.
std::string Text_Of(std::FILE *file)
{
	std::fflush(file);
	std::string text;
	char buffer[4096];
	off_t at = 0;
	ssize_t n;
	while ((n = ::pread(fileno(file), buffer, sizeof(buffer), at)) > 0) {
		text.append(buffer, static_cast<std::size_t>(n));
		at += n;
	}
	return text;
}

// Stepping one character past each hit counts overlapping matches too.
int Count(const std::string &text, const std::string &what)
{
	int n = 0;
	for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
		n++;
	return n;
}

// Returns an empty string when every check held, otherwise the complaints with the captured log
// below them.
std::string Exchange_Body()
{
	if (Command_Exec({"ip", "link", "set", "lo", "up"}) != 0)
		return "SKIP: no loopback in the namespace";
	std::FILE *out = std::tmpfile();
	std::string complaint;
	{
		Test_Socket_Select_t select(out);
		select.Test_Address = "127.0.0.1";
		if (!select.Init())
			return "Init failed: " + Text_Of(out);
		if (select.Init())
			complaint += "a second Init was taken; ";
		// Polls up to 100 times, 100 ms apart, so about 10 seconds at worst. Running out of time
		// is no error here: the missing events show up in the line counts below.
		select.Test();
		// The thread reads each datagram within a second of its arrival.
		for (int i = 0; i < 100 && Count(Text_Of(out), " Event\n") < 10; i++)
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		if (!select.Close())
			complaint += "Close failed; ";
		if (select.Close())
			complaint += "a second Close was taken; ";
	}
	// Taken after the block so it also holds what the destructor wrote, and before the next object
	// logs to the same file, which would break the exactly-once counts.
	const std::string text = Text_Of(out);
	for (int i = 0; i < 10; i++) {
		const std::string port = std::to_string(40000 + i);
		const std::string socket = "[" + std::to_string(i) + "]";
		for (const std::string &line :
		     {"Test_Socket_Select_Init: Test_Socket_Select_RX_Socket" + socket + "[Port=" + port + "] - Ok\n",
		      "Test_Socket_Select_Test: sendto(...,ip=\"127.0.0.1\",port=" + port + ",...) = 1450\n",
		      "Test_Socket_Select_Thread_Func: Socket" + socket + " Event\n",
		      "Test_Socket_Select_Thread_Func: Socket" + socket + ": recvfrom(...)=1450\n"})
			if (Count(text, line) != 1)
				complaint += "not once: " + line;
	}
	for (const char *line : {"Test_Socket_Select_Init: Test_Socket_Select_Thread_Handle!=NULL - Failed\n",
				 "Test_Socket_Select_Close: pthread_join(...) - Ok\n",
				 "Test_Socket_Select_Close: Test_Socket_Select_Thread_Handle==NULL - Failed\n",
				 "Test_Socket_Select_Thread_Func: - End\n"})
		if (Count(text, line) != 1)
			complaint += std::string("not once: ") + line;

	// An object that goes while its thread runs stops it and frees the ports.
	{
		Test_Socket_Select_t running(out);
		running.Init();
	}
	// A fresh file keeps the earlier objects' lines out of the count of ten successful port lines.
	std::FILE *again_out = std::tmpfile();
	{
		Test_Socket_Select_t again(again_out);
		again.Init();
		if (Count(Text_Of(again_out), "] - Ok\n") != 10)
			complaint += "ports not freed by the destructor: " + Text_Of(again_out);
	}
	std::fclose(again_out);
	std::fclose(out);
	return complaint.empty() ? complaint : complaint + "\n" + text;
}

TEST(Test_Socket_Select, Ten_Datagrams_On_Loopback_Give_Ten_Events_And_The_Thread_Ends_With_Its_Object)
{
	const Private_Network_Result_t r = Private_Network_Run(Exchange_Body);
	if (r.Skipped)
		GTEST_SKIP() << r.Message;
	EXPECT_EQ(r.Message, "");
}

} // namespace
