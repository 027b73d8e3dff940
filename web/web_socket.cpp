/*
 * Runs the web pages' exchanges with the daemon and the syslog agent so that a daemon that has
 * stopped answering holds a page up only once. Each exchange passes through Daemon_Exchange, which
 * picks the time limit and keeps two flags in the page context, Daemon_Busy and Daemon_Unanswered.
 * Reads of fixed records go there by way of Record_Read and land directly in blocks the context
 * points to. The state read also depends on the configuration block, so the configuration has to
 * be fetched before it.
 */
#include "web/web_socket.h"

#include <chrono>
#include <cstring>
#include <optional>

#include "common/socket_cmd.h"
#include "common/zem_client.h"
#include "web/page_context.h"

namespace {

// Once the daemon let one exchange of a request time out, it is busy: the request's further
// exchanges fail at once rather than each wait out its own time-out, and the page says so. Until
// it answers again, the requests queued behind ask it only briefly. A read waits less than a
// command, which may take the daemon an apply's time.
template <typename Exchange_t>
bool Daemon_Exchange(ZEM_Web_Page_Context_t &context, const std::string &path, bool read, Exchange_t exchange)
{
	// The flags speak for the daemon's socket alone: an exchange on another path, such as the
	// agent's, neither obeys nor changes them.
	if (path != context.Paths.Daemon_Socket)
		return exchange();
	// This return comes before the assignments below, so once Daemon_Busy is set nothing here
	// clears it again.
	if (context.Daemon_Busy)
		return false;
	// Left empty for a command to a daemon that has been answering, which then runs under the
	// client's own time-out. It must outlive the call of exchange, hence the scope of the whole
	// function.
	std::optional<ZEM_Client_Thread_Limit_t> brief;
	// Tested before read, so that the short probe limit holds for commands too.
	if (context.Daemon_Unanswered)
		brief.emplace(std::chrono::milliseconds(ZEM_Web_Busy_Probe_Ms));
	else if (read)
		brief.emplace(std::chrono::milliseconds(ZEM_Web_Read_Wait_Ms));
	const bool ok = exchange();
	// Only a time-out counts as unanswered. A failure of another kind, such as a refusal, leaves
	// both flags false and the next exchange gets its normal limit.
	context.Daemon_Unanswered = !ok && ZEM_Client_Timed_Out();
	context.Daemon_Busy = context.Daemon_Unanswered;
	return ok;
}

// The request is nothing but the four bytes of code; destination must have room for size bytes.
bool Record_Read(ZEM_Web_Page_Context_t &context, int32_t code, void *destination, std::size_t size)
{
	const std::string &path = context.Paths.Daemon_Socket;
	return Daemon_Exchange(context, path, true, [&] {
		return ZEM_Client_Record_Request(destination, size, &code, sizeof(code), path);
	});
}

// Checked before count is multiplied by a record size: there a count of -1 would turn into a huge
// std::size_t.
bool Count_Valid(int count, int limit)
{
	return count > 0 && count <= limit;
}

} // namespace

bool Web_Socket_Request(ZEM_Web_Page_Context_t &context, void *destination, std::size_t expected,
			const void *request, std::size_t request_length, const std::string &path,
			bool exact)
{
	// Passed as a read whatever the request bytes ask for, so on the daemon's path it gets the
	// shorter wait.
	return Daemon_Exchange(context, path, true, [&] {
		return ZEM_Client_Request(destination, expected, request, request_length, path, exact);
	});
}

bool Web_Socket_Config_Get(ZEM_Web_Page_Context_t &context)
{
	if (!Record_Read(context, ZEM_SOCKET_CMD_ENUM_zem_settings, context.Config.get(),
			 sizeof(ZEM_Config_Record_t)))
		return false;
	// Reached only after a successful read, so the time zone never runs ahead of the configuration
	// it belongs to.
	context.Parameter_Table.Time_Zone = context.Config->Config.Common.NTP_Time_Zone;
	return true;
}

bool Web_Socket_State_Get(ZEM_Web_Page_Context_t &context)
{
	const bool ok = Record_Read(context, ZEM_SOCKET_CMD_ENUM_zem_status, context.State.get(),
				    sizeof(ZEM_State_Record_t));
	// With Channels at 8, entries 8 and up are cleared without a look at their Enable; entries 0
	// to 7 go by the configuration now in the context, be it fresh or old.
	for (int i = 0; i < ZEM_CHANNELS_MAX; ++i)
		if (i >= context.Channels || !context.Config->Config.Channels[i].Enable)
			std::memset(&context.State->State.Channels[i], 0, sizeof(ZEM_State_Channel_Struct_t));
	return ok;
}

bool Web_Socket_Statistics_Get(ZEM_Web_Page_Context_t &context)
{
	return Record_Read(context, ZEM_SOCKET_CMD_ENUM_zem_statistic, context.Statistics.get(),
			   sizeof(ZEM_Statistic_Struct_t));
}

