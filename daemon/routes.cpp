/*
 * Works out the shell commands for the device's IPv4 routes and runs them when the set has
 * changed. Route_Table_Build first resolves the control and TDM interfaces, then lists the default
 * route, the TDM network and the peer networks, in that order. Route_Table_Apply compares the
 * result with the caller's list and replaces that list after running the commands. Addresses stay
 * in network byte order; only the prefix length is worked out in host order.
 */
#include "daemon/routes.h"

#include "common/command_runner.h"
#include "common/text_checks.h"

#include <algorithm>
#include <arpa/inet.h>

namespace {

// The address and mask an interface really uses, and its gateway (0: none).
struct Interface_t {
	bool Used = false;
	int32_t ID = 0;
	int32_t Address = 0;
	int32_t Mask = 0;
	int32_t Gateway = 0;
	int32_t Network() const { return Address & Mask; }
};

std::string Net_Text(int32_t network, int32_t mask)
{
	return IP_Str_From_Value(network) + "/" + std::to_string(Netmask_Prefix_Length(mask));
}

// Keeps commands in the order they were first added, without duplicates; the comparison in
// Route_Table_Apply relies on that.
class Builder_t {
public:
	void Add(const std::string &command)
	{
		if (!Holds(command))
			List.push_back(command);
	}
	bool Holds(const std::string &command) const
	{
		return std::find(List.begin(), List.end(), command) != List.end();
	}
	Route_List_t List;
};

} // namespace

int Netmask_Prefix_Length(int32_t mask)
{
	const uint32_t m = ntohl(static_cast<uint32_t>(mask));
	// Zero must leave here, since the search below would never find a set bit.
	if (m == 0)
		return 0;
	int lowest = 0;
	while (!(m & (1u << lowest)))
		++lowest;
	return 32 - lowest;
}

Route_List_t Route_Table_Build(const ZEM_Config_Common_Struct_t &s, const std::vector<int32_t> &peers)
{
	const int32_t device_net = s.Device_IP & s.Device_Mask;
	// A gateway counts only with its force flag set; from here on 0 stands for none.
	const int32_t gateway = s.Device_Gateway_Force ? s.Device_Gateway : 0;

	Interface_t control;
	control.Used = s.VLAN_Enable && s.Control_VLAN_ID != 0;
	control.ID = s.Control_VLAN_ID;
	control.Address = s.Control_VLAN_IP_Force ? s.Control_VLAN_IP : s.Device_IP;
	control.Mask = s.Control_VLAN_Mask_Force ? s.Control_VLAN_Mask : s.Device_Mask;
	control.Gateway = s.Control_VLAN_Gateway_Force ? s.Control_VLAN_Gateway : 0;

	Interface_t tdm;
	tdm.Used = s.VLAN_Enable && s.TDM_VLAN_ID != 0;
	tdm.ID = s.TDM_VLAN_ID;
	tdm.Address = s.TDM_VLAN_IP_Force ? s.TDM_VLAN_IP : s.Device_IP;
	tdm.Mask = s.TDM_VLAN_Mask_Force ? s.TDM_VLAN_Mask : s.Device_Mask;
	tdm.Gateway = s.TDM_VLAN_Gateway_Force ? s.TDM_VLAN_Gateway : 0;

	const std::string device_route = "route add -net " + Net_Text(device_net, s.Device_Mask) + " dev eth0";
	Builder_t b;

	if (control.Used) {
		const std::string dev = " dev eth0." + std::to_string(control.ID);
		if (control.Gateway != 0) {
			const int32_t gw_net = control.Gateway & control.Mask;
			if (gw_net != control.Network())
				b.Add("route add -net " + Net_Text(gw_net, control.Mask) + dev);
			b.Add("route add -net 0.0.0.0/0" + dev);
			b.Add("ip route replace 0.0.0.0/0 via " + IP_Str_From_Value(control.Gateway) + dev);
		} else {
			b.Add("route add -net 0.0.0.0/0" + dev);
		}
		// The default route now leaves through the control VLAN, so the device network needs its
		// own eth0 route unless both are the same network.
		if (device_net != control.Network())
			b.Add(device_route);
	} else if (gateway != 0) {
		const int32_t gw_net = gateway & s.Device_Mask;
		if (gw_net != device_net)
			b.Add("route add -net " + Net_Text(gw_net, s.Device_Mask) + " dev eth0");
		b.Add("route add -net 0.0.0.0/0 dev eth0");
		b.Add("ip route replace 0.0.0.0/0 via " + IP_Str_From_Value(gateway) + " dev eth0");
		b.Add(device_route);
	} else {
		b.Add("route add -net 0.0.0.0/0 dev eth0");
	}

	const std::string tdm_dev = " dev eth0." + std::to_string(tdm.ID);
	if (tdm.Used) {
		b.Add("route add -net " + Net_Text(tdm.Network(), tdm.Mask) + tdm_dev);
		const int32_t gw_net = tdm.Gateway & tdm.Mask;
		if (tdm.Gateway != 0 && gw_net != tdm.Network())
			b.Add("route add -net " + Net_Text(gw_net, tdm.Mask) + tdm_dev);
	}

	const int32_t loopback = static_cast<int32_t>(htonl(0x7F000001));
	// A TDM mask forced to 0.0.0.0 would make every peer one network.
	const int32_t peer_mask = tdm.Used && tdm.Mask != 0 ? tdm.Mask : s.Device_Mask;
	// Without a TDM VLAN this matters only when the control VLAN is in use; otherwise a set
	// gateway makes the loop skip the peers.
	const int32_t peer_gateway = tdm.Used ? tdm.Gateway : gateway;
	const std::string peer_dev = tdm.Used ? tdm_dev : std::string(" dev eth0");
	for (const int32_t peer : peers) {
		if (peer == loopback)
			continue;
		const int32_t peer_net = peer & peer_mask;
		if (control.Used || tdm.Used) {
			if (peer_net == device_net || (control.Used && peer_net == control.Network()) ||
			    (tdm.Used && peer_net == tdm.Network()))
				continue;
		} else if (gateway != 0) {
			continue; // the default route already leads there
		}
		const std::string net_route = "route add -net " + Net_Text(peer_net, peer_mask) + peer_dev;
		if (peer_gateway != 0) {
			const std::string replace = "ip route replace " + Net_Text(peer_net, peer_mask) +
						    " via " + IP_Str_From_Value(peer_gateway) + peer_dev;
			if (!b.Holds(replace)) {
				b.Add(net_route);
				b.List.push_back(replace);
			}
		} else {
			b.Add(net_route);
		}
	}
	return b.List;
}

bool Route_Table_Apply(const ZEM_Config_Common_Struct_t &settings, const std::vector<int32_t> &peers,
		       Route_List_t &applied, bool force)
{
	Route_List_t wanted = Route_Table_Build(settings, peers);
	// The wanted list has no duplicates, so equal sizes with every command found mean the same
	// set. An empty applied list never matches, because a default route is always wanted.
	if (!force && wanted.size() == applied.size() &&
	    std::all_of(wanted.begin(), wanted.end(), [&](const std::string &c) {
		    return std::find(applied.begin(), applied.end(), c) != applied.end();
	    }))
		return false;
	// Results are not looked at: a failed route stays missing until the next change.
	Command_Shell("ip route flush all");
	for (const std::string &command : wanted)
		Command_Shell(command);
	applied = std::move(wanted);
	return true;
}
