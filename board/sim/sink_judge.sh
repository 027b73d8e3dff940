# A sink's figures and its lock at the end of a window, for the whole-gateway checks (sourced).

# figure STATUS CH NAME: the figure NAME of channel CH in a board's status text.
figure() { grep "^ch=$2 " "$1" | tr ' ' '\n' | sed -n "s/^$3=//p"; }

# sink_locked_again END LATER CH: the sink of channel CH held the pattern at the status END,
# or it had lost it there and holds it again, a new lock, at the status LATER. Where octets
# that came too late are admitted, END may fall in the few bits a sink needs to lock again;
# a sink that locked again and lost the pattern once more by LATER is not locked.
sink_locked_again() {
	local end_syncs later_syncs
	[ "$(figure "$1" "$3" sync)" = 1 ] && return 0
	[ "$(figure "$2" "$3" sync)" = 1 ] || return 1
	end_syncs=$(figure "$1" "$3" syncs)
	later_syncs=$(figure "$2" "$3" syncs)
	[ -n "$end_syncs" ] && [ -n "$later_syncs" ] && [ "$later_syncs" -gt "$end_syncs" ]
}
