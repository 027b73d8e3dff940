/*
 * Answers text commands that read or change a running simulated board, over a Unix packet socket.
 * A single thread accepts one client at a time; a packet received is one command, and its answer
 * goes back as one packet. Control_Command splits the command into words, checks them and calls
 * the board, its framers or the switch chip. Control_Send is the client's side: it connects, sends
 * one command and waits for one answer. Start must succeed before Stop has anything to end.
 */
#include "board/sim/control_server.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

#include "board/sim/seqpacket_listen.h"
#include "common/unix_address.h"

namespace {

bool Number(const std::string &text, double &value)
{
	if (text.empty())
		return false;
	char *end = nullptr;
	// The whole text must be used up, so "12x" is refused. Whatever strtod reads is accepted:
	// "1e1" is 10 and "0x115" is 277. The value is overwritten even when the text is refused.
	value = std::strtod(text.c_str(), &end);
	return end && *end == '\0';
}

// Channels named by "all" or a number.
bool Channels(const std::string &text, int count, std::vector<int> &out)
{
	if (text == "all") {
		for (int ch = 0; ch < count; ch++)
			out.push_back(ch);
		return true;
	}
	double value;
	// The cast drops a fraction, so comparing with it refuses "2.5". With a count of 4, "3" passes
	// and "4" does not.
	if (!Number(text, value) || value < 0 || value >= count || value != static_cast<int>(value))
		return false;
	out.push_back(static_cast<int>(value));
	return true;
}

bool On_Off(const std::string &text, bool &on)
{
	// Bad text also leaves on false; only the return value tells it from "off".
	on = text == "on";
	return on || text == "off";
}

bool FPGA_Alarm(const std::string &text, framer_fpga_alarm &alarm)
{
	static const struct {
		const char *Name;
		framer_fpga_alarm Alarm;
	} names[] = {{"lof", FRAMER_ALARM_LOF},   {"lomf", FRAMER_ALARM_LOMF}, {"rai", FRAMER_ALARM_RAI},
		     {"mrai", FRAMER_ALARM_MRAI}, {"10e3", FRAMER_ALARM_10E3}};
	for (const auto &n : names)
		if (text == n.Name) {
			alarm = n.Alarm;
			return true;
		}
	return false;
}

// framer_los_set, framer_ais_set and framer_fpga_alarm_set.
std::string Framer_Command(Board_Sim_t &board, const std::vector<std::string> &words)
{
	const bool fpga = words[0] == "framer_fpga_alarm_set";
	// The FPGA form has an alarm name between channel and state, as in "framer_fpga_alarm_set 3
	// rai on"; the LOS and AIS forms do not.
	if (words.size() != (fpga ? 4u : 3u))
		return "error: bad setting\n";
	std::vector<int> channels;
	// The bound is the framers' own channel count, not the number of channels with figures, so
	// "all" reaches each framer channel.
	if (!Channels(words[1], FRAMER_CHIPS * FRAMER_CHANNELS_PER_CHIP, channels))
		return "error: no channel " + words[1] + "\n";
	bool on = false;
	framer_fpga_alarm alarm = FRAMER_ALARM_LOF;
	// The state is the last word in both forms. Everything is checked before the loop below, so a
	// bad command changes no channel.
	if (!On_Off(words.back(), on) || (fpga && !FPGA_Alarm(words[2], alarm)))
		return "error: bad setting\n";
	for (int ch : channels) {
		if (fpga)
			board.Framer_FPGA_Alarm_Set(ch, alarm, on);
		else if (words[0] == "framer_los_set")
			board.Framer_LOS_Set(ch, on);
		else
			board.Framer_AIS_Set(ch, on);
	}
	return "ok\n";
}

// "LOS,AIS", or "-" for none.
std::string Alarm_Names(uint8_t alarms)
{
	// The table's order is the order of the names in the answer: LOS and LOF raised together give
	// "LOS,LOF".
	static const struct {
		uint8_t Bit;
		const char *Name;
	} names[] = {{Alarm_LOS, "LOS"},   {Alarm_AIS, "AIS"},   {Alarm_LOF, "LOF"},	{Alarm_LOMF, "LOMF"},
		     {Alarm_RAI, "RAI"},   {Alarm_MRAI, "MRAI"}, {Alarm_10E3, "10E3"}};
	std::string out;
	for (const auto &n : names)
		if (alarms & n.Bit)
			out += (out.empty() ? "" : ",") + std::string(n.Name);
	return out.empty() ? "-" : out;
}

} // namespace

