#!/usr/bin/env bash
# Compiles every source file that has a Windows branch (headers with one through the files that
# include them) with MinGW-w64 (syntax only, warnings as
# errors), so that the code written for Windows at least compiles. Argument: the folder with the
# generated headers of a configured build. Third-party headers come from a folder of links to the
# Linux packages' own include folders, so that no Linux system header reaches the compiler.
set -uo pipefail
cd "$(dirname "$0")/.."
generiert=${1:?folder with the generated headers}
compiler=x86_64-w64-mingw32-g++-posix
command -v "$compiler" >/dev/null || { echo "$compiler is missing" >&2; exit 1; }

fremd=$(mktemp -d)
trap 'rm -rf "$fremd"' EXIT
for d in libavformat libavcodec libavutil libswscale; do
    ln -s "/usr/include/x86_64-linux-gnu/$d" "$fremd/$d"
done
ln -s /usr/include/nlohmann "$fremd/nlohmann"
ln -s /usr/include/utf8proc.h "$fremd/utf8proc.h"
qt=(-isystem /usr/include/x86_64-linux-gnu/qt6)
for modul in /usr/include/x86_64-linux-gnu/qt6/Qt*; do qt+=(-isystem "$modul"); done

fehler=0
while IFS= read -r datei; do
    # A file of a core unit sees its unit's internal headers, as in the build.
    einheit=()
    if [[ $datei =~ ^src/rwt/([a-z]+)/ ]]; then
        einheit=(-DRWT_EINHEIT_"${BASH_REMATCH[1]^^}")
    fi
    if "$compiler" -std=c++20 -fsyntax-only -Wall -Wextra -Werror -Isrc -I"$generiert" \
        -isystem "$fremd" "${qt[@]}" -DRWT_MIT_FENSTER "${einheit[@]}" "$datei"; then
        echo "ok      $datei"
    else
        echo "FAILED  $datei"
        fehler=1
    fi
done < <(grep -rl --include='*.cpp' '_WIN32' src | sort)
exit "$fehler"
