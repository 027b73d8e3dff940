/*
 * Runs the "hostname" command and copies its captured output, cut and stripped of one line end,
 * into the caller's buffer.
 */
#include "common/host_name.h"

#include <cstring>
#include <string>

#include "common/command_runner.h"

void Hostname_Read(char *buffer, int length)
{
	if (length <= 0)
		return;
	Command_Request_t request;
	request.Text = "hostname";
	request.Capture_Output = true;
	std::string text = Command_Runner_Get().Run(request).Output;
	if (text.size() > static_cast<std::size_t>(length - 1))
		text.resize(length - 1);
	if (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
		text.pop_back();
	// After the cut above, text and terminator take at most length bytes.
	std::memcpy(buffer, text.c_str(), text.size() + 1);
}