std::string Figures_Text(const std::vector<Channel_Figures_t> &figures)
{
	std::string out;
	// snprintf cuts a line at 511 characters, its newline included in what is lost; check the size
	// when adding fields.
	char line[512];
	for (const Channel_Figures_t &f : figures) {
		std::snprintf(line, sizeof(line),
			      "ch=%d link=%d link_state=%d fill=%d prbs=%s source_ppm=%g sink_ppm=%g sync=%d bits=%llu "
			      "errors=%llu losses=%llu syncs=%llu slips=%llu line_idle=%llu out_of_seq=%d retr_req_out=%d "
			      "retr_req_in=%d retr_resp_out=%d retr_resp_in=%d retr_err=%d level_sum=%llu level_samples=%llu "
			      "alarms=%s\n",
			      f.Channel, f.Link, f.Link_State, f.Fill, f.PRBS ? "on" : "off", f.Source_PPM, f.Sink_PPM, f.Sync,
			      static_cast<unsigned long long>(f.Bits), static_cast<unsigned long long>(f.Errors),
			      static_cast<unsigned long long>(f.Losses), static_cast<unsigned long long>(f.Syncs),
			      static_cast<unsigned long long>(f.Slips), static_cast<unsigned long long>(f.Line_Idle), f.Out_Of_Seq, f.Retr_Out, f.Retr_In,
			      f.Retr_Resp_Out, f.Retr_Resp_In, f.Retr_Err, static_cast<unsigned long long>(f.Level_Sum),
			      static_cast<unsigned long long>(f.Level_Samples), Alarm_Names(f.Alarms).c_str());
		out += line;
	}
	return out;
}

std::string Control_Command(Board_Sim_t &board, const std::string &line)
{
	// Splitting at white space lets repeated blanks and a trailing newline pass unnoticed.
	std::istringstream in(line);
	std::vector<std::string> words;
	for (std::string w; in >> w;)
		words.push_back(w);
	if (words.empty())
		return "error: empty command\n";
	const int count = static_cast<int>(board.Figures().size());
	if (words[0] == "status" && words.size() == 1) {
		uint64_t board_ns = 0;
		// The board time comes from the same call as the figures, so the two belong together. The
		// frame counters in the tail are read afterwards.
		const std::vector<Channel_Figures_t> figures = board.Figures(&board_ns);
		char tail[200];
		std::snprintf(tail, sizeof(tail),
			      "rx_tdm=%llu dropped=%llu late=%llu watchdog_kicks=%llu board_ns=%llu peer=%s\n",
			      static_cast<unsigned long long>(board.Frames_Received()),
			      static_cast<unsigned long long>(board.Frames_Dropped()),
			      static_cast<unsigned long long>(board.Frames_Late()),
			      static_cast<unsigned long long>(board.Watchdog_Kicks ? board.Watchdog_Kicks->load() : 0),
			      static_cast<unsigned long long>(board_ns), board.Peer_Linked() ? "linked" : "none");
		return "ok\n" + Figures_Text(figures) + tail;
	}
	if ((words[0] == "source" || words[0] == "sink") && words.size() == 4) {
		std::vector<int> channels;
		if (!Channels(words[1], count, channels))
			return "error: no channel " + words[1] + "\n";
		double value = 0;
		for (int ch : channels) {
			// The setting is the same for each channel, so a bad one fails on the first, before
			// anything is set. PRBS belongs to the source only: "sink 0 prbs on" falls through to
			// the ppm test and is refused.
			if (words[0] == "source" && words[2] == "prbs" && (words[3] == "on" || words[3] == "off"))
				board.Source_PRBS_Set(ch, words[3] == "on");
			else if (words[2] == "ppm" && Number(words[3], value) && value > -1000 && value < 1000)
				(words[0] == "source" ? board.Source_PPM_Set(ch, value) : board.Sink_PPM_Set(ch, value));
			else
				return "error: bad setting\n";
		}
		return "ok\n";
	}
	if (words[0] == "loss" && (words.size() == 2 || words.size() == 3)) {
		double fraction = 0, seed = 1;
		if (!Number(words[1], fraction) || fraction < 0 || fraction > 1 ||
		    (words.size() == 3 && !Number(words[2], seed)))
			return "error: bad loss\n";
		board.Loss_Set(fraction, static_cast<uint32_t>(seed));
		return "ok\n";
	}
	// Without a handler the command falls through to the unknown command answer.
	if (words[0] == "sfp" && board.SFP_Command)
		return board.SFP_Command(words);
	if (words[0] == "framer_los_set" || words[0] == "framer_ais_set" ||
	    words[0] == "framer_fpga_alarm_set")
		return Framer_Command(board, words);
	if (words[0] == "switch" && words.size() >= 2) {
		struct switch_chip &chip = board.Switch();
		double value = 0;
		if (words[1] == "dump" && words.size() == 2) {
			// A first call without a buffer gives the size, with one byte added; the string is
			// then cut to the count the second call returns.
			std::string text(switch_chip_dump(&chip, nullptr, 0) + 1, '\0');
			text.resize(switch_chip_dump(&chip, text.data(), text.size()));
			return "ok\n" + text;
		}
		if (words[1] == "link" && words.size() == 4 && Number(words[2], value) && value >= 0 && value <= 6 &&
		    (words[3] == "up" || words[3] == "down")) {
			const bool up = words[3] == "up";
			switch_chip_link_set(&chip, static_cast<int>(value), up, 1, up ? 2 : 0, up);
			return "ok\n";
		}
		if (words[1] == "family" && words.size() == 3 && Number(words[2], value) && value >= 0 && value < 4096) {
			switch_chip_family_set(&chip, static_cast<int>(value));
			return "ok\n";
		}
		return "error: bad switch command\n";
	}
	return "error: unknown command\n";
}

