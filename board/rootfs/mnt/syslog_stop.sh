#!/bin/sh
# Ends the syslog agent.
tavik=/mnt/tavik
[ -x "$tavik" ] || tavik=$(command -v tavik) || { echo "syslog_stop.sh: no tavik"; exit 1; }
"$tavik" -stop
