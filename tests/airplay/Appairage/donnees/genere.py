#!/usr/bin/env python3
"""Writes the expected values that the pairing arithmetic tests compare against.

Independent of the library: Python's own integers and pow() for the modular arithmetic, hashlib for
SRP-6a (the client side as the AirPlay 2 transient pairing runs it) and the cryptography package for
HKDF-SHA-512. Deterministic (fixed seed): running it again rewrites the same files.

    python3 tests/airplay/Appairage/donnees/genere.py
"""
import hashlib
import json
import random
from pathlib import Path

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.kdf.hkdf import HKDF

ICI = Path(__file__).resolve().parent
alea = random.Random(20261214)

N = int(
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74"
    "020BBEA63B139B22514A08798E3404DDEF9519B3CD3A431B302B0A6DF25F1437"
    "4FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
    "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE45B3DC2007CB8A163BF05"
    "98DA48361C55D39A69163FA8FD24CF5F83655D23DCA3AD961C62F356208552BB"
    "9ED529077096966D670C354E4ABC9804F1746C08CA18217C32905E462E36CE3B"
    "E39E772C180E86039B2783A2EC07A28FB5C55DF06F4C52C9DE2BCBF695581718"
    "3995497CEA956AE515D2261898FA051015728E5A8AAAC42DAD33170D04507A33"
    "A85521ABDF1CBA64ECFB850458DBEF0A8AEA71575D060C7DB3970F85A6E1E4C7"
    "ABF5AE8CDB0933D71E8C94E04A25619DCEE3D2261AD2EE6BF12FFA06D98A0864"
    "D87602733EC86A64521F2B18177B200CBBE117577A615D6C770988C0BAD946E2"
    "08E24FA074E5AB3143DB5BFCE0FD108E4B82D120A93AD2CAFFFFFFFFFFFFFFFF", 16)


def hexa(n):
    return format(n, "x")