bool Web_Socket_E1_Channels_Get(ZEM_Web_Page_Context_t &context, int count)
{
	// An invalid count fails before Daemon_Exchange, so it leaves the busy flags alone.
	return Count_Valid(count, 2 * ZEM_CHANNELS_MAX) &&
	       Record_Read(context, ZEM_SOCKET_CMD_ENUM_zem_e1_channels_get, context.E1_Channels.get(),
			   count * sizeof(KELTO_E1_Channel_t));
}

bool Web_Socket_Packet_Statistics_Get(ZEM_Web_Page_Context_t &context, int count)
{
	return Count_Valid(count, ZEM_CHANNELS_MAX) &&
	       Record_Read(context, ZEM_SOCKET_CMD_ENUM_zem_drv_packet_statistics,
			   context.Packet_Statistics.get(), count * sizeof(Drv_Packet_Statistics_t));
}

bool Web_Socket_Monitor_Counts_Get(ZEM_Web_Page_Context_t &context, int count)
{
	return Count_Valid(count, ZEM_CHANNELS_MAX) &&
	       Record_Read(context, ZEM_SOCKET_CMD_ENUM_zem_drv_monitor_counts,
			   context.Monitor_Counts.get(), count * sizeof(ZEM_Monitor_Counts_t));
}

bool Web_Socket_Switch_State_Get(ZEM_Web_Page_Context_t &context)
{
	return Record_Read(context, ZEM_SOCKET_CMD_ENUM_zem_switch_state_get, context.Switch.Switch_State_Get(),
			   sizeof(SW_State_Struct_t));
}

bool Web_Socket_Reload_Time_Get(ZEM_Web_Page_Context_t &context, int32_t &value)
{
	return Record_Read(context, ZEM_SOCKET_CMD_ENUM_zem_reload_time_get, &value, sizeof(value));
}

bool Web_Socket_Version_Info_Get(ZEM_Web_Page_Context_t &context, ZEM_Version_Info_t &record)
{
	return Record_Read(context, ZEM_SOCKET_CMD_ENUM_zem_version_info_get, &record, sizeof(record));
}

bool Web_Socket_Command(ZEM_Web_Page_Context_t &context, const std::string &path, int32_t code)
{
	return Daemon_Exchange(context, path, false, [&] { return ZEM_Client_Cmd(path, code); });
}

bool Web_Socket_Apply(ZEM_Web_Page_Context_t &context)
{
	const std::string &path = context.Paths.Daemon_Socket;
	// Cleared first, so that an earlier refusal is not shown for an apply that fails without a
	// reason, for instance when Daemon_Busy keeps the request from being sent.
	context.Apply_Refusal.clear();
	std::string reason;
	const bool applied = Daemon_Exchange(context, path, false, [&] {
		return ZEM_Client_Apply_Cmd(path, ZEM_SOCKET_CMD_ENUM_zem_settings_apply, &reason);
	});
	if (!applied && !reason.empty())
		context.Apply_Refusal = reason;
	return applied;
}

bool Web_Socket_Command_Int(ZEM_Web_Page_Context_t &context, const std::string &path, int32_t code,
			    int32_t value)
{
	return Daemon_Exchange(context, path, false, [&] { return ZEM_Client_Cmd_Int(path, code, value); });
}

bool Web_Socket_Config_Send(ZEM_Web_Page_Context_t &context)
{
	const std::string &path = context.Paths.Daemon_Socket;
	// Both phases count as one exchange: a busy daemon is not even sent the first.
	return Daemon_Exchange(context, path, false, [&] {
		return ZEM_Client_Two_Phase_Send(path, ZEM_SOCKET_CMD_ENUM_zem_settings_from_socket,
						 context.Config.get(), sizeof(ZEM_Config_Record_t));
	});
}

bool Web_Socket_Time_Send(ZEM_Web_Page_Context_t &context, const void *data, std::size_t length)
{
	const std::string &path = context.Paths.Daemon_Socket;
	return Daemon_Exchange(context, path, false, [&] {
		return ZEM_Client_Two_Phase_Send(path, ZEM_SOCKET_CMD_ENUM_zem_time_from_socket, data, length);
	});
}

bool Web_Socket_Syslog_Clear(ZEM_Web_Page_Context_t &context)
{
	// The agent is tried even while Daemon_Busy is set; the daemon is asked only if the agent
	// fails, and then fails at once when busy.
	return Web_Socket_Command(context, context.Paths.Agent_Socket, ZEM_SOCKET_CMD_ENUM_zem_syslog_clear) ||
	       Web_Socket_Command(context, context.Paths.Daemon_Socket, ZEM_SOCKET_CMD_ENUM_zem_syslog_clear);
}
