#!/usr/bin/python3
"""A small AirPlay 2 receiver for the sender's tests: transient pair-setup, then the encrypted control channel.

Listens on 127.0.0.1 (port 0 by default) and prints "PORT <n>" on standard output, then one line per event
("pin-start", "M1 …", "M3 …", "canal", "requete …"), which the tests read back as an oracle. It stops when its
standard input closes, so that it never outlives the test that started it.

Fault modes (--defaut, repeatable):
  pin-start-404       "/pair-pin-start" answered 404 Not Found
  erreur-m2           M2 carries an error item (BackOff) instead of salt and key
  b-court             B drawn with a leading zero byte (383 bytes in minimal form)
  erreur-m4-une-fois  the first M4 carries the error Authentication, later ones are normal
  preuve-fausse       M4 carries a wrong server proof
  trame-avec-m4       the first encrypted frame leaves in the same segment as the M4 answer: it holds the
                      status line of the next answer, whose rest follows the next request
  m1-470              M1 answered 470 with an error item (Authentication)
  m2-sequence-fausse  M2 carries the sequence number 3
  m2-hors-tlv8        M2 is a 200 whose body is not TLV8 (an item cut short)
  m4-sans-preuve      M4 carries no proof
Other requests, in clear before the pairing and encrypted after it, are answered 200 with the request's body
echoed and X-Methode / X-Chemin headers.
"""

import argparse
import os
import socket
import socketserver
import sys
import threading

import protocole as p

DEFAUTS = {"pin-start-404", "erreur-m2", "b-court", "erreur-m4-une-fois", "preuve-fausse", "trame-avec-m4", "m1-470",
           "m2-sequence-fausse", "m2-hors-tlv8", "m4-sans-preuve"}
ERREUR_AUTHENTIFICATION, ERREUR_BACKOFF = 2, 3
LIGNE_STATUT = b"RTSP/1.0 200 OK\r\n"

journal_verrou = threading.Lock()


def evenement(texte: str):
    with journal_verrou:
        print(texte, flush=True)


class Message:
    def __init__(self, tete: bytes, corps: bytes):
        lignes = tete.decode("latin-1").split("\r\n")
        self.methode, self.chemin, _ = (lignes[0].split(" ", 2) + ["", ""])[:3]
        self.entetes = {}
        for ligne in lignes[1:]:
            nom, _, valeur = ligne.partition(":")
            self.entetes.setdefault(nom.strip().lower(), valeur.strip())
        self.corps = corps

    def entete(self, nom: str) -> str:
        return self.entetes.get(nom.lower(), "-")


def extrais_message(tampon: bytes):
    """(message, rest) when the buffer holds a whole request, else (None, tampon)."""
    fin = tampon.find(b"\r\n\r\n")
    if fin < 0:
        return None, tampon
    message = Message(tampon[:fin], b"")
    longueur = int(message.entetes.get("content-length", "0"))
    debut = fin + 4
    if len(tampon) < debut + longueur:
        return None, tampon
    message.corps = tampon[debut : debut + longueur]
    return message, tampon[debut + longueur :]


def reponse(protocole: str, statut: str, corps: bytes = b"", cseq: str = "-", entetes=()) -> bytes:
    lignes = [f"{protocole} {statut}"]
    if cseq != "-":
        lignes.append(f"CSeq: {cseq}")
    lignes += ["Server: AirTunes/366.0", *entetes, f"Content-Length: {len(corps)}", "", ""]
    return "\r\n".join(lignes).encode() + corps


