#!/usr/bin/env bash
# Installs what is missing, then runs every gate: the formatting check (clang-format 14), the
# plain build and the sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer) with the
# whole test suite each (which includes a short seeded mutation run of each fuzz target), the
# concurrency tests under ThreadSanitizer, and a short libFuzzer run of each fuzz target. Every gate runs even
# when an earlier one failed, so one run shows all that is wrong; the summary at the end gives
# each gate's result and duration, and the exit status is non-zero when any gate failed.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/einrichten.sh || exit 1
export QT_QPA_PLATFORM=offscreen

# Every test suite that runs threads against each other is named with this prefix.
NEBENLAEUFIG='Nebenlaeufig*'

konfiguriere() { # folder, extra CMake arguments
    local ordner=$1
    shift
    cmake -S . -B "$ordner" -G Ninja -DRWT_WERROR=ON "$@"
}

format_pruefen() {
    konfiguriere build-tests-normal && cmake --build build-tests-normal --target format-check
}

alle_tests() { # folder, extra CMake arguments
    local ordner=$1
    konfiguriere "$@" && cmake --build "$ordner" &&
        (cd "$ordner" && ctest --output-on-failure --timeout 600)
}

# Only the test program is built; the plain and the sanitizer builds already run everything else.
nebenlaeufig_unter_tsan() {
    local ordner=build-tests-tsan
    konfiguriere "$ordner" -DRWT_TSAN=ON -DRWT_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug &&
        cmake --build "$ordner" --target rwt_tests || return 1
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
    CXX=clang++-14 konfiguriere "$ordner" -DRWT_FUZZ=ON -DRWT_SANITIZE=ON -DRWT_TESTS=OFF \
        -DRWT_BENCH=OFF && cmake --build "$ordner" --target rwt_fuzz_png rwt_fuzz_video || return 1
    for ziel in png video; do
        korpus=$(mktemp -d)
        "$ordner/fuzz/rwt_fuzz_$ziel" -max_total_time=5 -timeout=20 -print_final_stats=1 \
            "$korpus" </dev/null
        local status=$?
        rm -rf "$korpus"
        [ "$status" -eq 0 ] || return 1
    done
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
gate normal alle_tests build-tests-normal
gate sanitizer alle_tests build-tests-sanitizer -DRWT_SANITIZE=ON -DRWT_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
gate tsan nebenlaeufig_unter_tsan
gate fuzz fuzz_kurz

echo "=== summary"
printf '%s\n' "${zusammenfassung[@]}"
exit "$fehlgeschlagen"
