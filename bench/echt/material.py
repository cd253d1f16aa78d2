#!/usr/bin/env python3
"""Builds test material from real camera footage: each clip decoded to a lossless intermediate at a
constant rate, as a control and with repeats put in at known places, plus conversions (a film-like
24 -> 29.97 transfer with grain, 25p doubled to 50p, a 2:3 cadence from the first frame), each
encoded the way editors deliver files. Then the hitches that are no repeat: frames removed at known
places (each labelled by whether the picture visibly jumps there), rates lowered by dropping frames
(30 -> 25, 60 -> 50), frames missing only in the timestamps; and what must give no spot at all:
strobes and camera flashes over moving footage, montages of 3- and 4-frame shots, a generated test
pattern, fades. The truth (which positions repeat their predecessor, where frames are missing)
comes from the intermediate's frame checksums and from what was removed.
Usage: material.py FOOTAGE_DIR OUT_DIR"""
import hashlib
import json
import os
import random
import subprocess
import sys

FOOTAGE, OUT = sys.argv[1], sys.argv[2]
os.makedirs(OUT, exist_ok=True)

# What a source already carries besides repeats: juggle is a 30 fps recording made 24 by dropping
# every fifth frame (its motion doubles on every fourth frame, the beat slipping now and then),
# so jumps in a pattern from about 30 fps are its own; the phone clip kitten jumps like a missing
# frame at its frames 60 and 120 (positions of the intermediate) without a gap in its timestamps,
# which no one can confirm, so a jump there counts neither way.
QUELLMUSTER = {"juggle": 30.0}
UNKLAR = {"kitten": [60, 120]}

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

X264 = ["-c:v", "libx264", "-preset", "medium", "-pix_fmt", "yuv420p"]
CODIERUNGEN = {
    "crf18": X264 + ["-crf", "18"],
    "crf23": X264 + ["-crf", "23"],
    "crf28": X264 + ["-crf", "28"],
    "hevc": ["-c:v", "libx265", "-preset", "medium", "-crf", "26", "-pix_fmt", "yuv420p",
             "-x265-params", "log-level=error"],
    "prores": ["-c:v", "prores_ks", "-profile:v", "2", "-pix_fmt", "yuv422p10le"],
}
# What the checks of spots that must not be there are run on: the three qualities and ProRes.
OHNE_HEVC = ("crf18", "crf23", "crf28", "prores")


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


def groesse_von(kopf):
    teile = {t[:1]: t[1:] for t in kopf.split(b" ")[1:]}
    return int(teile[b"W"]), int(teile[b"H"])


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


def kodiere(y4m, name, rate, wahr, art, quelle, codierungen=tuple(CODIERUNGEN), extra=None,
            eingang=()):
    extra = dict(extra or {})
    if quelle in QUELLMUSTER:
        extra.setdefault("quellmuster", QUELLMUSTER[quelle])
    eintraege = []
    for cod in codierungen:
        args = CODIERUNGEN[cod]
        ziel = os.path.join(OUT, f"{name}_{cod}.{'mov' if cod == 'prores' else 'mp4'}")
        if not os.path.exists(ziel):
            ffmpeg(*eingang, "-i", y4m, *args, ziel + ".teil." + ziel.rsplit(".", 1)[1])
            os.replace(ziel + ".teil." + ziel.rsplit(".", 1)[1], ziel)
        eintraege.append({"datei": os.path.basename(ziel), "quelle": quelle, "art": art,
                          "codierung": cod, "rate": rate, "wahr": wahr, **extra})
    return eintraege


def zwischenstufe(clip, rate, vf=""):
    """The clip decoded to a lossless intermediate (kept between runs): at a constant rate, or
    without a rate every decoded frame once (no frame dropped or repeated to fit a rate)."""
    kennung = vf + ("" if rate else "|alle")
    roh = os.path.join(OUT, f"_{clip}{'_' + hashlib.md5(kennung.encode()).hexdigest()[:6] if kennung else ''}"
                            ".y4m")
    if not os.path.exists(roh):
        filter_ = ",".join(x for x in (vf, f"fps={rate}" if rate else "") if x)
        ffmpeg("-i", os.path.join(FOOTAGE, clip + ".mp4"), *(["-vf", filter_] if filter_ else []),
               *([] if rate else ["-fps_mode", "passthrough"]),
               "-pix_fmt", "yuv420p", "-f", "yuv4mpegpipe", roh + ".teil")
        os.replace(roh + ".teil", roh)
    return roh


