// Reading one HTTP request of the web program: method, path, the few headers it uses, body.

#include "web/http_request.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace {

constexpr std::string_view Header_End = "\r\n\r\n";

std::string_view Request_Line(std::string_view request)
{
	return request.substr(0, std::min(request.find_first_of("\r\n"), request.size()));
}

// The lines after the request line up to the blank line (or the end when it never came).
std::string_view Header_Block(std::string_view request)
{
	size_t line_end = request.find('\n');
	if (line_end == std::string_view::npos)
		return {};
	// The 2 added below keeps the last header's own line break inside the block.
	size_t end = request.find(Header_End);
	if (end == std::string_view::npos)
		end = request.size();
	else
		end += 2;
	// With no headers the two ends meet: in "GET / HTTP/1.0" plus a blank line, the first line
	// feed is at 15 and the end is 14 + 2 = 16, so the block is empty.
	return line_end + 1 < end ? request.substr(line_end + 1, end - line_end - 1) : std::string_view{};
}

bool Equal_No_Case(std::string_view a, std::string_view b)
{
	// The sizes are compared first because std::equal reads as many characters of b as a has.
	return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
		       auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
		       return lower(x) == lower(y);
	       });
}

bool Path_Allowed(std::string_view path)
{
	// The root is accepted here because the segment loop below would refuse its empty segment.
	if (path == "/")
		return true;
	if (path.empty() || path[0] != '/')
		return false;
	if (path.starts_with("/cgi-bin/data/"))
		return false;
	if (path.size() >= 4 && (path.ends_with(".txt") || path.ends_with(".cgi")))
		return false;
	size_t p = 1;
	// The test is <= so that a trailing slash is seen: for "/a/" p goes from 1 to 3, the path's
	// size, and the empty segment there refuses the path. For "/a" p also becomes 3, past the size
	// of 2, and the loop ends.
	while (p <= path.size()) {
		size_t end = std::min(path.find('/', p), path.size());
		std::string_view segment = path.substr(p, end - p);
		if (segment.empty() || segment == "." || segment == "..")
			return false;
		p = end + 1;
	}
	return true;
}

// A host and its port as an authority ("host[:port]") names them: the host in lower case (an
// IPv6 literal without its brackets, and only between them), the port 80 when none is given.
struct Authority_t {
	std::string Host;
	long Port = 80;
};

// `out` holds a usable authority only when this returns true; a refused port may already have been
// stored in it.
bool Authority_Parse(std::string_view text, Authority_t &out)
{
	if (text.empty() || text.find_first_of(" \t@\\") != std::string_view::npos)
		return false;
	std::string_view host, port;
	if (text.starts_with('[')) {
		const size_t end = text.find(']');
		// After the bracket comes either nothing or ":" and a port.
		if (end == std::string_view::npos || (end + 1 < text.size() && text[end + 1] != ':'))
			return false;
		host = text.substr(1, end - 1);
		// brackets hold an IPv6 literal only: "[10.0.0.1]" is no address of the device
		if (host.find(':') == std::string_view::npos)
			return false;
		if (end + 1 < text.size())
			port = text.substr(end + 2);
		else
			port = "80";
	} else {
		// An IPv6 literal without brackets fails on its own colons: "::1" leaves an empty host.
		const size_t colon = text.find(':');
		host = text.substr(0, colon);
		port = colon == std::string_view::npos ? std::string_view("80") : text.substr(colon + 1);
	}
	// At most five characters, digits only, is also what keeps std::stol below from throwing; the
	// largest value it can meet is 99999.
	if (host.empty() || port.empty() || port.size() > 5 ||
	    port.find_first_not_of("0123456789") != std::string_view::npos)
		return false;
	out.Port = std::stol(std::string(port));
	if (out.Port < 1 || out.Port > 65535)
		return false;
	out.Host.clear();
	for (char c : host)
		out.Host += c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
	return true;
}

