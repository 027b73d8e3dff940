#pragma once
// A network system for tests: interface requests act on a model of interfaces kept here
// (addresses, masks, MACs, flags by name) and are recorded as text; the interface list,
// the host files and the route file are what the test gives; sleeps are counted.
//
//   Recording_Network_t net(dir);            // host files and route file in dir
//   Network_System_Scope_t scope(net);
//   net.Interfaces["eth0"] = {.Address = ZEM_IPv4_Make(10, 0, 0, 2)};
//   ... code under test ...
//   EXPECT_EQ(net.Requests, (std::vector<std::string>{"SIOCSIFADDR eth0 10.0.0.9", ...}));

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>

#include "common/testing/temp_dir.h"
#include "common/text_checks.h"
#include "daemon/network.h"

class Recording_Network_t : public Network_System_t {
public:
	struct Interface_t {
		int32_t Address = 0;
		int32_t Mask = 0;
		uint8_t MAC[6] = {};
		short Flags = 0;
		bool Has_Address = true; // SIOCGIFADDR fails without one
		int Index = 0;
	};

	explicit Recording_Network_t(const Temp_Dir_t &dir)
	{
		Hosts_Path = dir.Path("hosts");
		Hostname_Path = dir.Path("hostname");
		Route_Path = dir.Path("route");
	}

	std::map<std::string, Interface_t> Interfaces;
	// Every request that tries a change, as text ("SIOCSIFADDR eth0.100 10.0.0.9"), and the
	// sleeps ("sleep 1"); reads are not recorded.
	std::vector<std::string> Requests;
	// Requests by code that fail, whatever the name.
	std::vector<unsigned long> Failing;
	int Sleeps = 0;

	int Interface_Request(unsigned long request, ifreq &ifr) override
	{
		const std::string name(ifr.ifr_name, ::strnlen(ifr.ifr_name, IFNAMSIZ));
		for (unsigned long f : Failing)
			if (f == request) {
				Record(request, name, ifr);
				return -1;
			}
		auto it = Interfaces.find(name);
		if (it == Interfaces.end()) {
			Record(request, name, ifr);
			return -1;
		}
		Interface_t &i = it->second;
		switch (request) {
		case SIOCGIFFLAGS:
			ifr.ifr_flags = i.Flags;
			return 0;
		case SIOCGIFADDR:
			if (!i.Has_Address)
				return -1;
			Put(ifr.ifr_addr, i.Address);
			return 0;
		case SIOCGIFNETMASK:
			if (!i.Has_Address)
				return -1;
			Put(ifr.ifr_netmask, i.Mask);
			return 0;
		case SIOCGIFHWADDR:
			std::memcpy(ifr.ifr_hwaddr.sa_data, i.MAC, 6);
			return 0;
		case SIOCSIFFLAGS:
			i.Flags = ifr.ifr_flags;
			break;
		case SIOCSIFADDR:
			i.Address = Take(ifr.ifr_addr);
			i.Has_Address = true;
			break;
		case SIOCSIFNETMASK:
			i.Mask = Take(ifr.ifr_netmask);
			break;
		case SIOCSIFHWADDR:
			std::memcpy(i.MAC, ifr.ifr_hwaddr.sa_data, 6);
			break;
		default:
			return -1;
		}
		Record(request, name, ifr);
		return 0;
	}

	std::vector<std::pair<int, std::string>> Interface_List() override
	{
		std::vector<std::pair<int, std::string>> list;
		for (const auto &[name, i] : Interfaces)
			list.emplace_back(i.Index, name);
		std::sort(list.begin(), list.end());
		return list;
	}

	void Sleep(int seconds) override
	{
		Sleeps += seconds;
		Requests.push_back("sleep " + std::to_string(seconds));
	}

	static std::string Request_Name(unsigned long request)
	{
		switch (request) {
		case SIOCGIFFLAGS: return "SIOCGIFFLAGS";
		case SIOCSIFFLAGS: return "SIOCSIFFLAGS";
		case SIOCGIFADDR: return "SIOCGIFADDR";
		case SIOCSIFADDR: return "SIOCSIFADDR";
		case SIOCGIFNETMASK: return "SIOCGIFNETMASK";
		case SIOCSIFNETMASK: return "SIOCSIFNETMASK";
		case SIOCGIFHWADDR: return "SIOCGIFHWADDR";
		case SIOCSIFHWADDR: return "SIOCSIFHWADDR";
		default: return std::to_string(request);
		}
	}

private:
	static void Put(sockaddr &address, int32_t value)
	{
		sockaddr_in in{};
		in.sin_family = AF_INET;
		std::memcpy(&in.sin_addr, &value, 4);
		std::memcpy(&address, &in, sizeof(in));
	}
	static int32_t Take(const sockaddr &address)
	{
		sockaddr_in in;
		std::memcpy(&in, &address, sizeof(in));
		int32_t value;
		std::memcpy(&value, &in.sin_addr, 4);
		return value;
	}

	void Record(unsigned long request, const std::string &name, const ifreq &ifr)
	{
		std::string text = Request_Name(request) + " " + name;
		switch (request) {
		case SIOCSIFFLAGS:
			text += (ifr.ifr_flags & IFF_UP) ? " up" : " down";
			break;
		case SIOCSIFADDR:
			text += " " + IP_Str_From_Value(Take(ifr.ifr_addr));
			break;
		case SIOCSIFNETMASK:
			text += " " + IP_Str_From_Value(Take(ifr.ifr_netmask));
			break;
		case SIOCSIFHWADDR:
			text += " " + MAC_Str_From_Bytes(reinterpret_cast<const uint8_t *>(ifr.ifr_hwaddr.sa_data));
			break;
		default:
			if ((request == SIOCGIFFLAGS || request == SIOCGIFADDR || request == SIOCGIFNETMASK ||
			     request == SIOCGIFHWADDR))
				return; // failed reads are not changes either
		}
		Requests.push_back(text);
	}
};
