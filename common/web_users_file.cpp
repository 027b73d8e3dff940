#include "common/web_users_file.h"

#include <cstdio>

#ifndef ZEM_WEB_ADMIN_DIGEST
#error "ZEM_WEB_ADMIN_DIGEST comes from the build settings"
#endif
#ifndef ZEM_WEB_USER_DIGEST
#error "ZEM_WEB_USER_DIGEST comes from the build settings"
#endif

std::string Web_Users_Line(std::string_view login, std::string_view digest, std::string_view role)
{
	std::string line;
	line.reserve(login.size() + digest.size() + role.size() + 3);
	line.append(login).append(",").append(digest).append(",").append(role).append("\n");
	return line;
}

std::string Web_Users_Default_Text()
{
	return Web_Users_Line("admin", ZEM_WEB_ADMIN_DIGEST, "admin") +
	       Web_Users_Line("user", ZEM_WEB_USER_DIGEST, "user");
}

bool Web_Users_Set_Defaults(const std::string &path)
{
	const std::string temporary = path + ".new";
	std::FILE *file = std::fopen(temporary.c_str(), "wt");
	if (!file)
		return false;
	const std::string text = Web_Users_Default_Text();
	bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
	ok = std::fflush(file) == 0 && ok;
	ok = std::fclose(file) == 0 && ok;
	if (ok && std::rename(temporary.c_str(), path.c_str()) == 0)
		return true;
	std::remove(temporary.c_str());
	return false;
}
