#pragma once
// Clients of the local command protocol: one connection per exchange, on the daemon's
// "/zem/zem" or the syslog agent's "/zem/zel". Command operations are true only when the
// daemon acknowledged (reply int 1); record readers are true only when the whole record
// arrived, and otherwise leave the caller's buffer unchanged. Every exchange gives up after the
// setup's receive time-out.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "common/config_record.h"
#include "drivers/kelto/Drv_Packet_Statistics.h"
#include "drivers/kelto/kelto.h"

// Where the clients find the daemon and the agent, and how they pause between receives. The
// programs keep the fixed paths; tests point them at temporary sockets and skip the pauses.
struct ZEM_Client_Setup_t {
	std::string Daemon_Path = "/zem/zem";
	std::string Syslog_Path = "/zem/zel";
	std::function<void()> Retry_Wait; // empty: sleep 1 s
	// How long one exchange waits for its reply in all: longer than the daemon holds its
	// command server (an apply that restarts a service takes about 10 s).
	std::chrono::milliseconds Receive_Timeout{15000};
};

ZEM_Client_Setup_t ZEM_Client_Setup_Get();

// True when the calling thread's last exchange gave up at the time-out: the peer took the
// connection (or kept it queued) but neither answered nor closed - busy, not gone.
bool ZEM_Client_Timed_Out();

// While it lives, the calling thread's exchanges give up after at most this long.
class ZEM_Client_Thread_Limit_t {
public:
	explicit ZEM_Client_Thread_Limit_t(std::chrono::milliseconds limit);
	~ZEM_Client_Thread_Limit_t();
	ZEM_Client_Thread_Limit_t(const ZEM_Client_Thread_Limit_t &) = delete;
	ZEM_Client_Thread_Limit_t &operator=(const ZEM_Client_Thread_Limit_t &) = delete;

private:
	std::chrono::milliseconds Previous;
};
// Replaces the setup for the whole process; returns the one in use before.
ZEM_Client_Setup_t ZEM_Client_Setup_Set(ZEM_Client_Setup_t setup);

// Sizes of the replies whose record types live with other parts of the system.
constexpr std::size_t ZEM_Client_Switch_State_Size = 17640;
constexpr std::size_t ZEM_Client_CRC32_Table_Size = 560;
constexpr std::size_t ZEM_Client_Version_Info_Size = 736;
constexpr std::size_t ZEM_Client_Version_Info_Valid_Offset = 4;
constexpr std::size_t ZEM_Client_SFP_Data_Size = 257;
constexpr std::size_t ZEM_Client_Time_Text_Size = 20;
constexpr std::size_t ZEM_Client_Syslog_Text_Max = 196; // with the terminating zero

// One exchange: connect, send the request in one send, receive the reply (up to 3 receives
// while nothing has arrived, paused by the setup's wait; a reply in pieces is collected until
// the expected length or the end of the connection), close. Exact: true only when the reply
// has exactly the expected length. Otherwise: true when a reply of 1 byte or more arrived, of
// which at most the expected length is copied to the destination.
bool ZEM_Client_Request(void *destination, std::size_t expected, const void *request,
			std::size_t request_length, const std::string &path, bool exact);

// The same for a record: true only when size bytes arrived; then they are copied.
bool ZEM_Client_Record_Request(void *destination, std::size_t size, const void *request,
			       std::size_t request_length, const std::string &path);

// The bare code; true when the first reply int is 1.
bool ZEM_Client_Cmd(const std::string &path, int32_t code);
// Code and one int (8 bytes); true when the first reply int is 1.
bool ZEM_Client_Cmd_Int(const std::string &path, int32_t code, int32_t value);

// The two-phase sends: the code, an ack, the payload in one send, a second ack; one connection,
// no receive retries; true when both acks came.
bool ZEM_Client_Two_Phase_Send(const std::string &path, int32_t code, const void *payload,
			       std::size_t length);
bool ZEM_Client_Settings_From_Socket(const ZEM_Config_Record_t &record);

// One door at a time reads the daemon's whole configuration record, lays its change on it and
// writes it back: a door that read before another wrote and wrote after it undid that change.
// The turn is a lock on the file ZEM_Client_Config_Turn_Path names beside the daemon's socket;
// a door that cannot open the file, or waits 10 s for a door stuck in its turn, goes on without.
// A turn taken inside another of the same thread is part of it: the outermost one lets go.
std::string ZEM_Client_Config_Turn_Path(const std::string &daemon_path);
class ZEM_Client_Config_Turn_t {
public:
	explicit ZEM_Client_Config_Turn_t(const std::string &daemon_path);
	~ZEM_Client_Config_Turn_t();
	ZEM_Client_Config_Turn_t(const ZEM_Client_Config_Turn_t &) = delete;
	ZEM_Client_Config_Turn_t &operator=(const ZEM_Client_Config_Turn_t &) = delete;
	bool Held() const { return Taken; }

private:
	int Fd = -1;
	bool Taken = false;
};

// Code 67: the 20-byte date and time text, terminated inside it.
bool ZEM_Client_Time_From_Socket(const char (&text)[ZEM_Client_Time_Text_Size]);

