#!/usr/bin/env bash
# Builds the file-loader fuzz targets with clang's libFuzzer (and AddressSanitizer and
# UndefinedBehaviorSanitizer), seeds them with files the engine writes, and runs each for a
# bounded time. Fails on a crash, a hang, a leak or any sanitizer report.
#   scripts/fuzz.sh            (VN_FUZZ_SECONDS=60 by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
seconds=${VN_FUZZ_SECONDS:-60}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVN_FUZZ=ON -DVN_GUI=OFF -DVN_BENCH=OFF -DVN_SANITIZE=ON >/dev/null

targets=(song_file_fuzz template_fuzz command_map_fuzz)
cmake --build "$build" -j "$(nproc)" --target make_seeds "${targets[@]}"

corpus="$build/fuzz-corpus"
artifacts="$build/fuzz-artifacts"
logs="$build/fuzz-logs"
rm -rf "$corpus/seeds" "$logs"
mkdir -p "$corpus" "$artifacts" "$logs"
ASAN_OPTIONS=detect_leaks=1 "$build/bin/make_seeds" "$corpus/seeds"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

declare -A pids
for target in "${targets[@]}"; do
    seeds="$corpus/seeds/${target%_fuzz}"
    mkdir -p "$corpus/$target"
    # The outer timeout catches a target that hangs outside an input (start-up, exit).
    timeout --kill-after=30 $((seconds + 240)) "$build/bin/$target" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -detect_leaks=1 \
        -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
        "$corpus/$target" "$seeds" >"$logs/$target.log" 2>&1 &
    pids[$target]=$!
done

failed=0
for target in "${targets[@]}"; do
    status=0
    wait "${pids[$target]}" || status=$?
    if [ "$status" -ne 0 ] ||
        grep -qE "runtime error:|ERROR: (Address|Leak|UndefinedBehavior)Sanitizer|ERROR: libFuzzer" \
            "$logs/$target.log"; then
        echo "fuzz: $target FAILED (exit $status); log: $logs/$target.log" >&2
        tail -n 40 "$logs/$target.log" >&2
        failed=1
    else
        echo "fuzz: $target passed: $(grep -E '^stat::number_of_executed_units' "$logs/$target.log" || true)"
    fi
done
exit "$failed"
