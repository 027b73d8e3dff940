# Board time for the whole-gateway checks (sourced): a check's spans are spans of the
# simulated boards' own time, so a machine too busy to keep up makes them last longer
# in real time and changes nothing the check judges.

# The board time (ns) in a status text (file or standard input).
board_ns() { sed -n 's/.* board_ns=\([0-9]*\).*/\1/p' "$@" | head -1; }

# In the lab: the board time of gateway G now.
board_now() { "$SANDBOX_BOARD" --control "$SANDBOX_STATE/$1/control" --send status | board_ns; }

# In the lab: waits until both gateways' boards have run SECONDS (whole) of board time
# from now, for at most LIMIT seconds of real time (default 1200); false on the limit.
board_run_for() {
	local seconds=$1 limit=${2:-1200} g i now
	declare -A until
	for g in a b; do until[$g]=$(($(board_now $g) + seconds * 1000000000)); done
	for g in a b; do
		for i in $(seq $((limit * 10))); do
			now=$(board_now $g)
			[ -n "$now" ] && [ "$now" -ge "${until[$g]}" ] && break
			sleep 0.1
		done
		[ -n "$now" ] && [ "$now" -ge "${until[$g]}" ] || return 1
	done
}

# board_time_judge PHASE BEFORE AFTER SECONDS NAME: the span between two status files
# lasted at least SECONDS of board time, the peer was linked throughout and no frame of it
# came later than the wire's delay (calls fail).
board_time_judge() {
	local phase=$1 before=$2 after=$3 seconds=$4 name=$5 span late
	span=$(($(board_ns "$after") - $(board_ns "$before")))
	[ "$span" -ge $((seconds * 1000000000)) ] ||
		fail "$phase: $name's window lasted $span ns of board time, less than $seconds s"
	grep -q ' peer=linked' "$before" && grep -q ' peer=linked' "$after" ||
		fail "$phase: $name's board was not linked to its peer"
	late=$(($(sed -n 's/.* late=\([0-9]*\).*/\1/p' "$after") - $(sed -n 's/.* late=\([0-9]*\).*/\1/p' "$before")))
	[ "$late" = 0 ] || fail "$phase: $late frames reached $name's board after their time"
}

# The pids of the processes named NAME (a pgrep -f pattern) whose root lies under DIR:
# this run's own, whatever other sandboxes run beside it.
run_pids() {
	local pattern=$1 dir=$2 p
	for p in $(pgrep -f "$pattern"); do
		case "$(readlink "/proc/$p/root" 2>/dev/null)" in
		"$dir"/*) echo "$p" ;;
		esac
	done
}
