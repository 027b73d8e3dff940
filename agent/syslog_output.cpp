/*
 * Turns an event into a record and delivers it as one UDP datagram and as one line in each
 * configured message file. Syslog_Event_Send formats the text and passes it to Syslog_Record_Send,
 * which takes Record_Lock, reads the clock once and runs the remote and file steps under it.
 * Syslog_Addr_Set has to come before init_UDP, since the bind uses the local address stored there.
 * While no socket is open the remote line is skipped and the files are still written.
 */
#include "agent/syslog_output.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "common/file_read.h"
#include "common/file_replace.h"
#include "common/fixed_text.h"
#include "common/zem_client.h"

namespace {

constexpr const char *App_Name = "ZEM_mini";
constexpr const char *File_Host = "Brisa_ZEM";

std::tm Local_Time(std::time_t now)
{
	std::tm tm{};
	::localtime_r(&now, &tm);
	return tm;
}

// New files are 0644 whatever the process's mask would allow beyond that.
std::FILE *Open_0644(const std::string &path, int flags, const char *mode)
{
	// A FIFO or a device in the file's place is no message file: refused, never waited on.
	const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | flags, 0644);
	if (fd < 0)
		return nullptr;
	// The check is made on the open descriptor, not on the path, so the file examined is the one
	// written to.
	struct stat info {};
	if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
		::close(fd);
		return nullptr;
	}
	::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
	// From here the stream owns the descriptor and fclose closes it; only when fdopen fails must
	// it be closed by hand.
	std::FILE *file = ::fdopen(fd, mode);
	if (!file)
		::close(fd);
	return file;
}

std::FILE *Append_Open(const std::string &path) { return Open_0644(path, O_APPEND, "a"); }
std::FILE *Truncate_Open(const std::string &path) { return Open_0644(path, O_TRUNC, "w"); }

// The whole file and a NUL behind it, as the predecessor; a failure leaves the old predecessor
// and the file as they were.
bool Rotate(const std::string &path, const std::string &predecessor)
{
	std::FILE *in = File_Open_Regular_Stream(path.c_str());
	if (!in)
		return false;
	std::vector<char> content;
	bool ok = std::fseek(in, 0, SEEK_END) == 0;
	const long size = ok ? std::ftell(in) : -1;
	// An empty file counts as a failure, so it never replaces a predecessor that has content.
	ok = size > 0 && std::fseek(in, 0, SEEK_SET) == 0;
	if (ok) {
		// The extra zero byte becomes the closing NUL: a file of 200050 bytes gives a predecessor
		// of 200051.
		content.assign(static_cast<std::size_t>(size) + 1, '\0');
		ok = std::fread(content.data(), 1, static_cast<std::size_t>(size), in) ==
		     static_cast<std::size_t>(size);
	}
	std::fclose(in);
	if (!ok)
		return false;
	return File_Replace(predecessor, std::string_view(content.data(), content.size()));
}

// Appends the whole line or nothing: what a full folder let through is cut off again, so that
// no torn line is left for the next one to be glued onto. The file's size after it, -1 on failure
// (64 bits: the board's long would turn a size past 2 GiB into a failure).
std::int64_t Line_Append(int fd, std::string_view line)
{
	// The size before the write is both the point to cut back to and the base of the result. If 50
	// bytes of an 80-byte line fit behind 1000, the file returns to 1000 and the caller gets -1; a
	// full write gives 1080.
	struct stat before {};
	if (::fstat(fd, &before) != 0)
		return -1;
	std::size_t done = 0;
	while (done < line.size()) {
		const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0) {
			// Saved first, because ftruncate may change errno and the caller prints it. A write of
			// 0 bytes sets no errno, so it is reported as a full device.
			const int error = n < 0 ? errno : ENOSPC;
			if (done > 0)
				(void)!::ftruncate(fd, before.st_size);
			errno = error;
			return -1;
		}
		done += static_cast<std::size_t>(n);
	}
	return static_cast<std::int64_t>(before.st_size) + static_cast<std::int64_t>(line.size());
}

// Takes the slot by reference and nulls it, so a later close or the destructor cannot close the
// same stream twice.
void Close_Slot(std::FILE *&slot)
{
	if (slot)
		std::fclose(slot);
	slot = nullptr;
}

} // namespace

std::string Syslog_Timestamp_Make(std::time_t now)
{
	const std::tm tm = Local_Time(now);
	char text[40];
	std::size_t n = std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%S", &tm);
	const long offset = tm.tm_gmtoff;
	// The sign is split off before dividing, so the remainder is not negative: -12600 s gives 210
	// minutes and prints as "-03:30".
	const long minutes = (offset < 0 ? -offset : offset) / 60;
	std::snprintf(text + n, sizeof(text) - n, "%c%02ld:%02ld", offset < 0 ? '-' : '+',
		      minutes / 60, minutes % 60);
	return text;
}

std::string Syslog_Hostname_Clean(std::string_view name)
{
	std::string clean(name.substr(0, Syslog_Hostname_Max));
	for (char &c : clean)
		if (c < 33 || c > 126)
			c = '_';
	return clean.empty() ? "-" : clean;
}

