// Reading one HTTP request of the web program: method, path, the few headers it uses, body.

#pragma once

#include <string>
#include <string_view>
#include <vector>

// One request is held whole in a buffer of this size, its terminating NUL included.
constexpr int ZEM_Web_Rx_Buf_Size = 1000000;

enum class ZEM_Web_Method { NONE, GET, POST };

struct ZEM_Web_Request_t {
	ZEM_Web_Method Method = ZEM_Web_Method::NONE;
	std::string Path;                 // GET only: the served path, empty when refused
	std::string_view Host;
	std::string_view Origin;
	std::string_view Referer;
	std::string_view Cookie;
	std::string_view Content_Length;  // its digits
	std::string_view Body;            // after the header block; empty without one
};

// True when the request line names that method.
bool Web_Request_Is_Get(std::string_view request);
bool Web_Request_Is_Post(std::string_view request);

// The path of a GET request line without its query, or empty when it may not be served:
// not beginning "/", an empty, "." or ".." segment, a ".txt" or ".cgi" file, anything under
// "/cgi-bin/data/" (the users file).
std::string Web_Request_Get_Path(std::string_view request);

// A header's value from the header block (the lines between the request line and the blank
// line), name matched without regard to case, leading blanks skipped; empty when absent.
std::string_view Web_Request_Header(std::string_view request, std::string_view name);

// True when the POST's Origin (else its Referer) is an http address of one of the device's own
// hosts (lower case) with the very host and port that the request was sent to (its Host; port
// 80 when absent): a page of another port of the device, or of a local service on the browser's
// machine, is another site. The Host header alone proves nothing: a page of a name that an
// attacker points at the device (DNS rebinding) names itself there, hence the own hosts. A
// forward to the device keeps both headers, so its pages pass. A request that carries neither
// comes from no page and passes.
bool Web_Request_Same_Origin(const ZEM_Web_Request_t &request, const std::vector<std::string> &own_hosts);

// The device's own hosts as a page may name them: "localhost", the host name and the address
// of every interface, read now (addresses change with the configuration).
std::vector<std::string> Web_Own_Hosts();

// Splits a request; a request of ZEM_Web_Rx_Buf_Size bytes or more gives Method NONE. A body
// longer than its Content-Length is cut to it.
ZEM_Web_Request_t Web_Request_Read(std::string_view request);

// How far the bytes received so far make a request.
enum class ZEM_Web_Request_End {
	OPEN,   // its end is not given (headers not ended, or a POST without Content-Length)
	SHORT,  // headers ended, the body has fewer bytes than its Content-Length
	WHOLE,  // headers ended, and the body (if the request has one) is all there
	TOO_LONG, // its Content-Length does not fit the receive buffer
};
ZEM_Web_Request_End Web_Request_End(std::string_view received);
