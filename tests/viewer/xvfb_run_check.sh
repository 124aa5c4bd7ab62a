#!/usr/bin/env bash
# End-to-end run of a real program (spectrogram or spectrogram-earlier) under
# Xvfb: a short stereo recording, Space / Enter / Escape sent with xdotool, a
# screenshot of the final frame checked at fixed pixels, exit code 0.
#
#   xvfb_run_check.sh PROGRAM MAKE_DEMO_RECORDING
#   xvfb_run_check.sh PROGRAM MAKE_DEMO_RECORDING --answering CLOSE_REQUEST
# The second form checks that the window answers while a long recording
# decodes: a close request, SIGTERM and SIGINT end the run at once with 0 and
# a line in Log.txt, and no complaint about the file; a window destroyed or
# killed by another client ends the run with -1 and the program's own words.
# Exit 77 (skipped) when Xvfb, xdotool, ImageMagick or flac is missing.
set -uo pipefail
program="$1"
generator="$2"
. "$(dirname "$(realpath "$0")")/../support/xvfb.sh"
xvfb_require xdotool /usr/bin/import /usr/bin/convert flac
xvfb_enter "$0" "$@"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
"$generator" 1.wav 3 2 44100 || { echo "cannot write the recording"; exit 1; }

preload="$(xvfb_preload "$program")"
start_program() {
  LD_PRELOAD="$preload" "$program" 2>stderr.txt &
  pid=$!
  wid="$(xvfb_window 20)"
  if [ -z "$wid" ]; then
    kill "$pid" 2>/dev/null; wait "$pid"
    echo "no window (exit code $?)"; cat stderr.txt; cat Log.txt 2>/dev/null; exit 1
  fi
}

# Ends within the given seconds, or the check fails (a hang); the exit code
# in rc.
wait_program() {
  for _ in $(seq $(( $1 * 10 ))); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"; wait "$pid"; echo "the program hangs after $2"; cat stderr.txt; exit 1
  fi
  wait "$pid"
  rc=$?
}

if [ "${3:-}" = "--answering" ]; then
  close_request="$4"
  # Half an hour of stereo silence as FLAC: 1 MB, and seconds of decoding on
  # the one core the program is given below.
  head -c $(( 1800 * 44100 * 4 )) /dev/zero |
    flac -s -f -0 --force-raw-format --endian=little --sign=signed --channels=2 --bps=16 \
         --sample-rate=44100 -o 1.wav - || { echo "cannot write the long recording"; exit 1; }
  for how in close TERM INT; do
    # SIGINT reaches a background job only with job control on.
    [ "$how" = INT ] && set -m
    rm -f Log.txt
    # The preload list is for the program only: taskset itself must not get it.
    taskset -c 0 env LD_PRELOAD="$preload" "$program" 2>stderr.txt &
    pid=$!
    set +m
    # Decoding starts right after start-up: the program is stopped as soon as
    # the log says so, sent the close, and let go on, so that the close
    # always lands during decoding however busy the machine is.
    for _ in $(seq 400); do grep -q "^startup" Log.txt 2>/dev/null && break; sleep 0.05; done
    kill -STOP "$pid"
    case "$how" in
      close)
        wid="$(xvfb_window 20)"
        "$close_request" "$wid" || { echo "cannot send the close request"; exit 1; } ;;
      *) kill -"$how" "$pid" ;;
    esac
    kill -CONT "$pid"
    wait_program 5 "$how during decoding"
    [ "$rc" -eq 0 ] || { echo "$how during decoding: exit code $rc, want 0"; cat stderr.txt; exit 1; }
    [ ! -s stderr.txt ] || { echo "$how during decoding: a complaint"; cat stderr.txt; exit 1; }
    grep -q "the window was closed while decoding" Log.txt ||
      { echo "$how during decoding: not in the log"; cat Log.txt; exit 1; }
    echo "$how during decoding: ended with 0"
  done
  for how in windowclose windowkill; do
    rm -f Log.txt
    taskset -c 0 env LD_PRELOAD="$preload" "$program" 2>stderr.txt &
    pid=$!
    wid="$(xvfb_window 20)"
    [ -n "$wid" ] || { echo "no window"; kill "$pid"; wait "$pid"; exit 1; }
    # Lost once the run is under way (start-up logged), while it decodes.
    for _ in $(seq 400); do grep -q "^startup" Log.txt 2>/dev/null && break; sleep 0.05; done
    wid="$(xvfb_window 20)"
    xdotool "$how" "$wid"
    wait_program 5 "$how"
    [ "$rc" -eq 255 ] || { echo "$how: exit code $rc, want -1 (255)"; cat stderr.txt; exit 1; }
    grep -q "^spectrogram: the display was lost" stderr.txt ||
      { echo "$how: not the program's own message"; cat stderr.txt; exit 1; }
    grep -q "^display lost" Log.txt || { echo "$how: not in the log"; cat Log.txt; exit 1; }
    echo "$how: ended with -1"
  done
  exit 0
