#pragma once
// Where every message of the syslog agent goes: one RFC 5424 datagram to the remote server and
// one line appended to each of the two message files, which rotate into a ".0" predecessor past
// 200000 bytes. One lock covers a whole record (line, datagram, both files), so that records of
// the agent's two threads never mix.

#include <netinet/in.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "common/config_record.h"

struct Syslog_Record_t {
	char Name[32];   // APP-NAME
	int Facility;    // already shifted into PRI position
	int Severity;
	char Text[900];  // NUL-terminated
};

constexpr int Syslog_Facility_Daemon = 24;
constexpr int Syslog_Severity_Info = 6;
constexpr int Syslog_Severity_Alert = 1;
constexpr std::size_t Syslog_Text_Max = 254;
constexpr long Syslog_File_Limit = 200000;
constexpr std::size_t Syslog_Header_Max = 299;
constexpr std::size_t Syslog_Line_Max = 1023;
constexpr std::size_t Syslog_Hostname_Max = 255;
constexpr std::size_t Syslog_App_Name_Max = 48;

struct Syslog_Output_Setup_t {
	std::string Files[2] = {"/zem/zem_messages", "/mnt/zem_messages"};
	std::function<void()> Clear_Wait;          // each of the clear's two pauses; empty: 1 s
	std::function<std::time_t()> Now;          // empty: the system clock
	std::function<std::string()> Hostname;     // empty: the system host name
};

// The remote line's parts.
// Local date and time with the offset of the local time in force: 2024-12-13T08:05:09+03:00.
std::string Syslog_Timestamp_Make(std::time_t now);
// PRINTUSASCII without blanks (others become '_'), at most 255 characters; "-" when empty.
std::string Syslog_Hostname_Clean(std::string_view name);
std::string Syslog_Hostname_Get();
std::string Syslog_Procid_Make(long pid);
// "<PRI>1 TIMESTAMP HOSTNAME APP-NAME PROCID MSGID"; a host name too long for the 299-character
// header is shortened, so that every field stays whole.
std::string Syslog_Header_Make(int pri, const std::string &timestamp, const std::string &hostname,
			       std::string_view app_name, const std::string &procid,
			       std::string_view msgid);
// HEADER " - " MSG, at most 1023 characters (only MSG is cut).
std::string Syslog_Line_Make(const Syslog_Record_t &record, std::time_t now,
			     const std::string &hostname, long pid);
// The message-file line: "Dec 13 08:05:09 Brisa_ZEM ZEM_mini[24]: Channel 1: Link Up\n".
std::string Syslog_File_Line_Make(const Syslog_Record_t &record, std::time_t now);

class Syslog_Output_t {
public:
	explicit Syslog_Output_t(Syslog_Output_Setup_t setup = {});
	~Syslog_Output_t();
	Syslog_Output_t(const Syslog_Output_t &) = delete;
	Syslog_Output_t &operator=(const Syslog_Output_t &) = delete;

	// The event makers: "ZEM_mini", facility 24, the formatted text cut to 254 characters with
	// its control characters made blanks.
	void Syslog_Event_Send(int severity, const char *format, ...)
		__attribute__((format(printf, 3, 4)));
	void Syslog_Record_Send(const Syslog_Record_t &record);
	// Empties the message files; records that arrive meanwhile miss the files (not the server).
	void Syslog_Files_Clear();

	void Syslog_Addr_Set(const ZEM_Config_Record_t &config);
	bool init_UDP();
	bool Syslog_UDP_Close();
	// Local time becomes UTC shifted by zone hours (TZ "GMT%+d" of the negated zone); under the
	// record lock, so that no record is formatted meanwhile.
	void Time_Zone_Set(int zone);

private:
	void Syslog_Record_File_Write(const Syslog_Record_t &record, std::time_t now, int file);
	void Syslog_Line_Send(const Syslog_Record_t &record, std::time_t now);
	void Syslog_UDP_Send(std::string_view line);
	void Clear_Pause() const;

	Syslog_Output_Setup_t Options;
	std::mutex Record_Lock;
	std::FILE *Slots[2] = {nullptr, nullptr};
	// Set by a failed write and said once; the next line that goes in clears it.
	bool Write_Failed[2] = {false, false};
	std::atomic<bool> Clearing{false};
	int Socket = -1;
	sockaddr_in Local{};
	sockaddr_in Remote{};
};
