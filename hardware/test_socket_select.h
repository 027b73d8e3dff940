#pragma once
// Debug test traffic of the hardware debug menu: ten UDP sockets on ports 40000 to 40009 watched
// by one thread that reports every datagram, and a sender of one datagram to each port.

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <pthread.h>
#include <string>

class Test_Socket_Select_t {
public:
	static constexpr int Sockets = 10;
	static constexpr int Port_First = 40000;
	static constexpr int Buffer_Size = 2000;
	static constexpr int Datagram_Size = 1450;

	// The thread reports to out.
	explicit Test_Socket_Select_t(std::FILE *out) : Out(out) {}
	Test_Socket_Select_t(const Test_Socket_Select_t &) = delete;
	Test_Socket_Select_t &operator=(const Test_Socket_Select_t &) = delete;
	// A running thread is stopped and joined, its sockets closed.
	~Test_Socket_Select_t();

	// Opens and binds the sockets and starts the thread; refused while it runs.
	bool Init();
	// Stops and joins the thread and closes the sockets; refused without a thread.
	bool Close();
	// One datagram of Datagram_Size zero bytes to each port of Test_Address.
	void Test();
	bool Running() const { return Thread_Started; }

	// Where Test sends.
	std::string Test_Address = "192.168.2.129";

private:
	static void *Thread_Func(void *self);
	void Thread_Run();
	void Sockets_Close();

	std::FILE *Out;
	pthread_t Thread{};
	bool Thread_Started = false;
	std::atomic<int> Stop{0};
	std::array<int, Sockets> RX_Socket{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};
