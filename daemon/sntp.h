#pragma once
// The system's own SNTP client: one query of the 48-byte NTP message, the clock set from the
// server's transmit time.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>

// The first byte of the request: leap indicator 3 (clock not synchronised), version 3,
// mode 1 (symmetric active); a server answers it in mode 2.
constexpr uint8_t NTP_Request_First_Byte = 0xD9;
constexpr uint32_t NTP_Unix_Epoch_Offset = 2208988800u; // seconds from 1900 to 1970

struct NTP_Query_Setup_t {
	uint16_t Port = 123;
	int Attempts = 5;
	std::chrono::milliseconds Wait{100}; // for a reply, per attempt
	uint8_t First_Byte = NTP_Request_First_Byte;
	// Sets the clock (microseconds 0); empty: the system clock.
	std::function<bool(time_t)> Clock_Set;
	std::FILE *Out = stdout;
};

constexpr std::size_t NTP_Message_Size = 48;

// Whether a datagram answers the request sent (see below); the server's transmit time as Unix
// seconds when it does.
bool NTP_Reply_Time(const uint8_t *reply, std::size_t length, const uint8_t (&request)[NTP_Message_Size],
		    time_t &unix_time);

// Resolves the server, sends up to Attempts requests from a socket connected to it, and takes
// the first reply that answers this request: 48 bytes, mode 4 (server) or 2 (symmetric
// passive), a nonzero stratum and transmit time, and our transmit time as its originate time.
// True when the clock was set; a refused set is printed as a failure and ends the query.
bool NTP_Time_Update(const char *server, const NTP_Query_Setup_t &setup = {});
