#pragma once
// A scripted stand-in for /dev/kelto: records every open, request and close,
// answers each request from a script (results per code, reply bytes per code)
// and checks that a request only touches a live descriptor. Tests of anything
// that drives the driver install it in place of the system device.

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "hardware/kelto_device.h"
#include "kelto_ioctl.h"

class Fake_KELTO_Device_t : public KELTO_Device_t {
public:
	struct Request_t {
		int Fd;
		unsigned Code;
		bool Null_Argument;
		std::vector<uint8_t> Argument; // the table's size of bytes, as the caller passed them
	};

	// Opens that fail before the next one succeeds (-1: every open fails).
	int Open_Failures = 0;
	// Results per code, used up one by one; a code without a script succeeds.
	std::map<unsigned, std::deque<int>> Results;
	// Bytes written into the caller's argument when a request of the code succeeds.
	std::map<unsigned, std::vector<uint8_t>> Replies;
	// Called for every successful request after the reply bytes: the argument as the
	// caller gave it, its table size. Stands for the driver's own answer.
	std::function<void(unsigned code, void *argument, size_t size)> Serve;

	std::vector<Request_t> Requests;
	std::vector<int> Opened;
	std::vector<int> Closed;
	int Open_Attempts = 0;
	// Requests that reached a descriptor not open at that moment.
	int Dead_Requests = 0;

	int Open(const char *) override
	{
		std::lock_guard<std::mutex> guard(Lock);
		Open_Attempts++;
		if (Open_Failures != 0) {
			if (Open_Failures > 0)
				Open_Failures--;
			errno = ENOENT;
			return -1;
		}
		const int fd = Next_Fd++;
		Live.insert(fd);
		Opened.push_back(fd);
		return fd;
	}

	int Ioctl(int fd, unsigned long request, void *argument) override
	{
		std::lock_guard<std::mutex> guard(Lock);
		if (!Live.count(fd)) {
			if (fd >= 0)
				Dead_Requests++;
			errno = EBADF;
			return -1;
		}
		const unsigned code = static_cast<unsigned>(request);
		const kelto_ioctl_request *entry = kelto_ioctl_request_find(code);
		const size_t size = entry ? entry->size : 0;
		Request_t r{fd, code, argument == nullptr, {}};
		if (argument && size)
			r.Argument.assign(static_cast<uint8_t *>(argument),
					  static_cast<uint8_t *>(argument) + size);
		Requests.push_back(r);
		int result = 0;
		auto script = Results.find(code);
		if (script != Results.end() && !script->second.empty()) {
			result = script->second.front();
			script->second.pop_front();
		}
		if (result < 0) {
			errno = EPERM;
			return -1;
		}
		if (argument) {
			auto reply = Replies.find(code);
			if (reply != Replies.end())
				std::memcpy(argument, reply->second.data(), reply->second.size());
			if (Serve)
				Serve(code, argument, size);
		}
		return result;
	}

	ssize_t Read(int fd, void *buffer, size_t count) override
	{
		std::lock_guard<std::mutex> guard(Lock);
		if (!Live.count(fd)) {
			errno = EBADF;
			return -1;
		}
		std::memset(buffer, 0, count);
		return static_cast<ssize_t>(count);
	}

	int Close(int fd) override
	{
		std::lock_guard<std::mutex> guard(Lock);
		if (!Live.erase(fd)) {
			errno = EBADF;
			return -1;
		}
		Closed.push_back(fd);
		return 0;
	}

	// The codes of the requests so far, in order.
	std::vector<unsigned> Codes() const
	{
		std::vector<unsigned> codes;
		for (const Request_t &r : Requests)
			codes.push_back(r.Code);
		return codes;
	}

	bool Is_Open(int fd) const { return Live.count(fd) != 0; }

private:
	std::mutex Lock;
	std::set<int> Live;
	int Next_Fd = 100;
};