// Command operations on the daemon.
bool ZEM_Client_Settings_Default();
bool ZEM_Client_Settings_Apply_Cmd();
bool ZEM_Client_Settings_Save();
// Code 9 telling a refusal (the daemon's own write failed: a full or read-only /mnt) from no
// answer, which a session meets by writing the file itself.
enum ZEM_Client_Save_Answer_t { ZEM_Client_Save_Done, ZEM_Client_Save_Refused, ZEM_Client_Save_No_Answer };
ZEM_Client_Save_Answer_t ZEM_Client_Settings_Save_Answer();
// Code 8 the same way: refused when the daemon could not carry the change out; it then runs
// as before the apply. Its nack is followed by the reason, a text with its zero, which reason
// (when given) receives ("" when none came).
constexpr std::size_t ZEM_Apply_Refusal_Max = 196; // with the terminating zero
ZEM_Client_Save_Answer_t ZEM_Client_Settings_Apply_Answer(std::string *reason = nullptr);
// Code 8 or 10 on path: true when acked; else reason (when given) gets the daemon's reason.
bool ZEM_Client_Apply_Cmd(const std::string &path, int32_t code, std::string *reason);
// What a door says of a refusal: the daemon's reason, or that it refused without one.
std::string ZEM_Client_Refusal_Text(const std::string &reason);
bool ZEM_Client_Settings_Apply_And_Save();
bool ZEM_Client_Settings_Reload();
bool ZEM_Client_Start();
bool ZEM_Client_Stop();
bool ZEM_Client_Log_On_Off();
bool ZEM_Client_Loopback_Unset();
bool ZEM_Client_Loopback_ISR_Raw();
bool ZEM_Client_Loopback_ISR_E1();
bool ZEM_Client_Loopback_IOCTL_E1();
bool ZEM_Client_Loopback_Application_E1();
bool ZEM_Client_Event_Set_Debug();
bool ZEM_Client_Event_Clear_Debug();
bool ZEM_Client_Statistic_Clear_Full();
bool ZEM_Client_Packets_Statistic_Clear();
bool ZEM_Client_Packets_Statistic_Clear_Channel(int32_t channel);
bool ZEM_Client_Errors_Clear_All();
bool ZEM_Client_Errors_Clear_Channel(int32_t channel);
bool ZEM_Client_SNMP_Start();
bool ZEM_Client_SNMP_Stop();
bool ZEM_Client_SNMP_Restart();
bool ZEM_Client_Drv_Packet_Statistics_Clear_Channel(int32_t channel);
bool ZEM_Client_Switch_Config_Set();
bool ZEM_Client_Switch_Config_Save();
bool ZEM_Client_Switch_Config_Get();
bool ZEM_Client_Switch_Config_Remove_Tmp_File();
bool ZEM_Client_DSCP_Set(int32_t value);
bool ZEM_Client_Web_Server_Enable_Set(int32_t enable);
bool ZEM_Client_Reload_Time_Set(int32_t seconds);
bool ZEM_Client_Test_HWTX_Set(int32_t enable);
// Codes 35 to 38 with the test's two ints; true when the exchange succeeded, whatever the reply.
bool ZEM_Client_Packet_Test_Set(int32_t code, int32_t first, int32_t second);

// Readers.
bool ZEM_Client_Settings_Get(ZEM_Config_Record_t *record);
bool ZEM_Client_Settings_Saved_Get(ZEM_Config_Record_t *record);
bool ZEM_Client_Status_Get(ZEM_State_Record_t *state);
bool ZEM_Client_Events_Get(ZEM_State_Record_t *state);
bool ZEM_Client_Statistic_Get(ZEM_Statistic_Struct_t *statistic);
bool ZEM_Client_Packets_Statistic_Get(ZEM_Packets_Statistic_Struct_t *statistic);
// The daemon sends 6 characters without a zero; length is the text buffer's.
bool ZEM_Client_App_Version_Get(char *text, std::size_t length);
// The first count entries of the E1 channel block (64 for the whole of it).
bool ZEM_Client_E1_Channels_Get(KELTO_E1_Channel_t *channels, int count);
bool ZEM_Client_Drv_Packet_Statistics_Get(Drv_Packet_Statistics_t *statistics, int count);
bool ZEM_Client_Drv_Monitor_Counts_Get(ZEM_Monitor_Counts_t *counts, int count);
bool ZEM_Client_Switch_State_Get(void *state);                 // 17640 bytes
bool ZEM_Client_CRC32_Get(void *table);                        // 560 bytes
// 736 bytes; marked valid when they arrived.
bool ZEM_Client_Version_Info_Get(void *version);
// Readers of one int: the output is written only when a reply arrived.
bool ZEM_Client_Loopback_Mode_Get(int32_t *mode);
bool ZEM_Client_DSCP_Get(int32_t *dscp);
bool ZEM_Client_Web_Server_Enable_Get(int32_t *enable);
bool ZEM_Client_Reload_Time_Get(int32_t *seconds);
bool ZEM_Client_Test_HWTX_Get(int32_t *enable);
// Codes 73 and 74 with the SFP port (1 or 2): a 257-byte record, copied to the output only
// when a reply arrived; length is the output's size.
bool ZEM_Client_SFP_Data_Info_Get(int32_t port, void *output, std::size_t length);
bool ZEM_Client_SFP_Data_Diag_Get(int32_t port, void *output, std::size_t length);

// Code 51 to the agent, then code 4 to the daemon; the daemon's result.
bool ZEM_Client_Reboot();

// Code 48 with the text (cut to 195 characters) and its zero to the agent; true on its ack.
bool Syslog_Message_Send(const char *text);

// Code 8 to the daemon (a warning line when it is not acknowledged), then the comparison of the
// new record with the caller's applied copy for its printout, the new record copied into the
// applied copy, and the local time zone set from it by the program's time_zone_set: the result
// of that last step. A refusal (the warning gives its reason) leaves the applied copy: false.
bool ZEM_Client_Settings_Apply(const ZEM_Config_Record_t &record, ZEM_Config_Record_t &applied,
			       int channels,
			       const std::function<bool(const ZEM_Config_Record_t &)> &time_zone_set);

// True when the file's status can be read.
bool File_Exists(const char *path);
