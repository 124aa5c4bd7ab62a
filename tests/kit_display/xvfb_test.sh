#!/usr/bin/env bash
# The SDL backend under Xvfb: presents never faster than the display and
# the screenshot equal to the surface pixel for pixel, through the window's
# own surface (no GPU here) and through a GL renderer asked for by name; keys
# sent with xdotool are read; no display ends start-up with -1 and a message;
# a pause costs well under a core and still sees Enter, and a close (SIGTERM)
# during a pause ends the run at once with 0.
# Exit code 77 (skipped) where Xvfb, xdotool or ImageMagick is missing.
set -u
self="$(realpath "$0")"
probe="$(realpath "$1")"
. "$(dirname "$self")/../support/xvfb.sh"
xvfb_require xdotool import compare
xvfb_enter "$self" "$probe"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail() { echo "FAIL: $*"; cat probe.out 2>/dev/null; exit 1; }
preload="$(xvfb_preload "$probe")"

start_probe() {
  rm -f ready surface.ppm Log.txt
  LD_PRELOAD="$preload" KIT_PROBE_MODE="$1" "$probe" >probe.out 2>&1 &
  pid=$!
  wid="$(xvfb_window 10)"
  [ -n "$wid" ] || fail "no window titled spectrogram"
  for _ in $(seq 300); do [ -f ready ] && break; sleep 0.1; done
  [ -f ready ] || fail "the probe never got ready"
  # The window as it is once ready (a GL renderer may have made it anew).
  wid="$(xvfb_window 10)"
}

# Ends within the given seconds, or the test fails (a hang).
wait_probe() {
  for _ in $(seq $(( $1 * 10 ))); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid"; fail "the probe hangs"; fi
  wait "$pid"
}

# 0. No display: start-up fails with -1 and says so.
DISPLAY=:65535 LD_PRELOAD="$preload" "$probe" >probe.out 2>&1
rc=$?
[ "$rc" -eq 255 ] || fail "exit code $rc without a display, want -1 (255)"
grep -q "^spectrogram: no window can be opened: no display: " probe.out || fail "no message without a display"

# 1. Rate and screenshot, shown through a GL renderer asked for by name, then
#    as without a GPU; keys.
check_rate_and_screenshot() {
  rate="$(sed -n 's/^presents per second: //p' probe.out)"
  echo "$1: presents per second over 120 presents: $rate"
  awk -v r="$rate" 'BEGIN { exit !(r > 0 && r <= 66) }' || fail "$1: presents faster than 66 per second: $rate"
  import -window "$wid" shot.png || fail "$1: no screenshot"
  differing="$(compare -metric AE shot.png surface.ppm null: 2>&1)"
  echo "$1: pixels differing from the surface: $differing"
  [ "$differing" = "0" ] || fail "$1: the screenshot differs from the surface"
}
SDL_RENDER_DRIVER=opengl start_probe keys
grep -q "renderer opengl" Log.txt || fail "no GL renderer when asked for: $(grep startup Log.txt)"
check_rate_and_screenshot "GL renderer"
kill -TERM "$pid"
wait_probe 2

start_probe keys
if ! ls /dev/dri/card* /dev/dri/renderD* >/dev/null 2>&1; then
  grep -q "window surface" Log.txt || fail "without a GPU not shown through the window's surface: $(grep startup Log.txt)"
fi
check_rate_and_screenshot "$(sed -n 's/^startup: display driver \([^,]*, [^,]*\),.*/\1/p' Log.txt)"

xdotool windowfocus --sync "$wid"
xdotool keydown space;  sleep 0.5; xdotool keyup space;  sleep 0.2
xdotool keydown KP_Enter; sleep 0.2; xdotool keyup KP_Enter; sleep 0.2
xdotool keydown Escape; sleep 0.2; xdotool keyup Escape
wait_probe 20
rc=$?
[ "$rc" -eq 0 ] || fail "keys not all seen (exit code $rc)"
for key in space enter escape; do grep -q "^key $key$" probe.out || fail "key $key not seen"; done

# 2. Closed while paused: the pause and the final wait end at once, exit 0.
start_probe pause
kill -TERM "$pid"
wait_probe 2
rc=$?
[ "$rc" -eq 0 ] || fail "exit code $rc after the close"
grep -q "final wait ended" probe.out || fail "the run did not finish"
grep -q "window closed" Log.txt || fail "the close is not in the log"
# 2b. A pause costs almost nothing (its CPU share over 3 s, from
#     /proc/PID/stat), and a key pressed during it is still seen.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
start_probe pause
before="$(cpu_ticks)"; sleep 3; after="$(cpu_ticks)"
share="$(awk -v t=$(( after - before )) -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.3f", t / hz / 3 }')"
echo "CPU share of a core while paused for 3 s: $share"
awk -v s="$share" 'BEGIN { exit !(s < 0.5) }' || fail "a pause takes $share of a core"
xdotool windowfocus --sync "$wid"
xdotool keydown Return; sleep 0.1; xdotool keyup Return
for _ in $(seq 20); do grep -q "pause ended" probe.out && break; sleep 0.1; done
grep -q "pause ended" probe.out || fail "Enter not seen during the pause"
kill -TERM "$pid"
wait_probe 2
rc=$?
[ "$rc" -eq 0 ] || fail "exit code $rc after the close"
# 3. Hidden (unmapped): the sweep holds until the window is mapped again; a
#    close while hidden ends the hold.
start_probe hold
xdotool windowunmap --sync "$wid"
sleep 0.5; before="$(cat count)"; sleep 1; after="$(cat count)"
[ "$before" = "$after" ] || fail "presents went on while hidden ($before, then $after)"
xdotool windowmap --sync "$wid"
sleep 0.5; shown="$(cat count)"
[ "$shown" -gt "$after" ] || fail "the sweep did not go on once shown"
xdotool windowunmap --sync "$wid"
sleep 0.3
kill -TERM "$pid"
wait_probe 2
rc=$?
[ "$rc" -eq 0 ] || fail "exit code $rc after a close while hidden"
grep -q "window hidden: holding" Log.txt || fail "the hold is not in the log"
echo "held while hidden at $after presents, went on to $shown once shown"
echo "PASS"
