#!/usr/bin/env bash
# Installs what is missing, builds from scratch (plain and with sanitizers) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/einrichten.sh
export QT_QPA_PLATFORM=offscreen
for variante in normal sanitizer; do
    ordner="build-tests-$variante"
    zusatz=()
    [ "$variante" = sanitizer ] && zusatz=(-DRWT_SANITIZE=ON -DRWT_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
    cmake -S . -B "$ordner" -G Ninja -DRWT_WERROR=ON "${zusatz[@]}"
    cmake --build "$ordner"
    (cd "$ordner" && ctest --output-on-failure --timeout 600)
done
