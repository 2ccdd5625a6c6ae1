"""What an AirPlay 2 receiver computes, written from the protocol alone for the sender's tests.

SRP-6a server (RFC 5054 3072-bit group, g = 5, SHA-512, user "Pair-Setup"), TLV8, the HKDF-SHA-512 channel
keys, the ChaCha20-Poly1305 framing of the control channel and the sealed RTP audio packet. Independent of
the sender's code on purpose: the tests compare the two.
"""

import hashlib
import hmac
import json
import os
import pathlib
import struct

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import ChaCha20Poly1305
from cryptography.hazmat.primitives.kdf.hkdf import HKDF
from cryptography.exceptions import InvalidTag

# --- SRP-6a ---------------------------------------------------------------------------------------------

N = int(
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DD"
    "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
    "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE45B3DC2007CB8A163BF0598DA48361C55D39A69163FA8FD24CF5F"
    "83655D23DCA3AD961C62F356208552BB9ED529077096966D670C354E4ABC9804F1746C08CA18217C32905E462E36CE3B"
    "E39E772C180E86039B2783A2EC07A28FB5C55DF06F4C52C9DE2BCBF6955817183995497CEA956AE515D2261898FA0510"
    "15728E5A8AAAC42DAD33170D04507A33A85521ABDF1CBA64ECFB850458DBEF0A8AEA71575D060C7DB3970F85A6E1E4C7"
    "ABF5AE8CDB0933D71E8C94E04A25619DCEE3D2261AD2EE6BF12FFA06D98A0864D87602733EC86A64521F2B18177B200C"
    "BBE117577A615D6C770988C0BAD946E208E24FA074E5AB3143DB5BFCE0FD108E4B82D120A93AD2CAFFFFFFFFFFFFFFFF",
    16,
)
G = 5
TAILLE = 384
UTILISATEUR = b"Pair-Setup"


def h(*morceaux: bytes) -> bytes:
    return hashlib.sha512(b"".join(morceaux)).digest()


