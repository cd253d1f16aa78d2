#!/usr/bin/env bash
# Installs what is missing, then runs every gate: the formatting check (clang-format 14), the
# plain build with the whole test suite (which includes a short seeded run of each fuzz target),
# the Debian package (built, installed, used and removed, and the command-line-only package
# without Qt), the Windows code compiled with MinGW-w64, the sanitizer build (AddressSanitizer +
# UndefinedBehaviorSanitizer) with the whole suite, the concurrency tests under ThreadSanitizer,
# and a short libFuzzer run of each fuzz target. Every gate runs even
# when an earlier one failed, so one run shows all that is wrong; the summary at the end gives
# each gate's result and duration, and the exit status is non-zero when any gate failed.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/einrichten.sh || exit 1
export QT_QPA_PLATFORM=offscreen

# Every test suite that runs threads against each other is named with this prefix.
NEBENLAEUFIG='Nebenlaeufig*'

# Each gate's build is a preset of CMakePresets.json (configure, build and test presets of one
# name); its folder is build-tests-<name>.

format_pruefen() {
    cmake --preset normal && cmake --build --preset normal --target format-check
}

# The tests mostly wait (for the ffmpeg program, the decoder's threads, the window's timers), so
# they run side by side on every processor.
alle_tests() { # preset
    cmake --preset "$1" && cmake --build --preset "$1" && ctest --preset "$1" -j "$(nproc)"
}

# Only the test program is built; the plain and the sanitizer builds already run everything else.
nebenlaeufig_unter_tsan() {
    local ordner=build-tests-tsan
    cmake --preset tsan && cmake --build --preset tsan || return 1
    # gtest passes when a filter matches nothing, so a renamed suite would go unchecked.
    local anzahl
    anzahl=$("$ordner/rwt_tests" --gtest_filter="$NEBENLAEUFIG" --gtest_list_tests | grep -c '^  ')
    if [ "$anzahl" -eq 0 ]; then
        echo "No test matches $NEBENLAEUFIG: the concurrency tests did not run." >&2
        return 1
    fi
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp" \
        "$ordner/rwt_tests" --gtest_filter="$NEBENLAEUFIG"
}

# The fuzz targets built with clang and libFuzzer (AddressSanitizer + UndefinedBehaviorSanitizer),
# each run for a few seconds from its generated seeds in a fresh corpus folder.
fuzz_kurz() {
    local ordner=build-tests-fuzz korpus ziel
    cmake --preset fuzz && cmake --build --preset fuzz || return 1
    for ziel in png video; do
        korpus=$(mktemp -d)
        "$ordner/fuzz/rwt_fuzz_$ziel" -max_total_time=5 -timeout=20 -print_final_stats=1 \
            "$korpus" </dev/null
        local status=$?
        rm -rf "$korpus"
        [ "$status" -eq 0 ] || return 1
    done
}

# The Debian package of the plain build: built, installed, used from its installed path, listed
# and removed; and the command-line-only package, which must not depend on Qt.
paket_pruefen() {
    cmake --build --preset paket || return 1
    local paket
    paket=$(ls build-tests-normal/ruckelwacht_*_amd64.deb) || return 1
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "./$paket" || return 1
    local ordner status=0
    ordner=$(mktemp -d)
    ffmpeg -hide_banner -loglevel error -nostdin -f lavfi -i testsrc2=size=320x180:rate=25:duration=2 \
        -c:v libx264 "$ordner/klipp.mp4" || status=1
    /usr/bin/rwt --version | head -1 | grep -qx "Ruckelwacht [0-9.]*" || { echo "rwt --version" >&2; status=1; }
    /usr/bin/rwt -q "$ordner/klipp.mp4" || { echo "installed rwt failed on a clip" >&2; status=1; }
    local datei
    for datei in /usr/bin/rwt /usr/lib/ruckelwacht/librwt_programm.so /usr/bin/ruckelwacht \
        /usr/share/man/man1/rwt.1 \
        /usr/share/man/man1/ruckelwacht.1 /usr/share/bash-completion/completions/rwt \
        /usr/share/metainfo/de.ruckelwacht.Ruckelwacht.metainfo.xml \
        /usr/share/applications/ruckelwacht.desktop /usr/share/ruckelwacht/LICENSE; do
        dpkg -L ruckelwacht | grep -qx "$datei" || { echo "not in the package: $datei" >&2; status=1; }
    done
    rm -rf "$ordner"
    DEBIAN_FRONTEND=noninteractive apt-get remove -y ruckelwacht || status=1
    [ "$status" -eq 0 ] || return 1

    local cli=build-tests-paket-cli
    cmake --preset paket-cli && cmake --build --preset paket-cli || return 1
    if dpkg-deb -f "$cli"/ruckelwacht_*_amd64.deb Depends | grep -q qt6; then
        echo "the command-line package depends on Qt" >&2
        return 1
    fi
}

zusammenfassung=()
fehlgeschlagen=0
gate() { # name, command...
    local name=$1
    shift
    local anfang=$SECONDS ergebnis=ok
    echo "=== $name"
    "$@" || { ergebnis=FAILED; fehlgeschlagen=1; }
    zusammenfassung+=("$(printf '%-12s %-7s %5d s' "$name" "$ergebnis" $((SECONDS - anfang)))")
}

gate format format_pruefen
gate normal alle_tests normal
gate paket paket_pruefen
gate plattform bash scripts/plattform.sh build-tests-normal/generiert
gate sanitizer alle_tests sanitizer
gate tsan nebenlaeufig_unter_tsan
gate fuzz fuzz_kurz

echo "=== summary"
printf '%s\n' "${zusammenfassung[@]}"
printf '%-20s %5d s\n' "total" "$SECONDS"
exit "$fehlgeschlagen"
