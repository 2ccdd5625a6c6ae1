#!/usr/bin/env python3
"""Writes donnees/trames_alac.txt: PCM blocks and the uncompressed ALAC frame of each, built by a plain
bit writer that knows nothing of the library's byte arithmetic. One block per line: input hex, a blank,
frame hex. Run again only to change the blocks; the test reads the committed file."""

import pathlib
import random


class EcrivainBits:
    def __init__(self):
        self.bits = []

    def ecris(self, valeur, largeur):
        for i in reversed(range(largeur)):
            self.bits.append((valeur >> i) & 1)

    def octets(self):
        bits = self.bits + [0] * (-len(self.bits) % 8)
        return bytes(int("".join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8))


def trame(pcm):
    assert len(pcm) == 1408
    e = EcrivainBits()
    e.ecris(1, 3)   # channel pair element
    e.ecris(0, 4)   # element instance
    e.ecris(0, 12)  # unused
    e.ecris(0, 1)   # no sample count in the header
    e.ecris(0, 2)   # no shifted bytes
    e.ecris(1, 1)   # escape: samples not compressed
    for octet in pcm:
        e.ecris(octet, 8)
    e.ecris(7, 3)   # end element
    return e.octets()


def blocs():
    alea = random.Random(20261214)
    yield bytes(1408)
    yield bytes([0xFF]) * 1408
    yield bytes([0x80]) + bytes(1406) + bytes([0x01])
    yield bytes([0x7F, 0x80] * 704)
    for _ in range(8):
        yield bytes(alea.randrange(256) for _ in range(1408))


chemin = pathlib.Path(__file__).parent / "donnees" / "trames_alac.txt"
with open(chemin, "w") as f:
    for pcm in blocs():
        sortie = trame(pcm)
        assert len(sortie) == 1412
        f.write(pcm.hex() + " " + sortie.hex() + "\n")
