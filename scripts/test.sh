#!/usr/bin/env bash
# Installs what is missing, checks the format, builds, and runs every test: the normal build with
# warnings as errors (GUI tests headless), then the engine and platform under AddressSanitizer and
# UndefinedBehaviorSanitizer, again under ThreadSanitizer, and the fuzzers.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/check-format.sh"
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

"$root/scripts/build.sh" "$root/build" -DVN_WERROR=ON
ctest --test-dir "$root/build" --output-on-failure -j "$jobs" --timeout 600

"$root/scripts/build.sh" "$root/build-asan" -DVN_SANITIZE=ON -DVN_GUI=OFF -DVN_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs" --timeout 900 -LE gui

"$root/scripts/build.sh" "$root/build-tsan" -DVN_TSAN=ON -DVN_GUI=OFF -DVN_BENCH=OFF
TSAN_OPTIONS="suppressions=$root/tests/support/tsan.supp halt_on_error=1" \
    ctest --test-dir "$root/build-tsan" --output-on-failure -j "$jobs" --timeout 900 -LE gui

"$root/scripts/fuzz.sh"
