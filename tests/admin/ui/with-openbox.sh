#!/usr/bin/env bash
# Runs a command on the X display that xvfb-run set up, with openbox managing the windows, so that
# stacking, the active window and focus are those of a real desktop. Ends openbox afterwards.
set -u
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
# On a loaded machine the window manager can take seconds to come up; without it every stacking check
# would fail, so it is waited for (at most a minute, as the tests wait for what starts) and its absence said.
managed=no
deadline=$((SECONDS + 60))
while [ "$SECONDS" -lt "$deadline" ]; do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && { managed=yes; break; }
    sleep 0.05
done
[ "$managed" = yes ] || echo "with-openbox.sh: openbox did not come up on $DISPLAY" >&2
"$@"
rc=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit $rc
