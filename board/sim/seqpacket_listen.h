#pragma once
#include <string>

// A listening AF_UNIX SOCK_SEQPACKET socket at path (an old socket file there
// is replaced); -1 on failure.
int Seqpacket_Listen(const std::string &path, int backlog);