# Measures on the luma of the intermediate, every second sample of every second row: enough to
# tell whether the picture visibly jumps.
def luma_diff(a, b, w, h):
    s = 0
    for y in range(0, h, 2):
        za, zb = a[y * w:(y + 1) * w:2], b[y * w:(y + 1) * w:2]
        s += sum(abs(p - q) for p, q in zip(za, zb))
    return s / (((h + 1) // 2) * ((w + 1) // 2))


def median(werte):
    w = sorted(werte)
    n = len(w)
    return 0.0 if n == 0 else (w[n // 2] if n % 2 else 0.5 * (w[n // 2 - 1] + w[n // 2]))


def sichtbarer_sprung(frames, k, w, h):
    """Whether the picture across the gap before output frame k changes by at least 1.8 times the
    median change of the three frames on each side."""
    ueber = luma_diff(frames[k - 1], frames[k], w, h)
    umher = [luma_diff(frames[j - 1], frames[j], w, h)
             for j in list(range(k - 3, k)) + list(range(k + 1, k + 4))
             if 1 <= j < len(frames)]
    return ueber >= 1.8 * median(umher)


def ruhig_um(aenderungen, k, rand=5):
    """No cut (a change of four times the median) within `rand` frames of source frame k."""
    m = median(aenderungen)
    return all(aenderungen[j] < 4 * m for j in range(max(1, k - rand), min(len(aenderungen),
                                                                           k + rand + 1)))


katalog = []
for clip, (rate, bekannt) in CLIPS.items():
    roh = zwischenstufe(clip, rate)
    kopf, frames = lies_y4m(roh)
    unklar = {"unklar": UNKLAR[clip]} if clip in UNKLAR else None
    katalog += kodiere(roh, f"{clip}_kontrolle", rate, wahrheit(frames, bekannt), "kontrolle",
                       clip, extra=unklar)
    neu = eingesetzt(frames)
    pfad = os.path.join(OUT, f"_{clip}_eingesetzt.y4m")
    schreibe_y4m(pfad, kopf, neu)
    katalog += kodiere(pfad, f"{clip}_eingesetzt", rate, wahrheit(neu, bekannt), "eingesetzt",
                       clip, extra=unklar)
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

# 23.976 shown at 59.94 by a 2:3 cadence that starts with the file's first frame.
kopf, frames = lies_y4m(os.path.join(OUT, "_juggle.y4m"))
kadenz = [fr for i, fr in enumerate(frames) for _ in range(2 if i % 2 == 0 else 3)]
pfad = os.path.join(OUT, "_kadenz.y4m")
schreibe_y4m(pfad, kopf, kadenz, "60000/1001")
katalog += kodiere(pfad, "juggle_23_60", "60000/1001", wahrheit(kadenz, []), "muster:23.976",
                   "juggle", OHNE_HEVC)
os.remove(pfad)

# A dim static shot: the picture at a third of its brightness, with repeats put in.
roh = zwischenstufe("coffee", "30000/1001", "lutyuv=y='16+(val-16)/3'")
kopf, frames = lies_y4m(roh)
pfad = os.path.join(OUT, "_dunkel.y4m")
schreibe_y4m(pfad, kopf, eingesetzt(frames))
katalog += kodiere(pfad, "coffee_dunkel", "30000/1001", wahrheit(eingesetzt(frames), []),
                   "eingesetzt", "coffee", OHNE_HEVC)
os.remove(pfad)

# Repeats right at cuts: a repeat on the last frame of a shot whose next shot starts with a
# two-frame freeze.
roh = zwischenstufe("bikes", "25")
kopf, frames = lies_y4m(roh)
w, h = groesse_von(kopf)
aend = [0.0] + [luma_diff(frames[k - 1], frames[k], w, h) for k in range(1, len(frames))]
m = median(aend[1:])
schnitte = [k for k in range(1, len(frames)) if aend[k] > 4 * m]
neu = list(frames)
for c in schnitte:
    if c >= 8 and c + 8 < len(frames):
        neu[c - 1] = neu[c - 2]
        neu[c + 1] = neu[c + 2] = neu[c]
pfad = os.path.join(OUT, "_schnittkante.y4m")
schreibe_y4m(pfad, kopf, neu)
katalog += kodiere(pfad, "bikes_schnittkante", "25", wahrheit(neu, []), "eingesetzt", "bikes",
                   OHNE_HEVC)
os.remove(pfad)


# ---- Frames missing ----

def entfernt(frames, stellen):
    """The frames without those removed at (source position, count); the output positions of the
    first frame after each gap."""
    weg = {k for (s, n) in stellen for k in range(s, s + n)}
    neu = [fr for k, fr in enumerate(frames) if k not in weg]
    nach = []
    for s, n in stellen:
        nach.append(s - sum(1 for k in weg if k < s))
    return neu, nach


def luecken_stellen(frames, w, h, bekannt, anfang=20):
    """Gaps of one and two frames in turn at uneven distances (so that they form no regular
    pattern), away from cuts and from repeats the source carries."""
    abstaende = [31, 37, 29, 41, 33, 43, 27]
    aend = [0.0] + [luma_diff(frames[k - 1], frames[k], w, h) for k in range(1, len(frames))]
    stellen, k, i = [], anfang, 0
    while k + 12 < len(frames):
        if ruhig_um(aend, k) and all(abs(k - b) > 4 for b in bekannt):
            stellen.append((k, 1 + i % 2))
            k += abstaende[i % len(abstaende)]
            i += 1
        else:
            k += 3
    return stellen


for clip, (rate, bekannt) in CLIPS.items():
    roh = zwischenstufe(clip, rate)
    kopf, frames = lies_y4m(roh)
    w, h = groesse_von(kopf)
    stellen = luecken_stellen(frames, w, h, bekannt)
    neu, nach = entfernt(frames, stellen)
    sichtbar = [k for k in nach if sichtbarer_sprung(neu, k, w, h)]
    # Known repeats move to their new positions.
    bek = [b - sum(n for (s, n) in stellen if s < b) for b in bekannt]
    pfad = os.path.join(OUT, f"_{clip}_luecken.y4m")
    schreibe_y4m(pfad, kopf, neu)
    weg = sorted(k for (s_, n) in stellen for k in range(s_, s_ + n))
    unklar = [u - sum(1 for k in weg if k < u) for u in UNKLAR.get(clip, []) if u not in weg]
    katalog += kodiere(pfad, f"{clip}_luecken", rate, wahrheit(neu, bek), "luecken", clip,
                       extra={"spruenge": nach, "sichtbar": sichtbar,
                              "fehlend": [n for (_, n) in stellen], "unklar": unklar})
    os.remove(pfad)

# A steady pan over a photograph with light grain, one frame missing.
PAN = "crop=1280:720:'40+3*n':300,noise=alls=5:allf=t"
foto = os.path.join(OUT, "_foto.png")
if not os.path.exists(foto):
    ffmpeg("-i", os.path.join(FOOTAGE, "bikes.mp4"), "-vf", "select=eq(n\\,60),scale=2560:1088",
           "-frames:v", "1", foto)


def schwenk(name, rate, frames_anzahl):
    roh = os.path.join(OUT, f"_{name}.y4m")
    if not os.path.exists(roh):
        ffmpeg("-loop", "1", "-framerate", rate, "-i", foto, "-vf", PAN, "-frames:v",
               str(frames_anzahl), "-pix_fmt", "yuv420p", "-f", "yuv4mpegpipe", roh + ".teil")
        os.replace(roh + ".teil", roh)
    return lies_y4m(roh)


kopf, frames = schwenk("schwenk25", "25", 250)
neu, nach = entfernt(frames, [(120, 1)])
pfad = os.path.join(OUT, "_schwenk_luecke.y4m")
schreibe_y4m(pfad, kopf, neu)
w, h = groesse_von(kopf)
katalog += kodiere(pfad, "schwenk_luecke", "25", [], "luecken", "foto",
                   extra={"spruenge": nach,
                          "sichtbar": [k for k in nach if sichtbarer_sprung(neu, k, w, h)],
                          "fehlend": [1]})
os.remove(pfad)

# Rates lowered by dropping every sixth frame: 29.97 -> 24.975 from real footage, and a pan at
# 60 -> 50.
for clip in ("basketball", "dog"):
    kopf, frames = lies_y4m(zwischenstufe(clip, "30000/1001"))
    w, h = groesse_von(kopf)
    stellen = [(k, 1) for k in range(5, len(frames), 6)]
    neu, nach = entfernt(frames, stellen)
    nach = [k for k in nach if k < len(neu)]
    sichtbar = [k for k in nach if k + 3 < len(neu) and sichtbarer_sprung(neu, k, w, h)]
    pfad = os.path.join(OUT, f"_{clip}_30_25.y4m")
    schreibe_y4m(pfad, kopf, neu, "25000/1001")
    katalog += kodiere(pfad, f"{clip}_30_25", "25000/1001", wahrheit(neu, []), "gesenkt:29.97",
                       clip, OHNE_HEVC,
                       extra={"spruenge": nach, "sichtbar": sichtbar, "fehlend": [1] * len(nach)})
    os.remove(pfad)

kopf, frames = schwenk("schwenk60", "60", 360)
stellen = [(k, 1) for k in range(5, len(frames), 6)]
neu, nach = entfernt(frames, stellen)
nach = [k for k in nach if k < len(neu)]
pfad = os.path.join(OUT, "_schwenk_60_50.y4m")
schreibe_y4m(pfad, kopf, neu, "50")
w, h = groesse_von(kopf)
sichtbar = [k for k in nach if k + 3 < len(neu) and sichtbarer_sprung(neu, k, w, h)]
katalog += kodiere(pfad, "schwenk_60_50", "50", [], "gesenkt:60", "foto", OHNE_HEVC,
                   extra={"spruenge": nach, "sichtbar": sichtbar, "fehlend": [1] * len(nach)})
os.remove(pfad)

# Frames missing in the timestamps only: a steady stream whose recorder skipped two frames, the
# rest of their timestamps kept.
kopf, frames = lies_y4m(zwischenstufe("basketball", "30000/1001"))
w, h = groesse_von(kopf)
ziel = os.path.join(OUT, "basketball_zeitstempel_crf23.mp4")
weg = (100, 201)
if not os.path.exists(ziel):
    ffmpeg("-i", zwischenstufe("basketball", "30000/1001"), "-vf",
           "select='not(eq(n\\,%d)+eq(n\\,%d))'" % weg, "-fps_mode", "passthrough",
           *CODIERUNGEN["crf23"], ziel)
ohne = [fr for k, fr in enumerate(frames) if k not in weg]
# The truth is in frame numbers, which count the missing ones; the picture after each gap sits
# at its position in the stream.
positionen = [k - i for i, k in enumerate(weg)]
katalog.append({"datei": os.path.basename(ziel), "quelle": "basketball", "art": "zeitstempel",
                "codierung": "crf23", "rate": "30000/1001", "wahr": [],
                "spruenge": [k + 1 for k in weg],
                "sichtbar": [k + 1 for k, p in zip(weg, positionen)
                             if sichtbarer_sprung(ohne, p, w, h)],
                "fehlend": [1, 1]})


# ---- What must give no spot at all ----

def heller(frame, w, h, staerke):
    """The frame with its luma lifted towards white (a flash of light)."""
    tabelle = bytes(min(235, int(v + (235 - v) * staerke)) if v >= 16 else v for v in range(256))
    return frame[:w * h].translate(tabelle) + frame[w * h:]


for clip, rate in (("juggle", "24"), ("basketball", "30000/1001"), ("bikes", "25")):
    kopf, frames = lies_y4m(zwischenstufe(clip, rate))
    w, h = groesse_von(kopf)
    strobe = [heller(fr, w, h, 0.6) if k % 4 == 0 else fr for k, fr in enumerate(frames)]
    pfad = os.path.join(OUT, f"_{clip}_strobe.y4m")
    schreibe_y4m(pfad, kopf, strobe)
    katalog += kodiere(pfad, f"{clip}_strobe", rate, wahrheit(strobe, []), "ohne", clip,
                       OHNE_HEVC)
    os.remove(pfad)

# Camera flashes at uneven distances over a static shot with moving subjects.
kopf, frames = lies_y4m(zwischenstufe("dog", "30000/1001"))
w, h = groesse_von(kopf)
zufall = random.Random(38)
blitz = set()
k = 10
while k < len(frames) - 5:
    blitz.add(k)
    k += zufall.randint(6, 40)
neu = [heller(fr, w, h, 0.8) if k in blitz else fr for k, fr in enumerate(frames)]
pfad = os.path.join(OUT, "_dog_blitzlicht.y4m")
schreibe_y4m(pfad, kopf, neu)
katalog += kodiere(pfad, "dog_blitzlicht", "30000/1001", wahrheit(neu, []), "ohne", "dog",
                   OHNE_HEVC)
os.remove(pfad)

# Montages of 3- and 4-frame shots from every clip at one size, each clip's frames as they are
# (a change of rate by dropping frames would put jumps into the longer shots), and one that mixes
# them with shots of a second.
quellen = []
for clip in ("juggle", "dog", "coffee", "basketball", "bikes", "kitten"):
    kopf, frames = lies_y4m(zwischenstufe(clip, None, "scale=1280:720,setsar=1"))
    quellen.append(frames)
for name, laengen in (("montage", [3, 4, 3, 3, 4, 4, 3, 4]),
                      ("montage_gemischt", [3, 4, 25, 3, 3, 30, 4, 3, 4, 28])):
    neu, i, stand = [], 0, [0] * len(quellen)
    while len(neu) < 240:
        q = i % len(quellen)
        n = laengen[i % len(laengen)]
        if stand[q] + n >= len(quellen[q]):
            stand[q] = 0
        neu += quellen[q][stand[q]:stand[q] + n]
        stand[q] += n + 7
        i += 1
    pfad = os.path.join(OUT, f"_{name}.y4m")
    schreibe_y4m(pfad, kopf, neu, "25")
    katalog += kodiere(pfad, name, "25", wahrheit(neu, []), "ohne", "alle", OHNE_HEVC,
                       extra={"quellmuster": QUELLMUSTER["juggle"]})
    os.remove(pfad)

# Fades: in from black and out to black over moving footage.
kopf, frames = lies_y4m(zwischenstufe("juggle", "24", "fade=in:0:30,fade=out:200:40"))
pfad = os.path.join(OUT, "_blende.y4m")
schreibe_y4m(pfad, kopf, frames)
katalog += kodiere(pfad, "juggle_blende", "24", wahrheit(frames, []), "ohne", "juggle", OHNE_HEVC)
os.remove(pfad)

# The generated test pattern at 50 fps, lossless and as delivered.
for cod, args, endung in (("ffv1", ["-c:v", "ffv1"], "mkv"), ("crf23", CODIERUNGEN["crf23"], "mp4")):
    ziel = os.path.join(OUT, f"testbild_50_{cod}.{endung}")
    if not os.path.exists(ziel):
        ffmpeg("-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=50:duration=20", *args, ziel)
    katalog.append({"datei": os.path.basename(ziel), "quelle": "testsrc2", "art": "ohne",
                    "codierung": cod, "rate": "50", "wahr": []})

with open(os.path.join(OUT, "katalog.json"), "w") as f:
    json.dump(katalog, f, indent=1)
print(len(katalog), "files")
