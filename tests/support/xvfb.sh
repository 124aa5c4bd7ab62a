# The Xvfb recipe of the end-to-end tests, sourced by each test script:
#
#   . "$(dirname "$(realpath "$0")")/../support/xvfb.sh"
#   xvfb_require xdotool import             # exit 77 (skipped) when one is missing
#   xvfb_enter "$0" "$@"                    # reruns the script inside xvfb-run, once
#   preload="$(xvfb_preload "$program")"    # LD_PRELOAD list for the sanitizer build
#   wid="$(xvfb_window 20)"                 # the program's window, waiting up to 20 s

# Exits 77 when xvfb-run or any of the given tools is missing.
xvfb_require() {
  local tool
  for tool in xvfb-run "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "SKIPPED: $tool is not installed (scripts/install-deps installs it)"
      exit 77
    fi
  done
}

# Outside Xvfb: runs the script again inside a fresh server and exits with its
# code. Inside: returns, with SDL set to use the server. -noreset: otherwise
# the server resets each time its last client leaves, and a program that
# connects during the reset cannot open the display ("x11 not available"; 2
# of 12 runs of the kit test under load, 0 of 14 with -noreset).
xvfb_enter() {
  if [ -z "${XVFB_SCRIPT_INSIDE:-}" ]; then
    export XVFB_SCRIPT_INSIDE=1
    exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" bash "$@"
  fi
  export SDL_VIDEODRIVER=x11
}

# In the sanitizer build Mesa's driver and libdbus are unloaded when SDL quits,
# after which LeakSanitizer can neither name nor suppress their one-time
# allocations. Preloading them keeps them resident (libasan must come first).
# Prints nothing for a build without AddressSanitizer.
xvfb_preload() {
  local asan lib list
  asan="$(ldd "$1" | awk '/libasan/ { print $3 }')"
  [ -n "$asan" ] || return 0
  list="$asan"
  for lib in "$(find /usr/lib -name swrast_dri.so 2>/dev/null | head -1)" \
             "$(ldconfig -p | awk '/libdbus-1.so.3 / { print $NF; exit }')"; do
    if [ -n "$lib" ]; then list="$list $lib"; fi
  done
  echo "$list"
}

# Prints the id of the visible window titled "spectrogram", waiting up to the
# given seconds; prints nothing when none appears. A search fails when a
# window goes away under it (a GL renderer makes its window anew): search
# again.
xvfb_window() {
  local end=$(( SECONDS + $1 )) wid
  while [ "$SECONDS" -lt "$end" ]; do
    wid="$(xdotool search --onlyvisible --name '^spectrogram$' 2>/dev/null | head -1)"
    if [ -n "$wid" ]; then echo "$wid"; return; fi
    sleep 0.1
  done
}
