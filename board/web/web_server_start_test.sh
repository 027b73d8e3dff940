#!/bin/bash
# The daemon runs the web server's stop and start in the background ("... &"), so a start asked
# right after a stop runs beside it. The start waits for that stop, then starts a server; a stop
# asked right after a start ends the server that start made. (The start found the old server
# still ending and did nothing, and the stop then left no server running.)
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
mnt="$top/board/rootfs/mnt"
work=$(mktemp -d)
trap 'pkill -KILL -f "$work/bin/zem.cgi" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
mkdir "$work/bin"
# A stand-in web program (its comm is zem.cgi): told to end, it says so and ends once the test
# lets it (within 60 s).
cat >"$work/bin/zem.cgi" <<EOS
#!/bin/bash
trap ': >"$work/told.\$\$"; for ((i = 0; i < 600; i++)); do [ -e "$work/let" ] && exit 0; sleep 0.1; done; exit 0' TERM
: >"$work/up.\$\$"
while :; do sleep 0.1; done
EOS
chmod +x "$work/bin/zem.cgi"
export PATH="$work/bin:$PATH" WEB_SERVER_PIDFILE="$work/web_server.pid"
within() { local i; for ((i = 0; i < 600; i++)); do "$@" && return 0; sleep 0.1; done; return 1; }
running() { [ "$(cat /proc/"$1"/comm 2>/dev/null)" = zem.cgi ] && [ "$(sed 's/.*) //' /proc/"$1"/stat | cut -d' ' -f1)" != Z ]; }
servers() { pgrep -f "$work/bin/zem.cgi" | sort; }
# as the daemon asks: a shell that leaves the script running behind it
ask() { sh -c "$mnt/$1 &"; }

ask web_server_start.sh
within test -s "$WEB_SERVER_PIDFILE" || fail "the first start kept no pid"
old=$(cat "$WEB_SERVER_PIDFILE")
within test -e "$work/up.$old" || fail "the first start ran no server"

# stop, then start at once; the old server takes a second to end
ask web_server_stop.sh
ask web_server_start.sh
within test -e "$work/told.$old" || fail "the stop did not tell the old server to end"
sleep 1
: >"$work/let"
within eval '! running "$old"' || fail "the old server runs on"
within eval '[ -s "$WEB_SERVER_PIDFILE" ] && [ "$(cat "$WEB_SERVER_PIDFILE")" != $old ]' ||
	fail "the start asked after the stop kept no new pid"
new=$(cat "$WEB_SERVER_PIDFILE" 2>/dev/null)
within running "$new" || fail "no server runs after the start: '$new'"
within eval '[ "$(servers)" = "$new" ]' || fail "servers running: '$(servers | tr '\n' ' ')', not the new one alone"

# start, then stop at once, from no server: none is left
ask web_server_stop.sh
within eval '! running "$new"' || fail "the stop did not end the new server"
within eval '[ ! -e "$WEB_SERVER_PIDFILE" ]' || fail "the stop left its pid"
ask web_server_start.sh
ask web_server_stop.sh
within eval '! pgrep -f "$mnt/web_server_" >/dev/null' || fail "the start and the stop did not end"
[ ! -e "$WEB_SERVER_PIDFILE" ] || fail "the stop asked after the start left a pid"
sleep 1
[ -z "$(servers)" ] || fail "a server runs after a start and the stop asked after it: $(servers | tr '\n' ' ')"
[ $failures = 0 ] || exit 1
echo "web_server_start_test: passed"
