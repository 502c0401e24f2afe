# Sourced by the tests' shell scripts: starts a display of its own. Xvfb
# picks a free number and tells it; it must not reset when its last client
# leaves (xdotool's calls come and go). Needs $scratch (a folder of the
# script's); sets $xvfb (the server's pid, for the script's cleanup) and
# exports DISPLAY.
exec 5> >(cat >"$scratch/display")
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$scratch/display")