fi

start_program
xdotool windowfocus --sync "$wid"
sleep 0.3
xdotool keydown space; sleep 0.5; xdotool keyup space; sleep 0.3
xdotool keydown Return; sleep 0.1; xdotool keyup Return; sleep 0.3
xdotool keydown Escape; sleep 0.1; xdotool keyup Escape
sleep 1  # the final frame stays for three seconds
import -window "$wid" shot.png
wait_program 10 "Escape"
cat stderr.txt
[ "$rc" -eq 0 ] || { echo "exit code $rc, want 0"; exit 1; }

fail=0
# pixel X Y EXPECTED_HEX [what]
pixel() {
  local got
  got="$(/usr/bin/convert shot.png -crop "1x1+$1+$2" +repage -depth 8 txt:- | tail -1 |
         grep -o '#[0-9A-Fa-f]\{6\}' | head -1 | tr a-f A-F)"
  if [ "$got" != "$3" ]; then
    echo "pixel ($1,$2) ${4:-}: $got, want $3"
    fail=1
  fi
}

size="$(/usr/bin/convert shot.png -format '%wx%h' info:)"
case "$(basename "$program")" in
  spectrogram)
    [ "$size" = "1364x967" ] || { echo "size $size, want 1364x967"; exit 1; }
    pixel 39 0 '#FFFFFF' 'left axis'
    pixel 39 966 '#FFFFFF' 'left axis'
    pixel 0 164 '#FFFFFF' 'left top border from x 0'
    pixel 1363 164 '#FFFFFF' 'left top border'
    pixel 40 526 '#FFFFFF' 'left bottom border'
    pixel 20 526 '#000000' 'left bottom border starts at 40'
    pixel 40 82 '#FFFFFF' 'strip divider'
    pixel 20 82 '#000000' 'strip divider starts at 40'
    pixel 1363 566 '#FFFFFF' 'right top border'
    pixel 1363 927 '#FFFFFF' 'right bottom border'
    pixel 1363 41 '#808080' 'left zero line'
    pixel 1363 123 '#808080' 'right zero line'
    pixel 700 465 '#B5B5B5' 'floor line 1, left'
    pixel 100 465 '#B5B5B5' 'floor line 1 first pixel'
    pixel 700 345 '#5A5A5A' 'floor line 3, left'
    pixel 1363 225 '#2D2D2D' 'floor line 5 last pixel'
    pixel 700 806 '#808080' 'floor line 2, right'
    pixel 700 686 '#404040' 'floor line 4, right'
    pixel 1350 920 '#000000' 'cleared area'
    ;;
  spectrogram-earlier)
    [ "$size" = "1104x967" ] || { echo "size $size, want 1104x967"; exit 1; }
    pixel 79 0 '#FFFFFF' 'left axis'
    pixel 79 966 '#FFFFFF' 'left axis'
    pixel 0 164 '#FFFFFF' 'left top border from x 0'
    pixel 80 526 '#FFFFFF' 'left bottom border'
    pixel 20 526 '#000000' 'left bottom border starts at 80'
    pixel 1103 927 '#FFFFFF' 'right bottom border'
    pixel 1103 41 '#808080' 'left zero line'
    pixel 1103 123 '#808080' 'right zero line'
    pixel 172 300 '#5B5B5B' 'tick line 2k'
    pixel 1101 800 '#5B5B5B' 'tick line 22k'
    pixel 500 257 '#808080' 'level line -20, left'
    pixel 172 257 '#808080' 'level line over the tick line'
    pixel 500 845 '#808080' 'level line -60, right'
    pixel 1000 900 '#000000' 'cleared area'
    ;;
  *) echo "unknown program $program"; exit 1 ;;
esac
if [ "$fail" -ne 0 ]; then
  mkdir -p /tmp/viewer-xvfb-failures && cp shot.png "/tmp/viewer-xvfb-failures/$(basename "$program").png"
  echo "screenshot kept in /tmp/viewer-xvfb-failures"
  exit 1
fi
echo "final frame of $(basename "$program") checked"