// The authority of an http address; the device serves no https, so a page of one is not its own.
bool Origin_Authority(std::string_view text, Authority_t &out)
{
	if (!text.starts_with("http://"))
		return false;
	text.remove_prefix(7);
	return Authority_Parse(text.substr(0, std::min(text.find_first_of("/?#"), text.size())), out);
}

} // namespace

bool Web_Request_Same_Origin(const ZEM_Web_Request_t &request, const std::vector<std::string> &own_hosts)
{
	// Origin decides when it is present and Referer stands in for it; a request with neither
	// counts as same origin.
	std::string_view source = !request.Origin.empty() ? request.Origin : request.Referer;
	if (source.empty())
		return true;
	Authority_t from;
	// The page's host must be one of own_hosts, not just equal to the Host header, which comes
	// from the same request. The comparison is exact, so own_hosts must be in lower case, as
	// Web_Own_Hosts gives them.
	if (!Origin_Authority(source, from) ||
	    std::find(own_hosts.begin(), own_hosts.end(), from.Host) == own_hosts.end())
		return false;
	std::string_view host = request.Host;
	// Web_Request_Header leaves trailing blanks on a value, and Authority_Parse refuses a text
	// with a blank in it.
	while (!host.empty() && (host.back() == ' ' || host.back() == '\t'))
		host.remove_suffix(1);
	// Without a Host the page must have come from the device's own port.
	if (host.empty())
		return from.Port == 80;
	Authority_t to;
	return Authority_Parse(host, to) && to.Host == from.Host && to.Port == from.Port;
}

std::vector<std::string> Web_Own_Hosts()
{
	std::vector<std::string> hosts{"localhost"};
	char name[HOST_NAME_MAX + 1] = "";
	if (::gethostname(name, sizeof(name)) == 0 && name[0]) {
		// gethostname need not end a truncated name with a NUL, and the loop below relies on one.
		name[HOST_NAME_MAX] = '\0';
		std::string lower;
		for (const char *c = name; *c; c++)
			lower += *c >= 'A' && *c <= 'Z' ? char(*c - 'A' + 'a') : *c;
		hosts.push_back(lower);
	}
	ifaddrs *list = nullptr;
	// Without the interface list the names found so far are still returned.
	if (::getifaddrs(&list) != 0)
		return hosts;
	for (const ifaddrs *i = list; i; i = i->ifa_next) {
		char text[INET6_ADDRSTRLEN] = "";
		// getifaddrs lists interfaces without an address too, with a null ifa_addr.
		if (!i->ifa_addr)
			continue;
		if (i->ifa_addr->sa_family == AF_INET)
			::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(i->ifa_addr)->sin_addr, text, sizeof(text));
		else if (i->ifa_addr->sa_family == AF_INET6)
			::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 *>(i->ifa_addr)->sin6_addr, text, sizeof(text));
		// Other address families leave the text empty. IPv6 text carries no brackets, the same
		// form Authority_Parse stores.
		if (text[0])
			hosts.push_back(text);
	}
	::freeifaddrs(list);
	return hosts;
}

bool Web_Request_Is_Get(std::string_view request)
{
	return request.starts_with("GET ");
}

bool Web_Request_Is_Post(std::string_view request)
{
	return request.starts_with("POST ");
}

std::string Web_Request_Get_Path(std::string_view request)
{
	if (!Web_Request_Is_Get(request))
		return {};
	// Cutting only the three letters is within the line, since the request starts with "GET "; the
	// spaces go in the next step, however many there are.
	std::string_view line = Request_Line(request).substr(3);
	line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
	// The explicit length 4 makes the NUL one of the characters that end the path; the query is
	// dropped with the rest.
	std::string_view path = line.substr(0, std::min(line.find_first_of(std::string_view(" \t?\0", 4)), line.size()));
	return Path_Allowed(path) ? std::string(path) : std::string();
}

