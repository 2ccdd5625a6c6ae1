#!/usr/bin/python3
"""Writes b_court.json: for each code the tests use, a salt and a private value b whose public B has a
leading zero byte (383 bytes in minimal form), so that the b-court mode needs no search at request time."""

import json
import os
import pathlib

import protocole as p

# The transient code every receiver uses, and the one of the test that shows a receiver refusing our proof.
CODES = ("3939", "7319")


def valeurs(code: str) -> dict:
    sel = os.urandom(16)
    v = pow(p.G, p.x_prive(sel, code), p.N)
    while True:
        b = int.from_bytes(os.urandom(32), "big")
        if len(p.octets_minimaux(p.b_public(v, b))) < p.TAILLE:
            return {"sel": sel.hex(), "b": f"{b:064x}"}


fixes = {code: valeurs(code) for code in CODES}
(pathlib.Path(__file__).parent / "b_court.json").write_text(json.dumps(fixes, indent=2) + "\n")