std::string Syslog_Hostname_Get()
{
	// One byte larger than the length passed on, and zeroed, so a name that fills the limit is
	// still terminated.
	char name[Syslog_Hostname_Max + 1] = {};
	if (::gethostname(name, sizeof(name) - 1) != 0)
		name[0] = '\0';
	return Syslog_Hostname_Clean(name);
}

std::string Syslog_Procid_Make(long pid) { return std::to_string(pid); }

std::string Syslog_Header_Make(int pri, const std::string &timestamp, const std::string &hostname,
			       std::string_view app_name, const std::string &procid,
			       std::string_view msgid)
{
	const std::string app(app_name.substr(0, Syslog_App_Name_Max));
	const std::string head = "<" + std::to_string(pri) + ">1 " + timestamp + " ";
	const std::string tail = " " + (app.empty() ? std::string("-") : app) + " " + procid + " " +
				 std::string(msgid);
	std::string host = hostname;
	// What the other fields leave for the host. With a 32-character head and a 16-character tail,
	// 251 remain, so a 255-character name loses 4. The inner min keeps the unsigned subtraction
	// from wrapping and leaves at least 1.
	const std::size_t room = Syslog_Header_Max - std::min(Syslog_Header_Max - 1, head.size() + tail.size());
	if (host.size() > room)
		host.resize(room);
	return head + host + tail;
}

std::string Syslog_Line_Make(const Syslog_Record_t &record, std::time_t now,
			     const std::string &hostname, long pid)
{
	const std::string name(record.Name, ::strnlen(record.Name, sizeof(record.Name)));
	// The OR works as a sum because the facility is already shifted and its low three bits are
	// clear: 24 | 1 gives PRI 25.
	std::string line = Syslog_Header_Make(record.Facility | record.Severity,
					      Syslog_Timestamp_Make(now), hostname, name,
					      Syslog_Procid_Make(pid), "-");
	line += " - ";
	line.append(record.Text, ::strnlen(record.Text, sizeof(record.Text)));
	if (line.size() > Syslog_Line_Max)
		line.resize(Syslog_Line_Max);
	return line;
}

std::string Syslog_File_Line_Make(const Syslog_Record_t &record, std::time_t now)
{
	const std::tm tm = Local_Time(now);
	char when[32];
	std::strftime(when, sizeof(when), "%b %d %T", &tm);
	const std::string name(record.Name, ::strnlen(record.Name, sizeof(record.Name)));
	return std::string(when) + " " + File_Host + " " + name + "[" +
	       std::to_string(record.Facility) + "]: " +
	       std::string(record.Text, ::strnlen(record.Text, sizeof(record.Text))) + "\n";
}

Syslog_Output_t::Syslog_Output_t(Syslog_Output_Setup_t setup) : Options(std::move(setup))
{
	for (const std::string &file : Options.Files)
		if (!file.empty())
			File_Replace_Leftovers_Remove(file + ".0");
}

// Takes no lock, so threads that use this object must have ended before it is destroyed.
Syslog_Output_t::~Syslog_Output_t()
{
	for (std::FILE *&slot : Slots)
		Close_Slot(slot);
	if (Socket >= 0)
		::close(Socket);
}

void Syslog_Output_t::Syslog_Event_Send(int severity, const char *format, ...)
{
	// Zeroed in full, since the loop below runs over the whole array and not just to the end of
	// the text. NULs stay as they are, and so do bytes from 0x80 up, which keeps UTF-8 text
	// intact.
	Syslog_Record_t record{};
	Fixed_Text_Set(record.Name, App_Name);
	record.Facility = Syslog_Facility_Daemon;
	record.Severity = severity;
	va_list arguments;
	va_start(arguments, format);
	std::vsnprintf(record.Text, Syslog_Text_Max + 1, format, arguments);
	va_end(arguments);
	// A line end or another control character in a forwarded text would forge a line.
	for (char &c : record.Text)
		if ((c > 0 && c < 0x20) || c == 0x7F)
			c = ' ';
	Syslog_Record_Send(record);
}

// The single time value gives the datagram and both files the same second. The Now and Hostname
// hooks run with the lock held, so they must not call back into a method that takes it: the mutex
// is not recursive.
void Syslog_Output_t::Syslog_Record_Send(const Syslog_Record_t &record)
{
	std::lock_guard lock(Record_Lock);
	const std::time_t now = Options.Now ? Options.Now() : std::time(nullptr);
	Syslog_Line_Send(record, now);
	for (int i = 0; i < 2; i++)
		Syslog_Record_File_Write(record, now, i);
}

