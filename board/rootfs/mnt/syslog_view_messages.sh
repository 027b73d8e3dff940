#!/bin/sh
# Shows the messages that the console's viewer filtered into its work file, newest first.
cat /zem/syslog_tmp
