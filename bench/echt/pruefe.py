#!/usr/bin/env python3
"""Runs rwt on the material of material.py at every level and scores it against the truth: repeats
found at their frame with the right kind, false spots, patterns and their source rates; jumps
(missing frames) and flash frames found at their frame, and false ones.
Usage: pruefe.py RWT MATERIAL_DIR [LEVEL ...] [--nur SUBSTRING] [--json OUT]"""
import json
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

args = sys.argv[1:]
nur = None
aus = None
if "--nur" in args:
    i = args.index("--nur"); nur = args[i + 1]; del args[i:i + 2]
if "--json" in args:
    i = args.index("--json"); aus = args[i + 1]; del args[i:i + 2]
RWT, ORDNER = args[0], args[1]
STUFEN = args[2:] or ["gering", "normal", "hoch"]
katalog = json.load(open(os.path.join(ORDNER, "katalog.json")))
if nur:
    katalog = [e for e in katalog if nur in e["datei"]]

ART = {"Duplicate frame": 1, "Freeze": 2}
SPRUNG, BLITZ = "Dropped frame", "Flash frame"


def lauf(e, stufe):
    with tempfile.TemporaryDirectory() as d:
        j = os.path.join(d, "r.json")
        subprocess.run([RWT, "-q", "--sprache", "en", "--empfindlichkeit", stufe, "-j", "1",
                        "--json", j, os.path.join(ORDNER, e["datei"])],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return json.load(open(j))["dateien"][0]


def bewerte(e, d):
    alle = d.get("freezes", [])
    # Jumps and flash frames: at their first frame, with the right kind.
    spruenge = set(e.get("spruenge", []))
    sichtbar = set(e.get("sichtbar", []))
    fehlend = dict(zip(e.get("spruenge", []), e.get("fehlend", [])))
    blitze = {tuple(b) for b in e.get("blitze", [])}
    stoerung = [f for f in alle if f["art"].split(" · ")[0] in (SPRUNG, BLITZ)]
    # Jumps the source carries: those of a pattern from the source's own rate, and single
    # frames no one can confirm, count neither way.
    eigen = e.get("quellmuster")
    muster_rate = {m["nummer"]: m["quell_fps"] for m in d.get("muster", [])}
    unklar = set(e.get("unklar", []))
    def eigenes(f):
        if f["start_frame"] in unklar:
            return True
        r = muster_rate.get(f.get("muster"))
        return bool(eigen and r and abs(r - eigen) <= 0.05 * eigen)
    eigene = [f for f in stoerung if eigenes(f) and f["start_frame"] not in spruenge]
    n_eigen = len(eigene)
    alle = [f for f in alle if f not in eigene]
    stoerung = [f for f in stoerung if f not in eigene]
    sprung_treffer = [f for f in stoerung
                      if f["art"].startswith(SPRUNG) and f["start_frame"] in spruenge]
    sg = len(sprung_treffer)
    sichtbar_gefunden = sum(1 for f in sprung_treffer if f["start_frame"] in sichtbar)
    sprung_zahl_richtig = sum(1 for f in sprung_treffer
                              if fehlend.get(f["start_frame"], f["frames"]) == f["frames"])
    verpasst_sichtbar = sorted(sichtbar - {f["start_frame"] for f in sprung_treffer})
    bg = sum(1 for f in stoerung
             if f["art"].startswith(BLITZ) and (f["start_frame"], f["ende_frame"]) in blitze)
    stoerung_falsch = [(f["start_frame"], f["art"]) for f in stoerung
                       if not ((f["art"].startswith(SPRUNG) and f["start_frame"] in spruenge) or
                               (f["art"].startswith(BLITZ) and
                                (f["start_frame"], f["ende_frame"]) in blitze))]
    d = dict(d, freezes=[f for f in alle if f not in stoerung])
    wahr = set(e["wahr"])
    # Truth as runs: a run of one repeat is a duplicate frame, of two a freeze.
    laeufe = []
    for k in sorted(wahr):
        if laeufe and laeufe[-1][1] == k - 1:
            laeufe[-1][1] = k
        else:
            laeufe.append([k, k])
    gefunden = richtig = 0
    falsch = []
    gedeckt = set()
    for f in d.get("freezes", []):
        wdh = set(range(f["start_frame"] + 1, f["ende_frame"] + 1))
        gedeckt |= wdh
        if not wdh & wahr:
            falsch.append((f["start_frame"], f["art"]))
    for von, bis in laeufe:
        treffer = [f for f in d.get("freezes", [])
                   if f["start_frame"] + 1 == von and f["ende_frame"] == bis]
        if treffer:
            gefunden += 1
            art = treffer[0]["art"]
            if (art.startswith("Partial") if e["art"] == "teilweise"
                    else ART.get(art) == bis - von + 1):
                richtig += 1
    # Partial freezes where the whole picture repeats: the wrong kind, with the wrong remedy.
    teil = sum(1 for f in d.get("freezes", []) if f["art"].startswith("Partial"))
    muster = [(m["stellen"], m["quell_fps"]) for m in d.get("muster", [])]
    return {"laeufe": len(laeufe), "gefunden": gefunden, "richtig": richtig,
            "falsch": falsch, "teilweise": teil, "muster": muster,
            "spruenge": len(spruenge), "spruenge_gefunden": sg,
            "sichtbar": len(sichtbar), "sichtbar_gefunden": sichtbar_gefunden,
            "sprung_zahl_richtig": sprung_zahl_richtig, "verpasst_sichtbar": verpasst_sichtbar,
            "blitze": len(blitze), "blitze_gefunden": bg, "stoerung_falsch": stoerung_falsch,
            "eigen": n_eigen,
            "status": d["status"]}


aufgaben = [(e, s) for e in katalog for s in STUFEN]
with ThreadPoolExecutor(2) as pool:
    ergebnisse = list(pool.map(lambda a: (a[0], a[1], bewerte(a[0], lauf(*a))), aufgaben))

summe = {s: [0, 0, 0, 0] for s in STUFEN}
stoer = {s: [0, 0, 0, 0, 0] for s in STUFEN}
sicht = {s: [0, 0, 0] for s in STUFEN}
je_art = {}
zeilen = []
for e, s, r in ergebnisse:
    z = summe[s]
    z[0] += r["laeufe"]; z[1] += r["gefunden"]; z[2] += r["richtig"]; z[3] += len(r["falsch"])
    h = stoer[s]
    h[0] += r["spruenge"]; h[1] += r["spruenge_gefunden"]; h[2] += r["blitze"]
    h[3] += r["blitze_gefunden"]; h[4] += len(r["stoerung_falsch"])
    v = sicht[s]
    v[0] += r["sichtbar"]; v[1] += r["sichtbar_gefunden"]; v[2] += r["sprung_zahl_richtig"]
    a = je_art.setdefault((e["art"].split(":")[0], s), [0, 0, 0, 0, 0, 0, 0])
    a[0] += r["laeufe"]; a[1] += r["gefunden"]; a[2] += len(r["falsch"])
    a[3] += r["sichtbar"]; a[4] += r["sichtbar_gefunden"]; a[5] += r["spruenge_gefunden"]
    a[6] += len(r["stoerung_falsch"])
    zeilen.append({"datei": e["datei"], "stufe": s, **r})
    print(f"{e['datei']:32} {s:7} {r['gefunden']:3}/{r['laeufe']:<3} kind ok {r['richtig']:3}"
          f" false {len(r['falsch']):2} partial {r['teilweise']:2} patterns {r['muster']}"
          + (f" F{r['falsch'][:6]}" if r["falsch"] else "")
          + (f" jumps {r['spruenge_gefunden']}/{r['spruenge']} visible"
             f" {r['sichtbar_gefunden']}/{r['sichtbar']} missed {r['verpasst_sichtbar'][:8]}"
             if r["spruenge"] else "")
          + (f" flashes {r['blitze_gefunden']}/{r['blitze']}" if r["blitze"] else "")
          + (f" FALSE-HITCH {r['stoerung_falsch'][:6]}" if r["stoerung_falsch"] else ""))
for s, (l, g, rr, f) in summe.items():
    print(f"TOTAL {s:7} found {g}/{l}  right kind {rr}  false spots {f}")
for s, (sp, sg, bl, bg, fh) in stoer.items():
    print(f"HITCH {s:7} jumps {sg}/{sp} (visible {sicht[s][1]}/{sicht[s][0]}, frames missing right"
          f" {sicht[s][2]})  flashes {bg}/{bl}  false jumps/flashes {fh}")
for (art, s), (l, g, f, sv, sg_, sp, fh) in sorted(je_art.items()):
    print(f"KIND {art:11} {s:7} repeats {g}/{l} false {f}  jumps visible {sg_}/{sv}"
          f" all found {sp}  false jumps/flashes {fh}")
if aus:
    json.dump(zeilen, open(aus, "w"), indent=1)
