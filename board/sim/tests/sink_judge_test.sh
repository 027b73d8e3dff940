#!/usr/bin/env bash
# A sink caught at the end of a lossy window in the bits it needs to lock again is judged
# locked once a later status shows it locked again, a new lock, and only then.
set -uo pipefail
. "$(dirname "$0")/../sink_judge.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status() { echo "ch=0 link=1 fill=759 sync=1 bits=1 syncs=1 slips=0"; echo "ch=$1 link=1 fill=759 sync=$2 bits=9 syncs=$3 slips=0"; }
failures=0
# end sync, end locks, later sync, later locks, judged locked
while read -r sync syncs later_sync later_syncs want; do
	status 4 "$sync" "$syncs" >"$work/end"
	status 4 "$later_sync" "$later_syncs" >"$work/later"
	got=no
	sink_locked_again "$work/end" "$work/later" 4 && got=yes
	if [ "$got" != "$want" ]; then
		echo "FAIL: sync $sync locks $syncs, later sync $later_sync locks $later_syncs: judged locked $got, not $want"
		failures=$((failures + 1))
	fi
done <<'ROWS'
1 3 1 3 yes
1 3 0 4 yes
0 3 1 4 yes
0 3 0 5 no
0 3 0 3 no
0 3 1 3 no
ROWS
# no figures of the channel later: not judged locked
status 4 0 3 >"$work/end"
status 5 1 4 >"$work/later"
sink_locked_again "$work/end" "$work/later" 4 && { echo "FAIL: judged locked without later figures"; failures=$((failures + 1)); }
[ $failures = 0 ] && echo "sink_judge_test: passed"
exit $((failures > 0))
