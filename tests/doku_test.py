#!/usr/bin/env python3
"""Checks the manual pages and the bash completion against the built program.

    python3 tests/doku_test.py PATH_TO_RWT SOURCE_DIR

The option list of the help and of docs/rwt.1 must agree, both pages must render without a
warning, and scripts/rwt.bash must offer what rwt accepts. Exit code 0 when all holds.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

SEITEN = ("docs/rwt.1", "docs/ruckelwacht.1")
BASH_COMPLETION = os.environ.get(
    "RWT_BASH_COMPLETION", "/usr/share/bash-completion/bash_completion")

fehler = []


def melde(text):
    fehler.append(text)


def hilfe(rwt, daten):
    # English and without the user's settings: the page documents the English argument names.
    umgebung = dict(os.environ, RWT_SPRACHE="en", RWT_DATENORDNER=daten)
    lauf = subprocess.run([rwt, "--help"], capture_output=True, text=True, env=umgebung)
    if lauf.returncode != 0:
        sys.exit(f"{rwt} --help ended with {lauf.returncode}: {lauf.stderr}")
    return lauf.stdout


def hilfe_eintraege(text):
    """Each option of the help as (its forms, its help text): "-j N, --jobs N", "analyse ..."."""
    eintraege = []
    zeilen = text.split("options:\n", 1)[1].splitlines()
    for zeile in zeilen:
        if zeile.startswith("  -"):
            form, _, rest = zeile.strip().partition("  ")
            eintraege.append([form, rest.strip()])
        elif zeile.startswith("    ") and eintraege:
            eintraege[-1][1] += " " + zeile.strip()
        elif not zeile.strip():
            break
    return eintraege


def roff_text(zeile):
    """The text a line of man(7) source prints, fonts dropped."""
    if zeile.startswith("."):
        makro, _, rest = zeile[1:].partition(" ")
        teile = re.findall(r'"([^"]*)"|(\S+)', rest)
        teile = [a or b for a, b in teile]
        # .BR, .IR and the like alternate fonts without blanks in between.
        zeile = ("" if makro in ("BI", "BR", "IB", "IR", "RB", "RI") else " ").join(teile)
    zeile = re.sub(r"\\f(\[[^]]*\]|\(..|.)", "", zeile)
    return zeile.replace("\\-", "-").replace("\\&", "").replace("\\%", "")


def seiten_formen(roff):
    """The tag of every .TP in the OPTIONS section, as text."""
    teil = re.search(r"^\.SH OPTIONS\n(.*?)^\.SH ", roff, re.S | re.M)
    if not teil:
        return []
    zeilen = [z for z in teil.group(1).splitlines() if not z.startswith('.\\"')]
    return [roff_text(zeilen[i + 1]) for i, z in enumerate(zeilen[:-1]) if z == ".TP"]


def namen(formen):
    return {teil.split()[0] for form in formen for teil in form.split(", ")}


def pruefe_optionen(eintraege, quelle):
    formen_hilfe = [form for form, _ in eintraege]
    with open(os.path.join(quelle, SEITEN[0]), encoding="utf-8") as f:
        formen_seite = seiten_formen(f.read())
    fehlen = namen(formen_hilfe) - namen(formen_seite)
    zuviel = namen(formen_seite) - namen(formen_hilfe)
    if fehlen:
        melde(f"{SEITEN[0]}: options of --help missing from OPTIONS: {sorted(fehlen)}")
    if zuviel:
        melde(f"{SEITEN[0]}: options in OPTIONS that --help does not list: {sorted(zuviel)}")
    if not fehlen and not zuviel:
        # Same names, so any difference left is in the argument names or the pairing.
        for form in sorted(set(formen_hilfe) ^ set(formen_seite)):
            wo = "--help" if form in formen_hilfe else SEITEN[0]
            melde(f"option form only in {wo}: {form!r}")


def pruefe_seiten(quelle):
    if not shutil.which("groff"):
        print("note: groff is not installed, the pages' rendering is not checked")
        return
    for seite in SEITEN:
        lauf = subprocess.run(["groff", "-man", "-ww", "-z", os.path.join(quelle, seite)],
                              capture_output=True, text=True)
        if lauf.returncode != 0 or lauf.stderr or lauf.stdout:
            melde(f"groff -man -ww -z {seite} (exit {lauf.returncode}): "
                  f"{(lauf.stderr + lauf.stdout).strip()}")


# Asks the function that `complete -p rwt` names, as bash would on Tab: $1 is the line, the
# rest the words.
ABFRAGE = r'''
[[ -n $RWT_BC ]] && source "$RWT_BC"
source "$RWT_SKRIPT" || exit 3
[[ $(complete -p rwt 2>/dev/null) =~ -F\ ([^ ]+) ]] || { echo "no complete -F for rwt" >&2; exit 3; }
funktion=${BASH_REMATCH[1]}
cd "$RWT_ORDNER" || exit 3
COMP_LINE=$1 COMP_POINT=${#1}
shift
COMP_WORDS=("$@") COMP_CWORD=$(($# - 1))
"$funktion" rwt "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\0' "${COMPREPLY[@]}"
'''


def vervollstaendige(skript, ordner, bc, eingabe):
    """What the completion offers for the typed words (the last one is being completed)."""
    zeile = " ".join(eingabe)
    woerter = []
    for wort in eingabe:
        # Readline breaks words at "=": --html=r is --html, = and r.
        vor, gleich, nach = wort.partition("=")
        woerter += [vor, "=", nach] if gleich and nach else [vor, "="] if gleich else [wort]
    umgebung = dict(os.environ, RWT_SKRIPT=skript, RWT_ORDNER=ordner, RWT_BC=bc)
    lauf = subprocess.run(["bash", "--norc", "--noprofile", "-c", ABFRAGE, "_", zeile] + woerter,
                          capture_output=True, text=True, env=umgebung)
    if lauf.returncode != 0:
        return None, lauf.stderr.strip() or f"bash ended with {lauf.returncode}"
    return {w for w in lauf.stdout.split("\0") if w}, None


def video_endungen(quelle):
    for name in ("dateien.h", "dateien.cpp"):
        pfad = os.path.join(quelle, "src/rwt/video", name)
        if os.path.exists(pfad):
            with open(pfad, encoding="utf-8") as f:
                treffer = re.search(r"VIDEO_ENDUNGEN\s*=\s*\{([^}]*)\}", f.read())
            if treffer:
                return re.findall(r'"\.([^"]+)"', treffer.group(1))
    sys.exit("VIDEO_ENDUNGEN not found under src/rwt/video")


def pruefe_vervollstaendigung(eintraege, quelle):
    optionen = namen([form for form, _ in eintraege])
    marker_hilfe = next((text for form, text in eintraege if form.startswith("--marker ")), "")
    marker = re.findall(r"(?<!\w)\.([a-z0-9]+)", marker_hilfe)
    videos = video_endungen(quelle)
    if not marker:
        melde(f"no extensions found in the help of --marker: {marker_hilfe!r}")

    ordner = tempfile.mkdtemp(prefix="rwt_doku_")
    try:
        for name in ("a.mp4", "b.MOV", "c.txt", "r.html", "my clip.mp4", "-rand.mp4",
                     "sub/z.mkv", "sub/y.wmv", "ext/v.wmv", "mk/m.html"):
            os.makedirs(os.path.dirname(os.path.join(ordner, name)), exist_ok=True)
            open(os.path.join(ordner, name), "w").close()
        # Every extension rwt reads, in upper case: the completion must not be stricter.
        for endung in videos:
            open(os.path.join(ordner, "ext", "v." + endung.upper()), "w").close()
        for endung in marker:
            open(os.path.join(ordner, "mk", "m." + endung.upper()), "w").close()

        # (typed words, offered exactly | None, must include, must exclude)
        faelle = [
            (["rwt", "-"], optionen, (), ()),
            (["rwt", "--em"], {"--empfindlichkeit"}, (), ()),
            (["rwt", "-e", ""], {"gering", "normal", "hoch"}, (), ()),
            (["rwt", "--empfindlichkeit=n"], {"normal"}, (), ()),
            (["rwt", "--sprache", ""], {"de", "en"}, (), ()),
            (["rwt", "--spr", ""], {"de", "en"}, (), ()),
            (["rwt", ""], None, ("a.mp4", "b.MOV", "my clip.mp4", "sub/"), ("c.txt", "r.html")),
            (["rwt", "-q", "sub/"], {"sub/z.mkv"}, (), ()),
            (["rwt", "ext/"], {"ext/v." + e.upper() for e in videos}, (), ()),
            (["rwt", "my\\ c"], {"my clip.mp4"}, (), ()),
            (["rwt", "--", "-"], {"-rand.mp4"}, (), ()),
            (["rwt", "--html", ""], None, ("r.html", "sub/", "ext/"), ("a.mp4", "c.txt")),
            (["rwt", "--html=r"], {"r.html"}, (), ()),
            (["rwt", "--csv", ""], None, ("sub/",), ("a.mp4", "c.txt", "r.html")),
            (["rwt", "--marker", ""], None, ("c.txt", "sub/"), ("a.mp4", "r.html")),
            (["rwt", "--marker", "mk/"], {"mk/m." + e.upper() for e in marker}, (), ()),
            (["rwt", "--marker-start", ""], set(), (), ()),
            (["rwt", "-j", ""], set(), (), ()),
            (["rwt", "--jobs", ""], set(), (), ()),
        ]
        skript = os.path.join(quelle, "scripts/rwt.bash")
        arten = [("plain bash", "")]
        if os.path.exists(BASH_COMPLETION):
            arten.append(("bash-completion", BASH_COMPLETION))
        else:
            print(f"note: {BASH_COMPLETION} not found, completion checked in plain bash only")
        for art, bc in arten:
            for eingabe, genau, mit, ohne in faelle:
                wie = f"completion ({art}) of {' '.join(map(repr, eingabe))}"
                angebot, problem = vervollstaendige(skript, ordner, bc, eingabe)
                if problem:
                    melde(f"{wie}: {problem}")
                    continue
                if genau is not None and angebot != genau:
                    melde(f"{wie}: offered {sorted(angebot)}, expected {sorted(genau)}")
                if set(mit) - angebot or set(ohne) & angebot:
                    melde(f"{wie}: offered {sorted(angebot)}, must include {sorted(mit)} "
                          f"and none of {sorted(ohne)}")
    finally:
        shutil.rmtree(ordner)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: doku_test.py PATH_TO_RWT SOURCE_DIR")
    rwt, quelle = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="rwt_daten_") as daten:
        eintraege = hilfe_eintraege(hilfe(rwt, daten))
    if not eintraege:
        sys.exit(f"no options found in the output of {rwt} --help")
    pruefe_optionen(eintraege, quelle)
    pruefe_seiten(quelle)
    pruefe_vervollstaendigung(eintraege, quelle)
    if fehler:
        print("FAILED:\n  " + "\n  ".join(fehler), file=sys.stderr)
        return 1
    print(f"ok: {len(eintraege)} options documented, pages and completion agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
