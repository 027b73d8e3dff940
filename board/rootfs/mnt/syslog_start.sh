#!/bin/sh
# Starts the syslog agent on the channel count the daemon runs (a second start is refused by the
# agent itself) and returns once it answers on its socket, so that the daemon's next message
# finds it.
tavik=/mnt/tavik
[ -x "$tavik" ] || tavik=$(command -v tavik) || { echo "syslog_start.sh: no tavik"; exit 1; }
"$tavik" -daemon $(/mnt/daemon_channels.sh)
i=0
while [ $i -lt 50 ]; do
	"$tavik" | grep -q "already running" && exit 0
	sleep 0.1
	i=$((i + 1))
done
echo "syslog_start.sh: the agent does not answer"
exit 1
