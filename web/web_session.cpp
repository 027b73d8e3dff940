/*
 * Keeps the login state of the web program: one-time nonces, counts of failed logins, device
 * tokens and sessions. Sessions are lines in Session_File, which hold a digest of the token; their
 * time of last use and all the other state live in memory and are lost at a restart. Login_Wait
 * turns the counts that Login_Failed raises into a waiting time, and Login_Succeeded gives the
 * address and login a fresh count of their own. The public methods of the class take Mutex, while
 * helpers such as Now, Trusted_Find and Session_Drop rely on their caller holding it.
 */
#include "web/web_session.h"

#include <sys/random.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>
#include <vector>

#include "common/md5.h"
#include "web/lines_file.h"

namespace {

constexpr std::string_view Cookie_Name = "Session_Token";
// The lowest value stands for no time yet, as 0 could be a real reading of the clock.
constexpr int64_t Not_Started = std::numeric_limits<int64_t>::min();

std::string_view Trim(std::string_view text)
{
	const std::size_t first = text.find_first_not_of(" \t");
	if (first == text.npos)
		return {};
	return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The monotonic clock does not jump when the system time is set, so waits and idle times keep
// their length.
int64_t Monotonic_Seconds()
{
	timespec now{};
	::clock_gettime(CLOCK_MONOTONIC, &now);
	return now.tv_sec;
}

bool System_Random(uint8_t *bytes, std::size_t count)
{
	// getrandom may be interrupted or return fewer bytes than asked for, so the loop goes on until
	// all are filled.
	while (count > 0) {
		const ssize_t n = ::getrandom(bytes, count, 0);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			return false;
		bytes += n;
		count -= static_cast<std::size_t>(n);
	}
	return true;
}

// A session line: login, address, role, token digest.
struct Session_Line_t {
	std::string_view Login, Address, Role, Digest;
	bool Valid = false;
};

// The fields are views and not copies, so the result is good only as long as the text of the line.
// Too few fields, or an empty one among the first four, leaves Valid false.
Session_Line_t Session_Line(std::string_view line)
{
	const std::vector<std::string_view> fields = Line_Fields(line);
	Session_Line_t session;
	if (fields.size() < 4)
		return session;
	session = {fields[0], fields[1], fields[2], fields[3], false};
	session.Valid = !session.Login.empty() && !session.Address.empty() && !session.Role.empty() &&
			!session.Digest.empty();
	return session;
}

} // namespace

// The form that Random_Token makes: lower-case hex digits of the exact length. Upper case is
// refused, so a token has one spelling and one digest.
bool Web_Token_Valid(std::string_view token)
{
	return token.size() == ZEM_Web_Token_Length &&
	       std::all_of(token.begin(), token.end(),
			   [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string Web_Cookie_Session_Token(std::string_view cookie)
{
	return Web_Cookie_Token(cookie, Cookie_Name);
}

std::string Web_Cookie_Token(std::string_view cookie, std::string_view name)
{
	while (!cookie.empty()) {
		// Without a semicolon find gives npos, which the min turns into the end of the text. In
		// "a=1; b=2" the first pair ends at 3, and 4 characters are removed, the semicolon with
		// them.
		const std::size_t end = std::min(cookie.find(';'), cookie.size());
		const std::string_view pair = Trim(cookie.substr(0, end));
		cookie.remove_prefix(std::min(end + 1, cookie.size()));
		const std::size_t equals = pair.find('=');
		if (equals == pair.npos || Trim(pair.substr(0, equals)) != name)
			continue;
		std::string_view value = Trim(pair.substr(equals + 1));
		if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
			value = value.substr(1, value.size() - 2);
		// The first cookie of the name decides: if its value is malformed the result is empty, and
		// a later cookie of the same name is not tried.
		return Web_Token_Valid(value) ? std::string(value) : std::string();
	}
	return {};
}

// The session file and the device table are keyed by this digest, so a token that comes in is
// digested first and then looked up.
std::string Web_Session_Token_Digest(std::string_view token)
{
	return MD5_Hex(token);
}

ZEM_Web_Sessions_t::ZEM_Web_Sessions_t(std::string session_file)
	: Session_File(std::move(session_file)), Clock(Monotonic_Seconds), Random(System_Random),
	  Started(Not_Started)
{
}

int64_t ZEM_Web_Sessions_t::Now()
{
	const int64_t now = Clock();
	// Set at the first use, from whatever clock is in place then. Expired takes it as the last use
	// of sessions that were in the file before this run.
	if (Started == Not_Started)
		Started = now;
	return now;
}

void ZEM_Web_Sessions_t::Nonce_Erase(std::deque<Nonce_t>::iterator at)
{
	// Only nonces without a device are counted. An address leaves the table when its count reaches
	// 0, so the table holds just the addresses that have such nonces.
	if (at->Device.empty()) {
		const auto held = Nonces_Held.find(at->Address);
		if (--held->second == 0)
			Nonces_Held.erase(held);
		Nonces_Ordinary--;
	}
	Nonces.erase(at);
}

void ZEM_Web_Sessions_t::Nonces_Prune(int64_t now)
{
	// Oldest first: the expired ones lead.
	while (!Nonces.empty() && now - Nonces.front().Issued >= ZEM_Web_Nonce_Valid_S)
		Nonce_Erase(Nonces.begin());
}

std::string ZEM_Web_Sessions_t::Random_Token()
{
	// Each byte gives two hex digits, so half the token's length is enough: the byte 0x3f becomes
	// "3f".
	uint8_t bytes[ZEM_Web_Token_Length / 2];
	// Without random bytes the result is empty, and the callers then issue nothing.
	if (!Random || !Random(bytes, sizeof(bytes)))
		return {};
	static constexpr char Hex[] = "0123456789abcdef";
	std::string value;
	for (uint8_t byte : bytes) {
		value += Hex[byte >> 4];
		value += Hex[byte & 15];
	}
	return value;
}

std::string ZEM_Web_Sessions_t::Nonce_Issue(std::string_view address, std::string_view device)
{
	const std::lock_guard lock(Mutex);
	const std::string value = Random_Token();
	if (value.empty())
		return {};
	const int64_t now = Now();
	Nonces_Prune(now);
	std::string kept;
	// A device token counts only when its digest is in Devices; an unknown or malformed one leaves
	// kept empty, and the nonce is charged to the address.
	if (Web_Token_Valid(device) && Devices.contains(Web_Session_Token_Digest(device)))
		kept = Web_Session_Token_Digest(device);
	// A device's challenges give way only to its own: a flood of others never reaches them.
	if (!kept.empty()) {
		const auto of_device = [&kept](const Nonce_t &nonce) { return nonce.Device == kept; };
		// At its limit the device loses its own oldest nonce, the first match in issue order, and
		// the new one takes the place.
		if (static_cast<std::size_t>(std::count_if(Nonces.begin(), Nonces.end(), of_device)) >=
		    ZEM_Web_Nonces_Per_Device)
			Nonce_Erase(std::find_if(Nonces.begin(), Nonces.end(), of_device));
		Nonces.push_back({std::string(address), value, now, kept});
		return value;
	}
	if (const auto held = Nonces_Held.find(address);
	    held != Nonces_Held.end() && held->second >= ZEM_Web_Nonces_Per_Address)
		Nonce_Erase(std::find_if(Nonces.begin(), Nonces.end(), [address](const Nonce_t &nonce) {
			return nonce.Device.empty() && nonce.Address == address;
		}));
	// The address holding the most gives way, its oldest first (of several such, the one whose
	// oldest is oldest). Counted as they come and go: a flood costs no pass over them all.
	if (Nonces_Ordinary >= ZEM_Web_Nonces_Max) {
		// With addresses holding 3, 5 and 5 nonces, most is 5, and the earliest nonce of either of
		// the last two goes. Nonces of devices are passed over, as they are not in this count.
		std::size_t most = 0;
		for (const auto &[from, count] : Nonces_Held)
			most = std::max(most, count);
		Nonce_Erase(std::find_if(Nonces.begin(), Nonces.end(), [&](const Nonce_t &nonce) {
			return nonce.Device.empty() && Nonces_Held.find(nonce.Address)->second == most;
		}));
	}
	Nonces_Held[std::string(address)]++;
	Nonces_Ordinary++;
	Nonces.push_back({std::string(address), value, now, {}});
	return value;
}

bool ZEM_Web_Sessions_t::Nonce_Take(std::string_view address, std::string_view nonce)
{
	const std::lock_guard lock(Mutex);
	// Issued in order, the old ones lead; a clock set back (a test's) could leave one behind.
	const int64_t now = Now();
	Nonces_Prune(now);
	const auto found = std::find_if(Nonces.begin(), Nonces.end(), [&](const Nonce_t &entry) {
		return entry.Address == address && entry.Value == nonce;
	});
	if (found == Nonces.end())
		return false;
	const bool fresh = now - found->Issued < ZEM_Web_Nonce_Valid_S;
	// Erased whatever the answer is, so that a nonce can be taken only once.
	Nonce_Erase(found);
	return fresh;
}

namespace {

// The wait that a count of failures imposes after the last of them.
int64_t Failures_Delay(int count)
{
	if (count <= ZEM_Web_Login_Free_Failures)
		return 0;
	// The first failure past the free ones gives 1 second, the next 2, then 4, until the maximum
	// holds. The limit of 30 keeps the shift within range for large counts.
	const int doublings = std::min(count - ZEM_Web_Login_Free_Failures - 1, 30);
	return std::min<int64_t>(int64_t{1} << doublings, ZEM_Web_Login_Delay_Max_S);
}

// Whether the table can take no further count now.
template <typename Table_t> bool Failures_Full(const Table_t &table, int64_t now)
{
	// Gives the opposite of what Failures_Room would return, but changes nothing, so Login_Wait
	// can ask without dropping a count. Both must keep the same limit and the same quiet time.
	if (table.size() < ZEM_Web_Login_Failures_Max)
		return false;
	for (const auto &entry : table)
		if (now - entry.second.Last >= ZEM_Web_Login_Delay_Max_S)
			return false;
	return true;
}

// Makes place for one more count; false when there is none. Only a count quiet for longer than
// any wait gives way: dropping one whose wait still runs, or whose free tries are not used up,
// would hand its guesses back.
template <typename Table_t> bool Failures_Room(Table_t &table, int64_t now)
{
	if (table.size() < ZEM_Web_Login_Failures_Max)
		return true;
	const auto oldest = std::min_element(table.begin(), table.end(), [](const auto &a, const auto &b) {
		return a.second.Last < b.second.Last;
	});
	// If even the oldest count is not quiet for long enough, no other is, so testing this one
	// settles it.
	if (now - oldest->second.Last < ZEM_Web_Login_Delay_Max_S)
		return false;
	table.erase(oldest);
	return true;
}

} // namespace

ZEM_Web_Sessions_t::Failures_t *ZEM_Web_Sessions_t::Trusted_Find(std::string_view address, std::string_view login,
								 std::string_view device)
{
	// A device token helps only the login it was issued for; with another login the search goes on
	// by address. The counts found here are apart from Failures, so failures from elsewhere do not
	// slow a client that has logged in before.
	if (Web_Token_Valid(device))
		if (const auto found = Devices.find(Web_Session_Token_Digest(device));
		    found != Devices.end() && found->second.Login == login)
			return &found->second.Failures;
	const std::string key = std::string(address) + "," + std::string(login);
	if (const auto found = Addresses.find(key); found != Addresses.end())
		return &found->second.Failures;
	return nullptr;
}

void ZEM_Web_Sessions_t::Trusted_Add(Trusted_Table_t &table, std::string key, std::string_view login, int64_t now)
{
	// An entry gives way only when the key is new, as replacing one does not make the table grow.
	// The earliest grant goes first.
	if (table.size() >= ZEM_Web_Login_Trusted_Max && !table.contains(key))
		table.erase(std::min_element(table.begin(), table.end(), [](const auto &a, const auto &b) {
			return a.second.Granted < b.second.Granted;
		}));
	// The new value starts with no failures, so a grant also clears the count that the key had
	// before.
	table[std::move(key)] = {std::string(login), now, {}};
}

int64_t ZEM_Web_Sessions_t::Login_Wait(std::string_view address, std::string_view login, std::string_view device)
{
	const std::lock_guard lock(Mutex);
	const int64_t now = Now();
	const auto wait = [now](const Failures_t &failures) {
		const int64_t delay = Failures_Delay(failures.Count);
		// With the last failure at 100 and a delay of 8, a try at 103 has 5 seconds left, and from
		// 108 on it has none.
		return delay == 0 ? 0 : std::max<int64_t>(0, failures.Last + delay - now);
	};
	// The places are searched in the order that Login_Failed uses, so the wait comes from the very
	// count that the last failure raised.
	if (const Failures_t *trusted = Trusted_Find(address, login, device))
		return wait(*trusted);
	const std::string from(address);
	if (const auto found = Failures.find({from, std::string(login)}); found != Failures.end())
		return wait(found->second);
	// A login that found no place of its own shares its address's count.
	if (const auto found = Overflow.find(from); found != Overflow.end())
		return wait(found->second);
	// While either table has room, the next failure can be counted, so this try need not wait.
	if (!Failures_Full(Failures, now) || !Failures_Full(Overflow, now))
		return 0;
	// No failure could be counted: such tries share one slow pace, and those that come back
	// after being held off another.
	const int64_t first = std::max<int64_t>(0, Uncounted_Last + ZEM_Web_Login_Uncounted_Interval_S - now);
	const auto held = Held.find(from);
	// An address that is not in Held, or was put there too long ago, has only the first pace. One
	// that comes back in time gets the shorter of the two waits.
	if (held == Held.end() || now - held->second >= ZEM_Web_Login_Held_S)
		return first;
	return std::min(first, std::max<int64_t>(0, Returned_Last + ZEM_Web_Login_Uncounted_Interval_S - now));
}

void ZEM_Web_Sessions_t::Login_Held(std::string_view address)
{
	const std::lock_guard lock(Mutex);
	const int64_t now = Now();
	// Old entries go first, so that the limit below makes a recent one give way only when all the
	// places hold recent ones.
	std::erase_if(Held, [now](const auto &entry) { return now - entry.second >= ZEM_Web_Login_Held_S; });
	std::string from(address);
	if (Held.size() >= ZEM_Web_Login_Held_Max && !Held.contains(from))
		Held.erase(std::min_element(Held.begin(), Held.end(),
					    [](const auto &a, const auto &b) { return a.second < b.second; }));
	Held[std::move(from)] = now;
}

void ZEM_Web_Sessions_t::Login_Failed(std::string_view address, std::string_view login, std::string_view device)
{
	const std::lock_guard lock(Mutex);
	const int64_t now = Now();
	std::pair<std::string, std::string> key{address, login};
	Failures_t *failures = Trusted_Find(address, login, device);
	if (!failures) {
		// An address that already has a shared count keeps using it, even if Failures has found
		// room since; new counts are made only when neither exists.
		if (const auto found = Failures.find(key); found != Failures.end())
			failures = &found->second;
		else if (const auto shared = Overflow.find(key.first); shared != Overflow.end())
			failures = &shared->second;
		else if (Failures_Room(Failures, now))
			failures = &Failures[std::move(key)];
		else if (Failures_Room(Overflow, now))
			failures = &Overflow[std::move(key.first)];
	}
	if (!failures) {
		// The try took the first pace when it was open, else the pace of those who came back.
		const auto held = Held.find(std::string(address));
		if (now - Uncounted_Last >= ZEM_Web_Login_Uncounted_Interval_S || held == Held.end())
			Uncounted_Last = now;
		else
			Returned_Last = now;
		// The entry is used up by this try: the address must be held off again before it has the
		// second pace.
		if (held != Held.end())
			Held.erase(held);
		return;
	}
	// The cap keeps the count from overflowing, however long the failures go on.
	failures->Count = std::min(failures->Count + 1, 1000);
	failures->Last = now;
}

void ZEM_Web_Sessions_t::Login_Succeeded(std::string_view address, std::string_view login)
{
	const std::lock_guard lock(Mutex);
	// Only the count of this address and login goes. A shared count in Overflow stays, as it may
	// stand for other logins from the same address.
	Failures.erase({std::string(address), std::string(login)});
	Held.erase(std::string(address));
	Trusted_Add(Addresses, std::string(address) + "," + std::string(login), login, Now());
}

std::string ZEM_Web_Sessions_t::Device_Issue(std::string_view login, std::string_view previous)
{
	const std::lock_guard lock(Mutex);
	// Made before the old device entry is touched, so a failure of the random source leaves the
	// previous token working.
	const std::string token = Random_Token();
	if (token.empty())
		return {};
	// The previous token is dropped only when it belongs to the same login, so renewing takes no
	// second place in the table and does not end another login's device.
	if (Web_Token_Valid(previous))
		if (const auto found = Devices.find(Web_Session_Token_Digest(previous));
		    found != Devices.end() && found->second.Login == login)
			Devices.erase(found);
	Trusted_Add(Devices, Web_Session_Token_Digest(token), login, Now());
	return token;
}

bool ZEM_Web_Sessions_t::Expired(const std::string &digest, int64_t now) const
{
	const auto used = Used.find(digest);
	// A session from before the start has no entry in Used and counts from Started, so a restart
	// gives it the full idle time again.
	return now - (used == Used.end() ? Started : used->second) >= ZEM_Web_Session_Idle_S;
}

bool ZEM_Web_Sessions_t::Session_Add(std::string_view login, std::string_view address, bool admin,
				     std::string_view token)
{
	const std::lock_guard lock(Mutex);
	if (login.empty() || address.empty() || !Web_Token_Valid(token))
		return false;
	const int64_t now = Now();
	const std::string digest = Web_Session_Token_Digest(token);
	std::string line;
	// The fields must stay in the order that Session_Line reads them: login, address, role,
	// digest.
	line.append(login).append(",").append(address).append(",").append(admin ? "admin" : "user");
	line.append(",").append(digest).append("\n");
	// Lines of ended sessions, and of any without a token, can never be used again.
	const int dropped = File_Lines_Rewrite(Session_File, [&](std::string_view text) {
		const Session_Line_t session = Session_Line(text);
		return session.Valid && !Expired(std::string(session.Digest), now);
	}, line);
	// When the file could not be rewritten, Used is left as it was and the caller learns that
	// there is no session.
	if (dropped < 0)
		return false;
	std::erase_if(Used, [&](const auto &entry) { return Expired(entry.first, now); });
	Used[digest] = now;
	return true;
}

bool ZEM_Web_Sessions_t::Session_Find(std::string_view address, std::string_view token,
				      ZEM_Web_Session_t &session)
{
	const std::lock_guard lock(Mutex);
	// Cleared first, so that a false result leaves no login or admin right from an earlier call.
	session = {};
	if (address.empty() || !Web_Token_Valid(token))
		return false;
	const int64_t now = Now();
	// The file is read on every call, so a line removed from it ends the session at once, even if
	// Used still has an entry.
	std::string text;
	if (!File_Text_Read(Session_File, text, true))
		return false;
	const std::string digest = Web_Session_Token_Digest(token);
	for (std::string_view line : Text_Lines(text)) {
		const Session_Line_t found = Session_Line(line);
		// Address and digest must both match, so a token is not accepted from an address other
		// than the one it was given to.
		if (!found.Valid || found.Address != address || found.Digest != digest)
			continue;
		if (Expired(digest, now)) {
			// Session_Drop is called and not Session_Remove, which would take the Mutex that is
			// already held here.
			Session_Drop(address, token);
			return false;
		}
		// Every successful find starts the idle time anew, so a session in steady use does not
		// expire.
		Used[digest] = now;
		session.Login = found.Login;
		session.Admin = found.Role == "admin";
		return true;
	}
	return false;
}

bool ZEM_Web_Sessions_t::Session_Remove(std::string_view address, std::string_view token)
{
	const std::lock_guard lock(Mutex);
	return Session_Drop(address, token);
}

bool ZEM_Web_Sessions_t::Session_Drop(std::string_view address, std::string_view token)
{
	if (address.empty() || !Web_Token_Valid(token))
		return false;
	const std::string digest = Web_Session_Token_Digest(token);
	Used.erase(digest);
	const int dropped = File_Lines_Rewrite(Session_File, [&](std::string_view text) {
		const Session_Line_t session = Session_Line(text);
		return !(session.Address == address && session.Digest == digest);
	});
	// True only when a line was really removed; a missing session and a failed rewrite both give
	// false.
	return dropped > 0;
}

void ZEM_Web_Sessions_t::Sessions_End(std::string_view login)
{
	const std::lock_guard lock(Mutex);
	// A line with too few fields reads as an empty login, so an empty one here would match and
	// remove such lines.
	if (login.empty())
		return;
	const auto of_login = [login](const auto &entry) { return entry.second.Login == login; };
	// The device tokens and the address grants go with the sessions, so the login's next tries are
	// counted in the common tables again.
	std::erase_if(Devices, of_login);
	std::erase_if(Addresses, of_login);
	File_Lines_Rewrite(Session_File, [&](std::string_view text) {
		const Session_Line_t session = Session_Line(text);
		if (session.Login != login)
			return true;
		// The last use goes together with the line, so Used keeps no entry for a session that has
		// been ended.
		Used.erase(std::string(session.Digest));
		return false;
	});
}
