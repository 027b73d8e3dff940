#!/bin/sh
# Removes the message files and their predecessors (when the agent cannot do it itself).
for f in /zem/messages /mnt/messages /zem/zem_messages /mnt/zem_messages; do
	rm -f "$f" "$f.0"
done
