#pragma once
// Web sessions. A browser asks for a login challenge (a random nonce tied to its address,
// single use, short-lived); a login that answers it makes the nonce its session token, which
// the page keeps as the cookie "Session_Token". The session file holds one line per session,
// "login,address,role,token digest" (readers of the older three fields ignore the fourth); a
// request has a session only with the token, from the address that logged in.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

constexpr int ZEM_Web_Nonce_Valid_S = 60;
// Enough for many logins at once from one address (a LAN behind NAT); when all are taken, the
// address holding the most gives way, so that no address can push out another's few. A browser
// that shows a device token has challenges of its own beside these, which no flood pushes out.
constexpr std::size_t ZEM_Web_Nonces_Per_Address = 64;
constexpr std::size_t ZEM_Web_Nonces_Max = 1024;
constexpr std::size_t ZEM_Web_Nonces_Per_Device = 4;
constexpr int ZEM_Web_Session_Idle_S = 30 * 60;
// After this many failed logins of a user from one address, each further try must wait twice as
// long as the one before (1 s, 2 s, 4 s ...) up to ZEM_Web_Login_Delay_Max_S; a success clears
// the count. At most ZEM_Web_Login_Failures_Max such counts are kept, and one gives way only
// after ZEM_Web_Login_Delay_Max_S without a failure. A login that finds no place counts on its
// address's shared count (at most ZEM_Web_Login_Failures_Max addresses); when that cannot be
// had either, logins that have no count are tried one per ZEM_Web_Login_Uncounted_Interval_S
// over all addresses, and as many again from addresses that were held off before and came back
// (the last ZEM_Web_Login_Held_Max addresses held off within ZEM_Web_Login_Held_S):
// many addresses then guess no faster than that, while a guesser whose every try comes from a
// fresh address leaves the second pace to those who retry (full tables are easily made, and
// holding every login off while they are would hand the device to whoever fills them).
// Ahead of all of these, a login of a user from a browser that holds the user's device token,
// or from an address the user logged in from, counts on a place of its own that only a
// successful login makes: whoever fills the tables holds the owner up in no way.
constexpr int ZEM_Web_Login_Free_Failures = 3;
constexpr int64_t ZEM_Web_Login_Uncounted_Interval_S = 2;
constexpr int64_t ZEM_Web_Login_Delay_Max_S = 15 * 60;
constexpr std::size_t ZEM_Web_Login_Failures_Max = 256;
constexpr std::size_t ZEM_Web_Login_Held_Max = 1024;
constexpr int64_t ZEM_Web_Login_Held_S = 60;
constexpr std::size_t ZEM_Web_Login_Trusted_Max = 256;
constexpr std::size_t ZEM_Web_Token_Length = 32;

// The cookie a successful login hands the browser: a random token of this device, kept in
// memory (as its digest; a restart forgets it) until ZEM_Web_Login_Trusted_Max newer logins
// have pushed it out or its user changed; the next login from that browser replaces it. It
// paces logins only: the password is checked all the same.
constexpr std::string_view ZEM_Web_Device_Cookie = "Device_Token";

// The value of the first cookie of that name in the text of a Cookie header, when it is a token
// (32 lower-case hexadecimal digits); empty otherwise. Pure: any text is safe.
std::string Web_Cookie_Token(std::string_view cookie, std::string_view name);
// The Session_Token cookie.
std::string Web_Cookie_Session_Token(std::string_view cookie);

// True for 32 lower-case hexadecimal digits.
bool Web_Token_Valid(std::string_view token);

// What the session file keeps of a token.
std::string Web_Session_Token_Digest(std::string_view token);

struct ZEM_Web_Session_t {
	std::string Login;
	bool Admin = false;
};

class ZEM_Web_Sessions_t {
public:
	// Seconds of a clock that never goes back; bytes of a random source (false when none).
	using Clock_t = std::function<int64_t()>;
	using Random_t = std::function<bool(uint8_t *bytes, std::size_t count)>;

	explicit ZEM_Web_Sessions_t(std::string session_file);
	ZEM_Web_Sessions_t(const ZEM_Web_Sessions_t &) = delete;
	ZEM_Web_Sessions_t &operator=(const ZEM_Web_Sessions_t &) = delete;

