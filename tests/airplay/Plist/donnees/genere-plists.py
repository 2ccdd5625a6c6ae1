#!/usr/bin/env python3
# Writes the property lists that Python's own plistlib makes (binary and XML) of one dictionary, so that
# the reader is checked against an independent writer. Run once; the outputs are committed.
import datetime
import pathlib
import plistlib

ici = pathlib.Path(__file__).parent
valeur = {
    "texte": "Salon é 🎵",
    "vide": "",
    "long": "une clé de plus de quinze caractères",
    "entier": 42,
    "zero": 0,
    "un": 1,
    "vrai": True,
    "faux": False,
    "negatif": -7,
    "min": -(2**63),
    "max": 2**64 - 1,
    "large": 70000,
    "reel": 0.5,
    "octets": bytes([0, 1, 0xFF]),
    "date": datetime.datetime(2024, 5, 1, 12, 30, 15),
    "liste": [{"a": 1}, {"b": [True, "x", 1]}],
    "imbrique": {"profond": {"n": 300}, "rien": {}},
    "suite": list(range(20)),
}
(ici / "python.bplist").write_bytes(plistlib.dumps(valeur, fmt=plistlib.FMT_BINARY))
(ici / "python.xml").write_bytes(plistlib.dumps(valeur, fmt=plistlib.FMT_XML))