// The caller holds Record_Lock. The file is opened and closed for each record, except that a
// rotation leaves the emptied file open in its slot for the next one. An empty path switches that
// file off.
void Syslog_Output_t::Syslog_Record_File_Write(const Syslog_Record_t &record, std::time_t now, int file)
{
	std::FILE *&slot = Slots[file];
	const std::string &path = Options.Files[file];
	if (Clearing || path.empty())
		return;
	if (!slot)
		slot = Append_Open(path);
	// Stays -1 when the open fails, so a failed open and a failed write share the path below.
	std::int64_t size = -1;
	if (slot)
		size = Line_Append(fileno(slot), Syslog_File_Line_Make(record, now));
	if (size < 0) {
		if (!Write_Failed[file])
			std::printf("SYSLOG Agent: write %s - Failed (%s)\n", path.c_str(), std::strerror(errno));
		Write_Failed[file] = true;
		Close_Slot(slot);
		return;
	}
	Write_Failed[file] = false;
	Close_Slot(slot);
	// The size includes the line just written, so the line that crosses the limit stays whole in
	// the old file. Exactly 200000 bytes does not rotate yet.
	if (size <= Syslog_File_Limit)
		return;
	const std::string predecessor = path + ".0";
	// Emptied only once its content is safe in the predecessor; else the next record tries again.
	if (Rotate(path, predecessor))
		slot = Truncate_Open(path);
}

void Syslog_Output_t::Clear_Pause() const
{
	if (Options.Clear_Wait)
		Options.Clear_Wait();
	else
		std::this_thread::sleep_for(std::chrono::seconds(1));
}

void Syslog_Output_t::Syslog_Files_Clear()
{
	// Set before the first pause and without the lock, hence atomic. Both pauses run unlocked, so
	// datagrams keep going out during the clear.
	Clearing = true;
	Clear_Pause();
	{
		std::lock_guard lock(Record_Lock);
		// A stream left open by a rotation would go on writing to the removed file, so the slots
		// are closed first.
		for (std::FILE *&slot : Slots)
			Close_Slot(slot);
		for (const std::string &file : Options.Files) {
			// The check for an empty name matters for the second path too, which would otherwise
			// be ".0" in the working directory.
			for (const std::string &path : {file, file + ".0"})
				if (!file.empty() && File_Exists(path.c_str()))
					std::remove(path.c_str());
		}
	}
	Clear_Pause();
	Clearing = false;
}

void Syslog_Output_t::Syslog_Line_Send(const Syslog_Record_t &record, std::time_t now)
{
	if (Socket < 0)
		return;
	// Asked anew for each record, so a changed host name shows in the next line.
	const std::string host = Options.Hostname ? Syslog_Hostname_Clean(Options.Hostname())
						  : Syslog_Hostname_Get();
	Syslog_UDP_Send(Syslog_Line_Make(record, now, host, static_cast<long>(::getpid())));
}

void Syslog_Output_t::Syslog_UDP_Send(std::string_view line)
{
	if (Socket < 0)
		return;
	const std::size_t length = std::min(line.size(), Syslog_Line_Max);
	// A lost datagram loses only the remote line.
	(void)::sendto(Socket, line.data(), length, MSG_NOSIGNAL,
		       reinterpret_cast<const sockaddr *>(&Remote), sizeof(Remote));
}

void Syslog_Output_t::Syslog_Addr_Set(const ZEM_Config_Record_t &config)
{
	const ZEM_Config_Common_Struct_t &c = config.Config.Common;
	std::lock_guard lock(Record_Lock);
	Local = {};
	Local.sin_family = AF_INET;
	Local.sin_addr.s_addr = htonl(INADDR_ANY);
	Local.sin_port = htons(static_cast<uint16_t>(c.SYSLOG_Local_Port));
	Remote = {};
	Remote.sin_family = AF_INET;
	// Copied without conversion, so the configuration must hold the address in network byte order,
	// while the ports are converted from host order. A new remote address applies from the next
	// datagram, a new local port only after init_UDP.
	Remote.sin_addr.s_addr = static_cast<in_addr_t>(c.SYSLOG_Remote_IP);
	Remote.sin_port = htons(static_cast<uint16_t>(c.SYSLOG_Remote_Port));
}

bool Syslog_Output_t::init_UDP()
{
	std::lock_guard lock(Record_Lock);
	// The old socket goes first, or it could still hold the port the new one binds to. If a later
	// step fails, no socket is left and remote lines stop.
	if (Socket >= 0)
		::close(Socket);
	Socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
	if (Socket < 0) {
		std::printf("Error create:%s\n", std::strerror(errno));
		std::fflush(stdout);
		return false;
	}
	if (::bind(Socket, reinterpret_cast<const sockaddr *>(&Local), sizeof(Local)) != 0) {
		std::printf("Error bind:%s\n", std::strerror(errno));
		std::fflush(stdout);
		::close(Socket);
		Socket = -1;
		return false;
	}
	return true;
}

bool Syslog_Output_t::Syslog_UDP_Close()
{
	std::lock_guard lock(Record_Lock);
	if (Socket < 0)
		return false;
	::close(Socket);
	Socket = -1;
	return true;
}

void Syslog_Output_t::Time_Zone_Set(int zone)
{
	char tz[16];
	// POSIX TZ counts hours west of Greenwich as positive, hence the negation: zone 3 becomes
	// "GMT-3", which is UTC+3.
	std::snprintf(tz, sizeof(tz), "GMT%+d", -zone);
	std::lock_guard lock(Record_Lock);
	::setenv("TZ", tz, 1);
	::tzset();
}
