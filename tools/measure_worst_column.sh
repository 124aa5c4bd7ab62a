#!/usr/bin/env bash
# The worst column of a one-hour 44.1 kHz stereo recording (hop 119910, 117
# or 118 analysis blocks per column), on the headless kit without pacing.
#
#   tools/measure_worst_column.sh BUILD_DIR [main|earlier]
set -euo pipefail
build="$1"
layout="${2:-main}"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
"$build/tools/make_demo_recording" "$dir/1.wav" 3600 2 44100
"$build/tools/worst_column_$layout" "$dir" 12
