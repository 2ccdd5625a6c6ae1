#!/usr/bin/python3
"""Seals and opens AirPlay 2 audio packets line by line, so the sender's tests can cross-check theirs.

  paquets_audio.py ouvre CLE         stdin: one packet in hex per line
                                     stdout: "seq horodatage ssrc marqueur compteur audio-hex", or "refuse"
  paquets_audio.py scelle CLE SSRC   stdin: "seq horodatage marqueur compteur audio-hex" per line
                                     stdout: one packet in hex per line
CLE is the 32-byte stream key in hex; numbers are decimal, marqueur 0 or 1, an empty payload is "-".
"""

import struct
import sys

import protocole as p


def ouvre(cle: bytes):
    for ligne in sys.stdin:
        try:
            entete, compteur, audio = p.ouvre_paquet(cle, bytes.fromhex(ligne.strip()))
        except p.InvalidTag:
            print("refuse")
            continue
        _, type_charge, seq, horodatage, ssrc = struct.unpack(">BBHII", entete)
        print(seq, horodatage, ssrc, type_charge >> 7, compteur, audio.hex() or "-")


def scelle(cle: bytes, ssrc: int):
    for ligne in sys.stdin:
        seq, horodatage, marqueur, compteur, audio = ligne.split()
        entete = struct.pack(">BBHII", 0x80, 0xE0 if marqueur == "1" else 0x60, int(seq), int(horodatage), ssrc)
        print(p.scelle_paquet(cle, entete, b"" if audio == "-" else bytes.fromhex(audio), int(compteur)).hex())


if __name__ == "__main__":
    commande, cle = sys.argv[1], bytes.fromhex(sys.argv[2])
    if commande == "ouvre":
        ouvre(cle)
    else:
        scelle(cle, int(sys.argv[3]))
