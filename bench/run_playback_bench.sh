#!/usr/bin/env bash
# The playback figures of one run, side by side: step lateness against a bare clock_nanosleep
# loop at 24 ms and 5 ms with 0 to 16 editing clients, the cost of one step of 255 note tracks
# on each device, the 1 ms MIDI-clock ticks missed, and the platform's timer and post latency.
#   bench/run_playback_bench.sh [BUILD_DIR] [engine_playback_bench options...]
# Takes about seven minutes with the defaults; "--steps 300" gives a quick look.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
if [ $# -gt 0 ] && [ -d "$1" ]; then
    build=$1
    shift
fi
cmake --build "$build" --target engine_playback_bench platform_bench >/dev/null
"$build/bin/engine_playback_bench" all "$@"
"$build/bin/platform_bench"