def limbs(n):
    return max(1, (n.bit_length() + 63) // 64)


def odd(bits):
    return alea.getrandbits(bits) | (1 << (bits - 1)) | 1


# --- Modular arithmetic -------------------------------------------------------------------------------

def operandes(m):
    """Random values below m, and the edge values an operand may take: up to as many limbs as m."""
    plafond = (1 << (64 * limbs(m))) - 1
    bords = [0, 1, 2, m - 1, m, m + 1, plafond]
    return [x for x in bords if x <= plafond] + [alea.randrange(m) for _ in range(6)] + \
        [alea.randrange(m, plafond + 1) for _ in range(2) if m < plafond]


def exposants(m):
    return [0, 1, 2, m - 1, m, (1 << 256) - 1, 1 << 255, alea.getrandbits(256), alea.getrandbits(4100)] + \
        [alea.getrandbits(64), alea.getrandbits(3072)]


def cas_module(m):
    xs = operandes(m)
    cas = []
    for x in xs:
        cas.append({"op": "reduit", "a": hexa(x), "attendu": hexa(x % m)})
    for _ in range(8):
        a, b = alea.choice(xs), alea.choice(xs)
        cas.append({"op": "produit", "a": hexa(a), "b": hexa(b), "attendu": hexa(a * b % m)})
        cas.append({"op": "difference", "a": hexa(a), "b": hexa(b), "attendu": hexa((a - b) % m)})
    for x in xs[:4] + xs[-3:]:
        cas.append({"op": "difference", "a": hexa(x), "b": hexa(x), "attendu": "0"})
    for e in exposants(m):
        base = alea.choice(xs + [alea.randrange(m)])
        cas.append({"op": "puissance", "a": hexa(base), "b": hexa(e), "attendu": hexa(pow(base, e, m))})
    return {"modulus": hexa(m), "cas": cas}


def cas_entiers():
    valeurs = [0, 1, (1 << 64) - 1, 1 << 64, (1 << 3072) - 1, N] + \
        [alea.getrandbits(alea.choice([8, 64, 100, 3072, 4096])) for _ in range(10)]
    cas = []
    for _ in range(16):
        a, b = alea.choice(valeurs), alea.choice(valeurs)
        cas.append({"a": hexa(a), "b": hexa(b), "somme": hexa(a + b), "produit": hexa(a * b), "inferieur": a < b})
    return cas


# --- SRP-6a client ------------------------------------------------------------------------------------

G = 5
UTILISATEUR = b"Pair-Setup"


def octets(n, longueur=None):
    minimal = n.to_bytes(max(1, (n.bit_length() + 7) // 8), "big")
    return minimal if longueur is None or len(minimal) >= longueur else bytes(longueur - len(minimal)) + minimal


def H(*morceaux):
    return hashlib.sha512(b"".join(morceaux)).digest()


def entier(b):
    return int.from_bytes(b, "big")


def srp_client(code, sel, b_octets, prive):
    B = entier(b_octets)
    k = entier(H(octets(N), octets(G, 384)))
    a = entier(prive)
    A = pow(G, a, N)
    u = entier(H(octets(A, 384), octets(B, 384)))
    x = entier(H(sel, H(UTILISATEUR + b":" + code.encode())))
    S = pow((B - k * pow(G, x, N)) % N, a + u * x, N)
    K = H(octets(S))
    hng = octets(entier(bytes(p ^ q for p, q in zip(H(octets(N)), H(octets(G))))))
    M1 = H(hng, octets(entier(H(UTILISATEUR))), sel, octets(A), octets(B), K)
    M2 = H(octets(A), M1, K)
    return {"A": octets(A).hex(), "u": hexa(u), "S": octets(S).hex(), "K": K.hex(), "M1": M1.hex(),
            "M2": M2.hex(), "longueurs": [len(octets(A)), len(octets(B)), len(octets(S))]}


def cherche_prive(sel, b_octets, condition):
    """The first private value (from the seeded generator) whose computation meets the condition."""
    while True:
        prive = alea.getrandbits(256).to_bytes(32, "big")
        r = srp_client("3939", sel, b_octets, prive)
        if condition(r):
            return prive


def cas_srp():
    sel = alea.getrandbits(128).to_bytes(16, "big")
    serveur_b = alea.getrandbits(256)
    b_plein = octets(pow(G, serveur_b, N), 384)
    while True:
        court = pow(G, alea.getrandbits(256), N)
        if court < (1 << (8 * 383)):
            break
    b_court_padde = octets(court, 384)  # 384 bytes received, first one zero
    cas = [
        ("ordinaire", "3939", sel, b_plein, alea.getrandbits(256).to_bytes(32, "big")),
        ("autre code", "7319", sel, b_plein, alea.getrandbits(256).to_bytes(32, "big")),
        ("A court", "3939", sel, b_plein, cherche_prive(sel, b_plein, lambda r: r["longueurs"][0] < 384)),
        ("S court", "3939", sel, b_plein, cherche_prive(sel, b_plein, lambda r: r["longueurs"][2] < 384)),
        ("B court reçu sur 384 octets", "3939", sel, b_court_padde, alea.getrandbits(256).to_bytes(32, "big")),
        ("B court reçu minimal", "3939", sel, octets(court), alea.getrandbits(256).to_bytes(32, "big")),
        ("B = N - 1", "3939", sel, octets(N - 1), alea.getrandbits(256).to_bytes(32, "big")),
        ("B = 1 et sel vide", "3939", b"", octets(1), alea.getrandbits(256).to_bytes(32, "big")),
        ("prive de 3 octets", "3939", sel, b_plein, b"\x01\x02\x03"),
    ]
    resultats = [dict(nom=nom, code=code, sel=s.hex(), B=b.hex(), prive=p.hex(), **srp_client(code, s, b, p))
                 for nom, code, s, b, p in cas]
    for r in resultats:
        r["empreintes"] = [hashlib.sha256(bytes.fromhex(r[v])).digest()[:8].hex() for v in ("M1", "M2", "K")]
    return resultats


# --- HKDF-SHA-512 over a pairing secret ---------------------------------------------------------------

def hkdf(cle, sel, info):
    return HKDF(algorithm=hashes.SHA512(), length=32, salt=sel.encode(), info=info.encode()).derive(cle).hex()


def cas_hkdf():
    cle = bytes(range(64))
    paires = [("Control-Salt", "Control-Write-Encryption-Key"), ("Control-Salt", "Control-Read-Encryption-Key"),
              ("Events-Salt", "Events-Read-Encryption-Key"), ("Events-Salt", "Events-Write-Encryption-Key"),
              ("DataStream-Salt0", "DataStream-Output-Encryption-Key"),
              ("DataStream-Salt18446744073709551615", "DataStream-Input-Encryption-Key"), ("", "")]
    return {"secret": cle.hex(), "cas": [{"sel": s, "info": i, "cle": hkdf(cle, s, i)} for s, i in paires]}


def ecris(nom, contenu):
    (ICI / nom).write_text(json.dumps(contenu, indent=1, ensure_ascii=False) + "\n")


ecris("entiers.json", {
    "entiers": cas_entiers(),
    "modules": [cas_module(m) for m in (N, odd(3000), odd(65), 3)],
})
ecris("srp.json", {"N": octets(N).hex(), "cas": cas_srp()})
ecris("hkdf.json", cas_hkdf())