bool Control_Server_t::Start(const std::string &path)
{
	Listener = Seqpacket_Listen(path, 4);
	if (Listener < 0)
		return false;
	Path = path;
	// The thread starts last because Loop reads Listener. After a failed Start, Listener is
	// negative and Stop returns at once.
	Thread = std::thread([this] { Loop(); });
	return true;
}

void Control_Server_t::Stop()
{
	if (Listener < 0)
		return;
	// The shutdown makes a blocked accept4 fail, which ends Loop. Closing waits for the join, so
	// the thread cannot use a descriptor number that was already given out again. A client being
	// served delays the join until its connection ends.
	shutdown(Listener, SHUT_RDWR);
	Thread.join();
	close(Listener);
	unlink(Path.c_str());
	Listener = -1;
}

void Control_Server_t::Loop()
{
	for (;;) {
		const int connection = accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
		if (connection < 0) {
			// A signal only repeats the wait; any other error, such as the one Stop causes, ends
			// the thread.
			if (errno == EINTR)
				continue;
			return;
		}
		// A client that says nothing does not hold the socket for long.
		timeval limit{2, 0};
		setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
		char buffer[512];
		ssize_t got;
		// One recv takes one packet, and what exceeds 511 bytes of it is discarded. A closed
		// connection, an error or the timeout ends this client's turn.
		while ((got = recv(connection, buffer, sizeof(buffer) - 1, 0)) > 0) {
			const std::string answer = Control_Command(Board, std::string(buffer, static_cast<size_t>(got)));
			// Without MSG_NOSIGNAL, a client that left before its answer would raise SIGPIPE,
			// which by default ends the process.
			if (send(connection, answer.data(), answer.size(), MSG_NOSIGNAL) < 0)
				break;
		}
		close(connection);
	}
}

// An empty result stands for any failure: bad path, no server, or no answer.
std::string Control_Send(const std::string &path, const std::string &command)
{
	sockaddr_un address{};
	socklen_t length = 0;
	if (!Unix_Address_Make(path, address, length))
		return {};
	const int s = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
	if (s < 0)
		return {};
	std::string answer;
	if (connect(s, reinterpret_cast<sockaddr *>(&address), length) == 0 &&
	    send(s, command.data(), command.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(command.size())) {
		std::vector<char> buffer(65536);
		// This has no timeout: while the server is busy with another client, the caller waits. An
		// answer beyond 65536 bytes is cut.
		const ssize_t got = recv(s, buffer.data(), buffer.size(), 0);
		if (got > 0)
			answer.assign(buffer.data(), static_cast<size_t>(got));
	}
	close(s);
	return answer;
}
