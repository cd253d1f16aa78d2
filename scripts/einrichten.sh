#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and running need (as root).
set -euo pipefail
PAKETE=(build-essential cmake ninja-build pkg-config
        libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
        zlib1g-dev libutf8proc-dev nlohmann-json3-dev
        qt6-base-dev qt6-base-dev-tools libgl-dev
        libgtest-dev libgmock-dev libbenchmark-dev
        clang-format-14 clang-14 libclang-rt-14-dev
        ffmpeg nodejs chromium xvfb xauth imagemagick x11-apps fonts-dejavu-core
        desktop-file-utils libxml2-utils qt6-translations-l10n fonts-noto-mono
        g++-mingw-w64-x86-64-posix appstream groff-base dpkg-dev file)
fehlen=()
for p in "${PAKETE[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || fehlen+=("$p")
done
if ((${#fehlen[@]})); then
    SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get update
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${fehlen[@]}"
fi
