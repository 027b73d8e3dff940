#!/bin/sh
# Starts the web program zem.cgi in the background (port 80, pages under /mnt/www/pages, the
# channel count the daemon runs) and keeps its pid for web_server_stop.sh; a second start while
# it runs is a no-op. A stop asked before it is let end first.
pidfile=${WEB_SERVER_PIDFILE:-/zem/web_server.pid}
mnt=$(dirname "$0")
cgi=/mnt/zem.cgi
[ -x "$cgi" ] || cgi=$(command -v zem.cgi) || { echo "web_server_start.sh: no zem.cgi"; exit 1; }
"$mnt/web_server_turn.sh" web_server_stop.sh $$
if [ -f "$pidfile" ]; then
	pid=$(cat "$pidfile")
	if [ -n "$pid" ] && [ "$(cat /proc/"$pid"/comm 2>/dev/null)" = zem.cgi ]; then
		exit 0
	fi
fi
"$cgi" $("$mnt/daemon_channels.sh") "$@" </dev/null >/dev/null 2>&1 &
echo $! >"$pidfile"