// The first header of that name wins. The result is a view into `request`, so it lasts only as
// long as those bytes do.
std::string_view Web_Request_Header(std::string_view request, std::string_view name)
{
	std::string_view block = Header_Block(request);
	while (!block.empty()) {
		size_t end = std::min(block.find('\n'), block.size());
		std::string_view line = block.substr(0, end);
		// The block moves on before the line is judged, so the `continue` below cannot repeat a
		// line.
		block.remove_prefix(std::min(end + 1, block.size()));
		if (line.ends_with('\r'))
			line.remove_suffix(1);
		size_t colon = line.find(':');
		if (colon == std::string_view::npos || !Equal_No_Case(line.substr(0, colon), name))
			continue;
		std::string_view value = line.substr(colon + 1);
		value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
		return value.substr(0, std::min(value.find('\0'), value.size()));
	}
	return {};
}

namespace {

// The Content-Length digits as a number; -1 when there are none, or more than any request holds.
long Content_Length_Value(std::string_view digits)
{
	if (digits.empty())
		return -1;
	long n = 0;
	for (char c : digits) {
		n = n * 10 + (c - '0');
		// Stopping at the buffer size keeps n from overflowing however many digits are sent;
		// callers read that value as too long.
		if (n >= ZEM_Web_Rx_Buf_Size)
			return ZEM_Web_Rx_Buf_Size;
	}
	return n;
}

std::string_view Content_Length_Digits(std::string_view request)
{
	std::string_view length = Web_Request_Header(request, "Content-Length");
	// Only leading digits count: "12x" gives "12", and "-5" gives nothing, which
	// Content_Length_Value turns into -1.
	return length.substr(0, std::min(length.find_first_not_of("0123456789"), length.size()));
}

} // namespace

ZEM_Web_Request_End Web_Request_End(std::string_view received)
{
	const size_t end = received.find(Header_End);
	if (end == std::string_view::npos)
		return ZEM_Web_Request_End::OPEN;
	const long length = Content_Length_Value(Content_Length_Digits(received));
	// Without a length a POST's end cannot be told from its bytes, so it stays OPEN; other
	// requests are taken to end at the blank line.
	if (length < 0)
		return Web_Request_Is_Post(received) ? ZEM_Web_Request_End::OPEN : ZEM_Web_Request_End::WHOLE;
	if (length >= ZEM_Web_Rx_Buf_Size)
		return ZEM_Web_Request_End::TOO_LONG;
	// This cannot wrap below zero, as the blank line was found inside `received`. With a length of
	// 10, 7 body bytes are SHORT and 12 are WHOLE.
	const size_t body = received.size() - end - Header_End.size();
	return body >= static_cast<size_t>(length) ? ZEM_Web_Request_End::WHOLE : ZEM_Web_Request_End::SHORT;
}

ZEM_Web_Request_t Web_Request_Read(std::string_view request)
{
	ZEM_Web_Request_t out;
	if (request.size() >= static_cast<size_t>(ZEM_Web_Rx_Buf_Size))
		return out;
	if (Web_Request_Is_Get(request)) {
		out.Method = ZEM_Web_Method::GET;
		// A refused path leaves Path empty while Method is still GET.
		out.Path = Web_Request_Get_Path(request);
	} else if (Web_Request_Is_Post(request)) {
		out.Method = ZEM_Web_Method::POST;
	} else {
		return out;
	}
	out.Host = Web_Request_Header(request, "Host");
	out.Origin = Web_Request_Header(request, "Origin");
	out.Referer = Web_Request_Header(request, "Referer");
	out.Cookie = Web_Request_Header(request, "Cookie");
	out.Content_Length = Content_Length_Digits(request);
	size_t end = request.find(Header_End);
	if (end != std::string_view::npos) {
		out.Body = request.substr(end + Header_End.size());
		// What follows the body is no part of this request.
		const long length = Content_Length_Value(out.Content_Length);
		// Without a length the body stays whole, and one shorter than announced is kept as it
		// came.
		if (length >= 0 && out.Body.size() > static_cast<size_t>(length))
			out.Body = out.Body.substr(0, static_cast<size_t>(length));
	}
	return out;
}
