#pragma once
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>

// Fills an AF_UNIX address from a path, using the whole sun_path; length gets
// the address's real length for bind and connect. False when the path is
// empty or does not fit.
bool Unix_Address_Make(std::string_view path, sockaddr_un &address, socklen_t &length);

// A connected AF_UNIX SOCK_SEQPACKET socket (close-on-exec) to path; -1 with errno set
// (ENAMETOOLONG when the path does not fit) when it cannot connect.
int Unix_Seqpacket_Connect(std::string_view path);
