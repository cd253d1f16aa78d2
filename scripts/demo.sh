#!/usr/bin/env bash
# Installs what is missing, builds rwt and analyses a generated demo clip: moving footage with
# one duplicated frame, one freeze of two repeats and a hold of more than two seconds (a still).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/einrichten.sh
# A folder of its own, so that the settings of a developer's build folder stay as they are.
cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DRWT_TESTS=OFF -DRWT_BENCH=OFF
cmake --build build-demo
mkdir -p build-demo/demo
clip=build-demo/demo/demo.mp4
if [ ! -s "$clip" ]; then
    ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "testsrc2=s=640x360:r=25:d=12" \
        -vf "loop=loop=1:size=1:start=60,loop=loop=2:size=1:start=140,loop=loop=60:size=1:start=200,setpts=N/25/TB" \
        -c:v libx264 -preset veryfast -crf 20 -pix_fmt yuv420p "$clip"
fi
# Exit code 1 means freeze frames were found, which is what the demo clip holds.
status=0
./build-demo/rwt --standbilder --beheben "$clip" || status=$?
[ "$status" -le 1 ]
