#include "hardware/df_monitor.h"

#include <arpa/inet.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::mutex DF_Lock;
// Kept open for the life of the process, bound once.
int DF_Socket = -1;

} // namespace

void DF_Monitor_Channel_Send(const DF_Monitor_Settings_t &settings, const KELTO_E1_Channel_t *block)
{
	if (!settings.Remote_IP || !settings.Remote_IP[0] || settings.Local_Port == 0 || settings.Remote_Port == 0)
		return;
	// The block holds 64 entries: a channel beyond 31 would send some other record.
	if (settings.Channel < 0 || settings.Channel >= ZEM_CHANNELS_MAX)
		return;
	in_addr address;
	if (inet_pton(AF_INET, settings.Remote_IP, &address) != 1)
		return;
	DF_Monitor_UDP_Send(settings.Local_Port, address.s_addr, settings.Remote_Port,
			    block + ZEM_CHANNELS_MAX + settings.Channel, 1);
}

bool DF_Monitor_UDP_Send(int32_t local_port, uint32_t remote_ip, int32_t remote_port,
			 const KELTO_E1_Channel_t *records, int count)
{
	std::lock_guard<std::mutex> guard(DF_Lock);
	if (DF_Socket == -1) {
		DF_Socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
		if (DF_Socket >= 0) {
			sockaddr_in local{};
			local.sin_family = AF_INET;
			local.sin_addr.s_addr = htonl(INADDR_ANY);
			local.sin_port = htons(static_cast<uint16_t>(local_port));
			// A port taken by another program still lets the records go out from another.
			(void)bind(DF_Socket, reinterpret_cast<sockaddr *>(&local), sizeof(local));
		} else {
			DF_Socket = -1; // the next draw tries again
		}
	}
	if (DF_Socket < 0)
		return false;
	sockaddr_in remote{};
	remote.sin_family = AF_INET;
	remote.sin_addr.s_addr = remote_ip;
	remote.sin_port = htons(static_cast<uint16_t>(remote_port));
	// Send errors are not reported: the next draw sends again.
	(void)sendto(DF_Socket, records, static_cast<size_t>(count) * sizeof(KELTO_E1_Channel_t), 0,
		     reinterpret_cast<sockaddr *>(&remote), sizeof(remote));
	return true;
}
