#!/bin/sh
# Prints "-channels N" when the running device daemon was started with a channel count, so that
# the web program and the console logins show the channels the daemon runs; nothing otherwise.
pid=$(cat /zem/zem_ctrl.pid 2>/dev/null) || exit 0
[ -n "$pid" ] && [ -r /proc/"$pid"/cmdline ] || exit 0
count=$(tr '\0' '\n' </proc/"$pid"/cmdline | sed -n '/^-channels$/{n;p;q;}')
case "$count" in
'' | *[!0-9]*) ;;
*) echo "-channels $count" ;;
esac
