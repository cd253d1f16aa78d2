#!/usr/bin/env bash
# Installs what is missing, builds rwt and runs it on a generated demo clip.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/einrichten.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DRWT_TESTS=OFF -DRWT_BENCH=OFF
cmake --build build
./build/rwt --version
