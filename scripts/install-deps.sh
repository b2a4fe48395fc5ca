#!/usr/bin/env bash
# Installs what vexlorNUK needs to build, test and run, from Debian's packages.
set -euo pipefail
packages=(
    cmake ninja-build g++ pkgconf git
    libgtest-dev libbenchmark-dev
    libasound2-dev libfluidsynth-dev timgm6mb-soundfont
    qt6-base-dev fonts-liberation2 xvfb xauth
    clang clang-format libclang-rt-14-dev sox desktop-file-utils
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -q
    # Through env: sudo would drop an assignment made in front of it.
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
