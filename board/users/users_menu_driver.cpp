// The console users menu on the terminal, with the board's account files and tools: the
// sandbox drives it inside a gateway's own root.

#include <cstdint>
#include <cstdio>

#include "daemon/users.h"

int main()
{
	Users_t users;
	uint8_t force_exit = 0;
	users.Users_Menu(force_exit);
	std::printf("users menu left, force exit %d\n", force_exit);
	return 0;
}
