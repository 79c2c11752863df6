#!/usr/bin/env bash
# Runs a command on the X display that xvfb-run set up, with openbox managing the windows, so that
# stacking, the active window and focus are those of a real desktop. Ends openbox afterwards.
set -u
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.05
done
"$@"
rc=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit $rc
