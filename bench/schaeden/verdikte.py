#!/usr/bin/env python3
"""Damaged and cut-off variants of a few clips, run through rwt one by one: the verdicts by exit
code, and every variant that was cut short but came out "OK".

    python3 bench/schaeden/verdikte.py RWT [WORKDIR]

Each source (four seconds of moving picture with sound, H.264 with B-frames in MP4, MP4 with the
index in front, MOV, MKV and MPEG-TS; ProRes in MOV; FFV1 in MKV) is cut at 24 points from 2 % to
99.9 % of its length, and damaged at 18 places by overwriting 64 bytes with a fixed pattern;
seeded, so every run makes the same files."""
import os
import random
import subprocess
import sys
from collections import Counter

QUELLEN = [
    ("h264.mp4", "-c:v libx264 -preset veryfast -g 25 -bf 2 -c:a aac"),
    ("h264_vorne.mp4", "-c:v libx264 -preset veryfast -g 25 -bf 2 -c:a aac -movflags +faststart"),
    ("h264.mov", "-c:v libx264 -preset veryfast -g 25 -bf 2 -c:a aac"),
    ("h264.mkv", "-c:v libx264 -preset veryfast -g 25 -bf 2 -c:a aac"),
    ("h264.ts", "-c:v libx264 -preset veryfast -g 25 -bf 2 -c:a aac"),
    ("prores.mov", "-c:v prores_ks -profile:v 3 -c:a pcm_s16le"),
    ("ffv1.mkv", "-c:v ffv1 -c:a pcm_s16le"),
]
SCHNITTE = [0.02, 0.05, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.85, 0.9, 0.93, 0.95, 0.96,
            0.97, 0.98, 0.985, 0.99, 0.993, 0.995, 0.997, 0.998, 0.999]


def main():
    rwt = os.path.abspath(sys.argv[1])
    ordner = sys.argv[2] if len(sys.argv) > 2 else "/tmp/rwt_verdikte"
    os.makedirs(ordner, exist_ok=True)
    zufall = random.Random(39)
    verdikte = Counter()
    je_art = Counter()
    ok_abgeschnitten = []
    heil_je_quelle = Counter()  # damaged bytes that left the video as it was
    for name, optionen in QUELLEN:
        quelle = os.path.join(ordner, name)
        if not os.path.exists(quelle):
            subprocess.run(
                "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi "
                "-i testsrc2=size=640x360:rate=25:duration=4 -f lavfi -i sine=duration=4 "
                f"{optionen} -shortest {quelle}", shell=True, check=True)
        daten = open(quelle, "rb").read()
        varianten = []
        for anteil in SCHNITTE:
            varianten.append(("schnitt", f"schnitt_{anteil}_{name}", daten[:int(len(daten) * anteil)]))
        for k in range(18):
            stelle = zufall.randrange(len(daten) // 20, len(daten) - 64)
            kaputt = daten[:stelle] + bytes([0x5A] * 64) + daten[stelle + 64:]
            varianten.append(("schaden", f"schaden_{k}_{name}", kaputt))
        for art, datei, inhalt in varianten:
            pfad = os.path.join(ordner, datei)
            with open(pfad, "wb") as aus:
                aus.write(inhalt)
            lauf = subprocess.run([rwt, "-q", "--sprache", "en", pfad], capture_output=True,
                                  text=True, timeout=120)
            zeile = lauf.stdout.splitlines()[0] if lauf.stdout else ""
            wort = zeile[:7].strip() or "-"
            verdikte[(art, lauf.returncode, wort)] += 1
            je_art[art] += 1
            if art == "schaden" and lauf.returncode == 0:
                heil_je_quelle[name] += 1
            if art == "schnitt" and lauf.returncode == 0:
                ok_abgeschnitten.append(zeile)
            os.remove(pfad)
    print(f"{sum(je_art.values())} variants ({je_art['schnitt']} cut short, "
          f"{je_art['schaden']} with damaged bytes) of {len(QUELLEN)} files")
    for (art, code, wort), n in sorted(verdikte.items()):
        print(f"  {art:8} exit {code}  {wort:8} {n}")
    print("damaged bytes, exit 0, by source: " +
          ", ".join(f"{q} {n}" for q, n in sorted(heil_je_quelle.items())))
    print(f"cut short but exit 0: {len(ok_abgeschnitten)}")
    for zeile in ok_abgeschnitten:
        print("   ", zeile)
    return 1 if ok_abgeschnitten else 0


if __name__ == "__main__":
    sys.exit(main())
