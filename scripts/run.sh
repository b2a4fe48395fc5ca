#!/usr/bin/env bash
# The main job: installs what is missing, builds, writes the demo song and starts the host
# playing it through the default output device, the built-in synthesizer (which renders to a
# WAV file, and prints its path, when the machine has no sound output). Without a display the
# host runs until Ctrl-C and the editors may attach to it meanwhile; with one (DISPLAY or
# WAYLAND_DISPLAY) the song editor and the step painter open on it, and closing
# the song editor or Ctrl-C ends them all, the host last.
#   scripts/run.sh [--seconds N]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

host_args=()
while (($#)); do
    case $1 in
        --seconds)
            [ $# -ge 2 ] || { echo "run.sh: --seconds needs a value" >&2; exit 2; }
            host_args+=(--seconds "$2")
            shift 2
            ;;
        -h | --help)
            echo "usage: scripts/run.sh [--seconds N]"
            exit 0
            ;;
        *)
            echo "run.sh: unknown argument $1" >&2
            exit 2
            ;;
    esac
done

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build"

bin="$root/build/bin"
song="$root/build/demo-song.vnk"
"$bin/make_demo_song" "$song" >/dev/null
echo "Demo song: $song"
# Song play over the demo's 16 positions (0 to 15), from the start.
host=("$bin/vexlor" --mode 2 --song-end 15 --play "${host_args[@]}" "$song")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    exec "${host[@]}"
fi

# With a display the editors open on the playing host. Each program runs in a session of its
# own, so Ctrl-C reaches this script alone, which ends the editors first and the host last.
log="$root/build/run-host.log"
pids=()
host_pid=
shown=0
finish() {
    trap - EXIT INT TERM
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    if [ -n "$host_pid" ]; then
        kill -TERM "$host_pid" 2>/dev/null || true
        wait "$host_pid" 2>/dev/null || true
        tail -n +"$((shown + 1))" "$log"
    fi
}
trap finish EXIT
trap 'exit 130' INT TERM

setsid "${host[@]}" >"$log" 2>&1 &
host_pid=$!
for _ in $(seq 300); do
    grep -q "vexlor: ready" "$log" && break
    kill -0 "$host_pid" 2>/dev/null || { cat "$log"; exit 1; }
    sleep 0.1
done
grep -q "vexlor: ready" "$log" || { echo "run.sh: the host did not start" >&2; exit 1; }
cat "$log"
shown=$(wc -l <"$log")

setsid "$bin/melwix" &
editor_pid=$!
pids+=("$editor_pid")
setsid "$bin/quibbo" &
pids+=($!)
echo "Song editor open: close it (or press Ctrl-C) to end everything."
# Closing the song editor ends the run.
wait "$editor_pid" || true
