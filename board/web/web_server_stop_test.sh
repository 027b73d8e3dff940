#!/bin/bash
# web_server_stop.sh ends the web program by the pid its start kept, and leaves the pid a start
# wrote while it waited for the old program to end: that server runs on, and the next stop ends
# it. (The stop removed whatever pid it found at its end, and the web program then ran on with
# no pid kept, past every later stop.)
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
stop="$top/board/rootfs/mnt/web_server_stop.sh"
work=$(mktemp -d)
trap 'kill $old $new 2>/dev/null; rm -rf "$work"' EXIT
old="" new=""
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# A stand-in web program (its name, so its comm, is zem.cgi): told to end, it says so and ends
# once the test lets it (within 60 s).
cat >"$work/zem.cgi" <<EOS
#!/bin/bash
trap ': >"$work/told.\$\$"; for ((i = 0; i < 600; i++)); do [ -e "$work/let" ] && exit 0; sleep 0.1; done; exit 0' TERM
: >"$work/up.\$\$"
while :; do sleep 0.1; done
EOS
chmod +x "$work/zem.cgi"
export WEB_SERVER_PIDFILE="$work/web_server.pid"
within() { local i; for ((i = 0; i < 600; i++)); do "$@" && return 0; sleep 0.1; done; return 1; }
# ended: no process, or one that only waits to be reaped
ended() { [ ! -d /proc/$1 ] || [ "$(sed 's/.*) //' /proc/$1/stat 2>/dev/null | cut -d' ' -f1)" = Z ]; }

"$work/zem.cgi" &
old=$!
echo $old >"$WEB_SERVER_PIDFILE"
within test -e "$work/up.$old" || fail "the stand-in did not start"
[ "$(cat /proc/$old/comm)" = zem.cgi ] || fail "the stand-in is not named zem.cgi"
sh "$stop" &
stopping=$!
within test -e "$work/told.$old" || fail "the stop did not tell the program to end"
# a start while the stop waits
"$work/zem.cgi" &
new=$!
within test -e "$work/up.$new" || fail "the new stand-in did not start"
echo $new >"$WEB_SERVER_PIDFILE"
: >"$work/let"
wait $stopping
within ended $old || fail "the old program still runs"
[ "$(cat "$WEB_SERVER_PIDFILE" 2>/dev/null)" = $new ] ||
	fail "the new program's pid is not kept: '$(cat "$WEB_SERVER_PIDFILE" 2>&1)'"
within test -e "$work/up.$new" || fail "the new stand-in did not start"
sh "$stop"
within ended $new || fail "the next stop did not end the new program"
[ ! -e "$WEB_SERVER_PIDFILE" ] || fail "the next stop left its pid"
[ $failures = 0 ] || exit 1
echo "web_server_stop_test: passed"
