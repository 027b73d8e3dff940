#!/bin/sh
# Ends the web program started by web_server_start.sh, by its pid (only while that pid is still
# zem.cgi), and waits until it is gone so that a new start finds the port free.
# A start asked before it is let write its pid first.
pidfile=${WEB_SERVER_PIDFILE:-/zem/web_server.pid}
"$(dirname "$0")/web_server_turn.sh" web_server_start.sh $$
[ -f "$pidfile" ] || exit 0
pid=$(cat "$pidfile")
if [ -n "$pid" ] && [ "$(cat /proc/"$pid"/comm 2>/dev/null)" = zem.cgi ]; then
	kill -TERM "$pid"
	i=0
	while [ $i -lt 30 ] && [ -d /proc/"$pid" ]; do
		sleep 0.1
		i=$((i + 1))
	done
fi
# a start while this one waited kept its own pid here: that server runs on
[ "$(cat "$pidfile" 2>/dev/null)" != "$pid" ] || rm -f "$pidfile"