def octets_minimaux(x: int) -> bytes:
    return x.to_bytes((x.bit_length() + 7) // 8, "big")


def complete(x: int) -> bytes:
    return x.to_bytes(TAILLE, "big")


K_MULTIPLICATEUR = int.from_bytes(h(complete(N), complete(G)), "big")


def x_prive(sel: bytes, code: str) -> int:
    return int.from_bytes(h(sel, h(UTILISATEUR + b":" + code.encode())), "big")


def b_public(v: int, b: int) -> int:
    return (K_MULTIPLICATEUR * v + pow(G, b, N)) % N


class ServeurSRP:
    """One pairing attempt on the receiver's side; B's minimal form is 384 bytes. With `b_court` it is 383
    (a leading zero byte): the salt and b are then the fixed values of b_court.json, found offline by
    genere_b_court.py, since searching for them at request time takes hundreds of 3072-bit powers, too slow
    on a loaded machine."""

    def __init__(self, code: str, b_court: bool = False):
        if b_court:
            fixe = json.loads((pathlib.Path(__file__).parent / "b_court.json").read_text())[code]
            self.sel, self.b = bytes.fromhex(fixe["sel"]), int(fixe["b"], 16)
            self.v = pow(G, x_prive(self.sel, code), N)
            self.B = b_public(self.v, self.b)
        else:
            # A short B one time in 256: drawn again, so that tests know which form they get.
            self.sel = os.urandom(16)
            self.v = pow(G, x_prive(self.sel, code), N)
            self.B = 0
            while len(octets_minimaux(self.B)) < TAILLE:
                self.b = int.from_bytes(os.urandom(32), "big")
                self.B = b_public(self.v, self.b)
        self.cle = None

    def cle_publique(self) -> bytes:
        return octets_minimaux(self.B)

    def verifie(self, a_octets: bytes, preuve_client: bytes):
        """The server proof M2 when the client's M1 is right, else None. Sets `cle` (K) on success."""
        A = int.from_bytes(a_octets, "big")
        if A % N == 0:
            return None
        u = int.from_bytes(h(complete(A), complete(self.B)), "big")
        S = pow(A * pow(self.v, u, N) % N, self.b, N)
        K = h(octets_minimaux(S))
        empreinte_groupe = bytes(x ^ y for x, y in zip(h(complete(N)), h(bytes([G]))))
        attendue = h(empreinte_groupe, h(UTILISATEUR), self.sel, octets_minimaux(A), octets_minimaux(self.B), K)
        if not hmac.compare_digest(attendue, preuve_client):
            return None
        self.cle = K
        return h(octets_minimaux(A), preuve_client, K)


# --- TLV8 -------------------------------------------------------------------------------------------------

METHOD, SALT, PUBLIC_KEY, PROOF, SEQ_NO, ERROR, FLAGS = 0, 2, 3, 4, 6, 7, 19


def tlv8_encode(elements) -> bytes:
    sortie = bytearray()
    for genre, valeur in elements:
        reste = bytes(valeur)
        while True:
            morceau, reste = reste[:255], reste[255:]
            sortie += bytes([genre, len(morceau)]) + morceau
            if not reste:
                break
    return bytes(sortie)


def tlv8_decode(corps: bytes) -> dict:
    """First value of each type, fragments of 255 bytes joined; raises ValueError on a cut item."""
    valeurs, dernier, i = {}, None, 0
    while i < len(corps):
        if i + 2 > len(corps) or i + 2 + corps[i + 1] > len(corps):
            raise ValueError("TLV8 coupé")
        genre, longueur = corps[i], corps[i + 1]
        valeur = corps[i + 2 : i + 2 + longueur]
        if dernier == (genre, 255):
            valeurs[genre] += valeur
        elif genre not in valeurs:
            valeurs[genre] = valeur
        dernier = (genre, longueur)
        i += 2 + longueur
    return valeurs


# --- Channel keys and frames ------------------------------------------------------------------------------


def derive(secret: bytes, sel: str, info: str) -> bytes:
    return HKDF(algorithm=hashes.SHA512(), length=32, salt=sel.encode(), info=info.encode()).derive(secret)


def nonce(compteur: int) -> bytes:
    return b"\0\0\0\0" + struct.pack("<Q", compteur)


class CanalChiffre:
    """The receiver's end of an encrypted channel. On the control channel it reads with the sender's write key
    and the reverse; on the event channel the labels are swapped: the receiver writes with "Write"."""

    def __init__(self, secret: bytes, taille_trame: int = 1024, canal: str = "Control"):
        lue, ecrite = ("Write", "Read") if canal == "Control" else ("Read", "Write")
        sel = f"{canal}-Salt"
        self.lecture = ChaCha20Poly1305(derive(secret, sel, f"{canal}-{lue}-Encryption-Key"))
        self.ecriture = ChaCha20Poly1305(derive(secret, sel, f"{canal}-{ecrite}-Encryption-Key"))
        self.compteur_lecture = 0
        self.compteur_ecriture = 0
        self.taille_trame = taille_trame
        self.en_attente = b""

    def chiffre(self, clair: bytes) -> bytes:
        sortie = bytearray()
        for debut in range(0, len(clair), self.taille_trame):
            morceau = clair[debut : debut + self.taille_trame]
            longueur = struct.pack("<H", len(morceau))
            sortie += longueur + self.ecriture.encrypt(nonce(self.compteur_ecriture), morceau, longueur)
            self.compteur_ecriture += 1
        return bytes(sortie)

    def dechiffre(self, recu: bytes) -> bytes:
        """Clear bytes of every whole frame received so far; raises InvalidTag on a refused frame."""
        self.en_attente += recu
        sortie = bytearray()
        while len(self.en_attente) >= 2:
            (longueur,) = struct.unpack("<H", self.en_attente[:2])
            if len(self.en_attente) < longueur + 18:
                break
            trame, self.en_attente = self.en_attente[: longueur + 18], self.en_attente[longueur + 18 :]
            sortie += self.lecture.decrypt(nonce(self.compteur_lecture), trame[2:], trame[:2])
            self.compteur_lecture += 1
        return bytes(sortie)


# --- Sealed audio packets ---------------------------------------------------------------------------------


def scelle_paquet(cle: bytes, entete: bytes, audio: bytes, compteur: int) -> bytes:
    """RTP header, ciphertext and tag, then the counter; the tag covers timestamp and SSRC (header 4..12)."""
    return entete + ChaCha20Poly1305(cle).encrypt(nonce(compteur), audio, entete[4:12]) + struct.pack("<Q", compteur)


def ouvre_paquet(cle: bytes, paquet: bytes):
    """(header, counter, audio); raises InvalidTag when the packet does not authenticate."""
    entete, compteur = paquet[:12], struct.unpack("<Q", paquet[-8:])[0]
    return entete, compteur, ChaCha20Poly1305(cle).decrypt(nonce(compteur), paquet[12:-8], entete[4:12])

