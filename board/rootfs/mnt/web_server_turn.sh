#!/bin/sh
# web_server_turn.sh NAME PID: waits (at most 10 s) while a process running the script NAME began
# before process PID. The daemon runs the web server's start and stop in the background, so a
# stop and the start asked right after it run at once; each takes its turn in the order asked,
# or a start that found the old server still ending left none running.
name=$1 self=$2
began() {
	read -r s 2>/dev/null <"/proc/$1/stat" || return 1
	s=${s##*) }
	# shellcheck disable=SC2086
	set -- $s
	echo "${20}"
}
mine=$(began "$self") || exit 0
i=0
while [ $i -lt 100 ]; do
	earlier=
	for d in /proc/[0-9]*; do
		p=${d#/proc/}
		[ "$p" != "$self" ] || continue
		case $(tr '\0' ' ' 2>/dev/null <"$d/cmdline") in
		*"$name"*) ;;
		*) continue ;;
		esac
		t=$(began "$p") || continue
		if [ "$t" -lt "$mine" ] || { [ "$t" = "$mine" ] && [ "$p" -lt "$self" ]; }; then
			earlier=$p
			break
		fi
	done
	[ -n "$earlier" ] || exit 0
	sleep 0.1
	i=$((i + 1))
done
