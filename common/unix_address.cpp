#include "common/unix_address.h"

#include <cstddef>
#include <cstring>

bool Unix_Address_Make(std::string_view path, sockaddr_un &address, socklen_t &length)
{
	std::memset(&address, 0, sizeof(address));
	address.sun_family = AF_UNIX;
	if (path.empty() || path.size() >= sizeof(address.sun_path))
		return false;
	std::memcpy(address.sun_path, path.data(), path.size());
	length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
	return true;
}
