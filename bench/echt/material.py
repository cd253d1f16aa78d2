#!/usr/bin/env python3
"""Builds test material from real camera footage: each clip decoded to a lossless intermediate at a
constant rate, as a control and with repeats put in at known places, plus conversions (a film-like
24 -> 29.97 transfer with grain, 25p doubled to 50p), each encoded the way editors deliver files.
The truth (which positions repeat their predecessor) comes from the intermediate's frame checksums,
plus the repeats a source is known to carry. Usage: material.py FOOTAGE_DIR OUT_DIR"""
import hashlib
import json
import os
import subprocess
import sys

FOOTAGE, OUT = sys.argv[1], sys.argv[2]
os.makedirs(OUT, exist_ok=True)

# Clip, nominal rate, repeats its source already carries (positions).
CLIPS = {
    "dog": ("30000/1001", []),
    "coffee": ("30000/1001", []),
    "juggle": ("24", []),
    "basketball": ("30000/1001", []),
    "bikes": ("25", []),
    "bunny": ("25", [7, 32, 57, 82, 107]),
    "kitten": ("30000/1001", []),
}

CODIERUNGEN = {
    "crf18": ["-c:v", "libx264", "-preset", "medium", "-crf", "18", "-pix_fmt", "yuv420p"],
    "crf23": ["-c:v", "libx264", "-preset", "medium", "-crf", "23", "-pix_fmt", "yuv420p"],
    "crf28": ["-c:v", "libx264", "-preset", "medium", "-crf", "28", "-pix_fmt", "yuv420p"],
    "hevc": ["-c:v", "libx265", "-preset", "medium", "-crf", "26", "-pix_fmt", "yuv420p",
             "-x265-params", "log-level=error"],
    "prores": ["-c:v", "prores_ks", "-profile:v", "2", "-pix_fmt", "yuv422p10le"],
}


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", *args], check=True)


def lies_y4m(pfad):
    """The header and the frames of a 4:2:0 YUV4MPEG2 file, each frame as its bytes."""
    with open(pfad, "rb") as f:
        daten = f.read()
    kopf_ende = daten.index(b"\n")
    kopf = daten[:kopf_ende]
    teile = {t[:1]: t[1:] for t in kopf.split(b" ")[1:]}
    if not teile.get(b"C", b"420").startswith(b"420"):
        raise SystemExit(f"{pfad}: only 4:2:0 is read here")
    w, h = int(teile[b"W"]), int(teile[b"H"])
    groesse = w * h + 2 * ((w + 1) // 2) * ((h + 1) // 2)
    frames, i = [], kopf_ende + 1
    while i < len(daten):
        zeile_ende = daten.index(b"\n", i)
        if not daten.startswith(b"FRAME", i):
            raise SystemExit(f"{pfad}: no frame header at byte {i}")
        frames.append(daten[zeile_ende + 1:zeile_ende + 1 + groesse])
        i = zeile_ende + 1 + groesse
    return kopf, frames


def schreibe_y4m(pfad, kopf, frames, rate=None):
    if rate:
        teile = [t for t in kopf.split(b" ") if not t.startswith(b"F")]
        z, n = rate.split("/") if "/" in rate else (rate, "1")
        teile.insert(3, f"F{z}:{n}".encode())
        kopf = b" ".join(teile)
    with open(pfad, "wb") as f:
        f.write(kopf + b"\n")
        for fr in frames:
            f.write(b"FRAME\n" + fr)


def wahrheit(frames, bekannt):
    md5 = [hashlib.md5(fr).hexdigest() for fr in frames]
    w = {k for k in range(1, len(frames)) if md5[k] == md5[k - 1]}
    return sorted(w | set(bekannt))


def eingesetzt(frames, anfang=15):
    """Repeats put in at uneven distances (so that they form no regular pattern), alternately one
    and two frames holding the picture."""
    abstaende = [31, 43, 29, 47, 37, 53]
    neu = list(frames)
    k, i = anfang, 0
    while k + 3 < len(frames) - 10:
        neu[k] = neu[k - 1]
        if i % 2:
            neu[k + 1] = neu[k - 1]
        k += abstaende[i % len(abstaende)]
        i += 1
    return neu


def kodiere(y4m, name, rate, wahr, art, quelle):
    eintraege = []
    for cod, args in CODIERUNGEN.items():
        ziel = os.path.join(OUT, f"{name}_{cod}.{'mov' if cod == 'prores' else 'mp4'}")
        if not os.path.exists(ziel):
            ffmpeg("-i", y4m, *args, ziel)
        eintraege.append({"datei": os.path.basename(ziel), "quelle": quelle, "art": art,
                          "codierung": cod, "rate": rate, "wahr": wahr})
    return eintraege


katalog = []
for clip, (rate, bekannt) in CLIPS.items():
    roh = os.path.join(OUT, f"_{clip}.y4m")
    if not os.path.exists(roh):
        ffmpeg("-i", os.path.join(FOOTAGE, clip + ".mp4"), "-vf", f"fps={rate}",
               "-pix_fmt", "yuv420p", "-f", "yuv4mpegpipe", roh)
    kopf, frames = lies_y4m(roh)
    katalog += kodiere(roh, f"{clip}_kontrolle", rate, wahrheit(frames, bekannt), "kontrolle",
                       clip)
    neu = eingesetzt(frames)
    pfad = os.path.join(OUT, f"_{clip}_eingesetzt.y4m")
    schreibe_y4m(pfad, kopf, neu)
    katalog += kodiere(pfad, f"{clip}_eingesetzt", rate, wahrheit(neu, bekannt), "eingesetzt",
                       clip)
    os.remove(pfad)

# A film transfer: 24 fps with grain, every fourth picture shown twice, at 29.97 (the grain
# stands still on the repeat).
roh = os.path.join(OUT, "_juggle_korn.y4m")
if not os.path.exists(roh):
    ffmpeg("-i", os.path.join(FOOTAGE, "juggle.mp4"), "-vf", "fps=24,noise=alls=14:allf=t+u",
           "-pix_fmt", "yuv420p", "-f", "yuv4mpegpipe", roh)
kopf, frames = lies_y4m(roh)
film = []
for i, fr in enumerate(frames):
    film.append(fr)
    if i % 4 == 3:
        film.append(fr)
pfad = os.path.join(OUT, "_film.y4m")
schreibe_y4m(pfad, kopf, film, "30000/1001")
katalog += kodiere(pfad, "film_24_30", "30000/1001", wahrheit(film, []), "muster:23.976",
                   "juggle")
os.remove(pfad)

# 25p doubled to 50p.
kopf, frames = lies_y4m(os.path.join(OUT, "_bikes.y4m"))
doppelt = [fr for fr in frames for _ in (0, 1)]
pfad = os.path.join(OUT, "_doppelt.y4m")
schreibe_y4m(pfad, kopf, doppelt, "50")
katalog += kodiere(pfad, "bikes_25_50", "50", wahrheit(doppelt, []), "muster:25", "bikes")
os.remove(pfad)

with open(os.path.join(OUT, "katalog.json"), "w") as f:
    json.dump(katalog, f, indent=1)
print(len(katalog), "files")