class Connexion(socketserver.BaseRequestHandler):
    def setup(self):
        self.defauts = self.server.defauts
        self.srp = None
        self.canal = None
        self.m4_refuse = False
        self.statut_deja_envoye = False
        self.request.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def handle(self):
        tampon = b""
        while True:
            recu = self.request.recv(65536)
            if not recu:
                return
            if self.canal is not None:
                try:
                    recu = self.canal.dechiffre(recu)
                except p.InvalidTag:
                    evenement(f"trame refusée {self.canal.compteur_lecture}")
                    return
            tampon += recu
            while True:
                message, tampon = extrais_message(tampon)
                if message is None:
                    break
                if not self.traite(message):
                    return

    def envoie(self, clair: bytes, supplement: bytes = b""):
        self.request.sendall((self.canal.chiffre(clair) if self.canal else clair) + supplement)

    def traite(self, m: Message) -> bool:
        if self.canal is not None or m.chemin not in ("/pair-pin-start", "/pair-setup"):
            self.repond_rtsp(m)
            return True
        if m.chemin == "/pair-pin-start":
            evenement(f"pin-start cseq={m.entete('CSeq')} agent={m.entete('User-Agent')} hkp={m.entete('X-Apple-HKP')}")
            statut = "404 Not Found" if "pin-start-404" in self.defauts else "200 OK"
            self.envoie(reponse("HTTP/1.1", statut))
            return True
        try:
            elements = p.tlv8_decode(m.corps)
        except ValueError:
            self.envoie(reponse("HTTP/1.1", "400 Bad Request"))
            return False
        etape = (elements.get(p.SEQ_NO) or b"\0")[0]
        if etape == 1:
            evenement(f"M1 cseq={m.entete('CSeq')} agent={m.entete('User-Agent')} hkp={m.entete('X-Apple-HKP')}")
            return self.m2()
        if etape == 3:
            return self.m4(elements)
        evenement(f"etape inattendue {etape}")
        self.envoie(reponse("HTTP/1.1", "470 Connection Authorization Required"))
        return False

    def m2(self) -> bool:
        if "erreur-m2" in self.defauts:
            self.envoie(reponse("HTTP/1.1", "200 OK", p.tlv8_encode([(p.SEQ_NO, b"\2"), (p.ERROR, bytes([ERREUR_BACKOFF]))])))
            return True
        if "m1-470" in self.defauts:
            refus = p.tlv8_encode([(p.SEQ_NO, b"\2"), (p.ERROR, bytes([ERREUR_AUTHENTIFICATION]))])
            self.envoie(reponse("HTTP/1.1", "470 Connection Authorization Required", refus))
            return True
        if "m2-hors-tlv8" in self.defauts:
            self.envoie(reponse("HTTP/1.1", "200 OK", b"\x06\x05\x02"))
            return True
        self.srp = p.ServeurSRP(self.server.code, b_court="b-court" in self.defauts)
        etape = b"\3" if "m2-sequence-fausse" in self.defauts else b"\2"
        corps = p.tlv8_encode([(p.SEQ_NO, etape), (p.SALT, self.srp.sel), (p.PUBLIC_KEY, self.srp.cle_publique())])
        self.envoie(reponse("HTTP/1.1", "200 OK", corps))
        return True

    def m4(self, elements) -> bool:
        a, preuve = elements.get(p.PUBLIC_KEY, b""), elements.get(p.PROOF, b"")
        evenement(f"M3 A={len(a)} B={len(self.srp.cle_publique()) if self.srp else 0}")
        if "erreur-m4-une-fois" in self.defauts and not self.m4_refuse:
            self.m4_refuse = True
            refus = p.tlv8_encode([(p.SEQ_NO, b"\4"), (p.ERROR, bytes([ERREUR_AUTHENTIFICATION]))])
            self.envoie(reponse("HTTP/1.1", "200 OK", refus))
            return True
        preuve_serveur = self.srp.verifie(a, preuve) if self.srp else None
        if preuve_serveur is None:
            evenement("M3 preuve du client fausse")
            refus = p.tlv8_encode([(p.SEQ_NO, b"\4"), (p.ERROR, bytes([ERREUR_AUTHENTIFICATION]))])
            self.envoie(reponse("HTTP/1.1", "200 OK", refus))
            return True
        if "preuve-fausse" in self.defauts:
            preuve_serveur = bytes([preuve_serveur[0] ^ 1]) + preuve_serveur[1:]
        elements = [(p.SEQ_NO, b"\4")] + ([] if "m4-sans-preuve" in self.defauts else [(p.PROOF, preuve_serveur)])
        m4 = reponse("HTTP/1.1", "200 OK", p.tlv8_encode(elements))
        canal = p.CanalChiffre(self.srp.cle, self.server.taille_trame)
        avance = b""
        if "trame-avec-m4" in self.defauts:
            avance = canal.chiffre(LIGNE_STATUT)
            self.statut_deja_envoye = True
        self.envoie(m4, avance)
        self.canal = canal
        evenement("canal")
        return True

    def repond_rtsp(self, m: Message):
        evenement(f"requete {'chiffree' if self.canal else 'en clair'} {m.methode} {m.chemin} cseq={m.entete('CSeq')} corps={len(m.corps)}")
        texte = reponse("RTSP/1.0", "200 OK", m.corps, m.entete("CSeq"), [f"X-Methode: {m.methode}", f"X-Chemin: {m.chemin}"])
        if self.statut_deja_envoye:
            texte = texte[len(LIGNE_STATUT):]
            self.statut_deja_envoye = False
        self.envoie(texte)


class Serveur(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def surveille_entree():
    sys.stdin.buffer.read()
    os._exit(0)


def main():
    arguments = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    arguments.add_argument("--port", type=int, default=0)
    arguments.add_argument("--code", default="3939")
    arguments.add_argument("--taille-trame", type=int, default=1024, help="clear bytes per frame sent")
    arguments.add_argument("--defaut", action="append", default=[], choices=sorted(DEFAUTS))
    options = arguments.parse_args()
    serveur = Serveur(("127.0.0.1", options.port), Connexion)
    serveur.defauts = set(options.defaut)
    serveur.code = options.code
    serveur.taille_trame = options.taille_trame
    print(f"PORT {serveur.server_address[1]}", flush=True)
    if not sys.stdin.isatty():
        threading.Thread(target=surveille_entree, daemon=True).start()
    serveur.serve_forever()


if __name__ == "__main__":
    main()