	// A fresh nonce for the address as 32 hexadecimal digits, empty when no random bytes could
	// be had. An address holds ZEM_Web_Nonces_Per_Address at most; its oldest goes first. With
	// a device token this device issued, the nonce is held apart from all others.
	std::string Nonce_Issue(std::string_view address, std::string_view device = {});
	// True when the nonce was issued to this address less than ZEM_Web_Nonce_Valid_S ago and
	// not taken before; it is spent whatever the answer.
	bool Nonce_Take(std::string_view address, std::string_view nonce);

	// Seconds until a login of the user from the address (from a browser that shows the device
	// token, when given) may be tried; 0 when it may be now.
	int64_t Login_Wait(std::string_view address, std::string_view login, std::string_view device = {});
	// A login told to wait: its address counts as one that came back at its next try.
	void Login_Held(std::string_view address);
	// A wrong password given when the login could be tried; a right one.
	void Login_Failed(std::string_view address, std::string_view login, std::string_view device = {});
	void Login_Succeeded(std::string_view address, std::string_view login);
	// A new device token for the user's browser, in place of the one it showed (when that was
	// the user's); empty when no random bytes could be had.
	std::string Device_Issue(std::string_view login, std::string_view previous);

	// Records the session of a successful login whose token is the nonce it answered, in the
	// session file (mode 0600); sessions idle for too long are dropped from it on the way.
	bool Session_Add(std::string_view login, std::string_view address, bool admin,
			 std::string_view token);
	// The session of the token from the address, unless idle for ZEM_Web_Session_Idle_S or
	// longer (then it is ended); using it counts as activity.
	bool Session_Find(std::string_view address, std::string_view token, ZEM_Web_Session_t &session);
	// Ends the session of the token from the address; true when one was ended.
	bool Session_Remove(std::string_view address, std::string_view token);
	// Ends every session of the login: its right came from the users file at login, so a user
	// deleted, demoted or promoted must log in again; its device tokens and addresses go too.
	void Sessions_End(std::string_view login);

	const std::string Session_File;
	// Both may be replaced, before first use.
	Clock_t Clock;
	Random_t Random;

private:
	int64_t Now();
	struct Nonce_t {
		std::string Address;
		std::string Value;
		int64_t Issued = 0;
		std::string Device;  // the digest of the device token it was issued to, if any
	};
	struct Failures_t {
		int Count = 0;
		int64_t Last = 0;
	};
	using Failures_Table_t = std::map<std::pair<std::string, std::string>, Failures_t>;
	// A device token or an address that a user logged in with, and its own failures.
	struct Trusted_t {
		std::string Login;
		int64_t Granted = 0;
		Failures_t Failures;
	};
	using Trusted_Table_t = std::map<std::string, Trusted_t>;
	std::string Random_Token();
	Failures_t *Trusted_Find(std::string_view address, std::string_view login, std::string_view device);
	static void Trusted_Add(Trusted_Table_t &table, std::string key, std::string_view login, int64_t now);
	void Nonce_Erase(std::deque<Nonce_t>::iterator at);
	void Nonces_Prune(int64_t now);
	bool Session_Drop(std::string_view address, std::string_view token);
	bool Expired(const std::string &digest, int64_t now) const;

	std::deque<Nonce_t> Nonces;            // oldest first
	// The nonces of no device token: how many each address holds, and in all.
	std::map<std::string, std::size_t, std::less<>> Nonces_Held;
	std::size_t Nonces_Ordinary = 0;
	Failures_Table_t Failures;              // (address, login)
	std::map<std::string, Failures_t> Overflow;  // address: logins that found no place
	int64_t Uncounted_Last = INT64_MIN / 2;  // the last failure that no count could take
	int64_t Returned_Last = INT64_MIN / 2;   // the last such failure of an address held before
	std::map<std::string, int64_t> Held;     // address -> when a login of it was last held off
	Trusted_Table_t Devices;                 // device token digest
	Trusted_Table_t Addresses;               // address "," login
	// The server answers login challenges while a request that waits for the daemon runs.
	std::mutex Mutex;
	std::map<std::string, int64_t> Used;    // token digest -> last use
	int64_t Started = 0;                    // sessions this process has not seen count from here
};
