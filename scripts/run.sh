#!/usr/bin/env bash
# The main job: installs what is missing, builds, writes the demo song and starts the host
# playing it through the default output device, the built-in synthesizer (which renders to a
# WAV file, and prints its path, when the machine has no sound output). The host runs until
# Ctrl-C; the editors attach to it meanwhile.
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
exec "$bin/vexlor" --mode 2 --song-end 15 --play "${host_args[@]}" "$song"
