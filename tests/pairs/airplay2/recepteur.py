#!/usr/bin/python3
"""An AirPlay 2 speaker for the sender's tests, written from the protocol alone and scripted per test.

Listens on 127.0.0.1 (port 0 by default) and prints "PORT <n>" on standard output, then one line per event,
which the tests read back as an oracle: the pairing ("pin-start", "M1 …", "M3 …", "canal"), every request
("requete …") and what the speaker made of it ("setup-session …", "setup-flux …", "record", "flush …",
"volume …", "feedback", "teardown …"), the event channel ("evenements …"), and the UDP side ("audio …"
for each audio packet opened with the stream key, "synchro …", "retransmis …", "temps reponse …"). Each
event is written before the answer that shows it to the sender, and the journal is complete when the
receiver exits, which it does when its standard input closes, so that it never outlives its test.

Like a real receiver, it answers 400 to a request line whose protocol word is not exactly RTSP/1.0.

Pairing fault modes (--defaut, repeatable):
  pin-start-404       "/pair-pin-start" answered 404 Not Found
  erreur-m2           M2 carries an error item (BackOff) instead of salt and key
  b-court             B with a leading zero byte (383 bytes in minimal form), from fixed values
  erreur-m4-une-fois  the first M4 carries the error Authentication, later ones are normal
  preuve-fausse       M4 carries a wrong server proof
  trame-avec-m4       the first encrypted frame leaves in the same segment as the M4 answer: it holds the
                      status line of the next answer, whose rest follows the next request
  m1-470              M1 answered 470 with an error item (Authentication)
  m2-sequence-fausse  M2 carries the sequence number 3
  m2-hors-tlv8        M2 is a 200 whose body is not TLV8 (an item cut short)
  m4-sans-preuve      M4 carries no proof

Requests are named for the knobs --statut, --delai, --silence and --ferme: GET/info, SETUP-session,
SETUP-flux, RECORD, FLUSH, TEARDOWN, SET_PARAMETER, GET_PARAMETER, POST/feedback, and any other method;
--delai also knows the pairing's POST/pair-pin-start and POST/pair-setup.
Requests the speaker does not know are answered 200 with their body echoed and X-Methode / X-Chemin headers.
"""

import argparse
import socket
import socketserver
import sys
import threading
import time

import journal
import protocole as p
from enceinte import Enceinte, Session
from messages import extrais_message, reponse, statut

DEFAUTS = {"pin-start-404", "erreur-m2", "b-court", "erreur-m4-une-fois", "preuve-fausse", "trame-avec-m4", "m1-470",
           "m2-sequence-fausse", "m2-hors-tlv8", "m4-sans-preuve"}
ERREUR_AUTHENTIFICATION, ERREUR_BACKOFF = 2, 3
PROTOCOLE = "RTSP/1.0"
LIGNE_STATUT = b"RTSP/1.0 200 OK\r\n"


class Connexion(socketserver.BaseRequestHandler):
    def setup(self):
        self.options = self.server.options
        self.defauts = set(self.options.defaut)
        self.srp = None
        self.canal = None
        self.m4_refuse = False
        self.statut_deja_envoye = False
        self.request.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.session = Session(self.server.enceinte, self)

    def handle(self):
        if self.refuse_seconde_connexion():
            return
        tampon = b""
        try:
            while True:
                recu = self.request.recv(65536)
                if not recu:
                    return
                if self.canal is not None:
                    try:
                        recu = self.canal.dechiffre(recu)
                    except p.InvalidTag:
                        journal.ecris(f"trame refusée {self.canal.compteur_lecture}")
                        return
                tampon += recu
                while True:
                    message, tampon = extrais_message(tampon)
                    if message is None:
                        break
                    if not self.traite(message):
                        return
        finally:
            self.session.libere()

    def refuse_seconde_connexion(self) -> bool:
        enceinte = self.server.enceinte
        with enceinte.verrou:
            occupee = enceinte.titulaire is not None
        if occupee and self.options.seconde_connexion == "refuse":
            journal.ecris("seconde connexion refusee")
            return True
        return False

    def envoie(self, clair: bytes, supplement: bytes = b""):
        if self.statut_deja_envoye and self.canal is not None:
            # The status line of this answer already left with M4.
            self.statut_deja_envoye = False
            clair = clair[len(LIGNE_STATUT):]
        self.request.sendall((self.canal.chiffre(clair) if self.canal else clair) + supplement)

    def traite(self, m) -> bool:
        if m.protocole != PROTOCOLE:
            journal.ecris(f"refus protocole {m.protocole} {m.methode} {m.chemin}")
            self.envoie(reponse(PROTOCOLE, statut(400)))
            return True
        if self.canal is not None or m.chemin not in ("/pair-pin-start", "/pair-setup"):
            return self.session.repond(m)
        if "POST" + m.chemin in self.options.delai:
            time.sleep(self.options.delai["POST" + m.chemin])
        if m.chemin == "/pair-pin-start":
            journal.ecris(f"pin-start cseq={m.entete('CSeq')} agent={m.entete('User-Agent')} "
                          f"hkp={m.entete('X-Apple-HKP')}")
            self.repond(m, 404 if "pin-start-404" in self.defauts else 200)
            return True
        try:
            elements = p.tlv8_decode(m.corps)
        except ValueError:
            self.repond(m, 400)
            return False
        etape = (elements.get(p.SEQ_NO) or b"\0")[0]
        if etape == 1:
            journal.ecris(f"M1 cseq={m.entete('CSeq')} agent={m.entete('User-Agent')} hkp={m.entete('X-Apple-HKP')}")
            return self.m2(m)
        if etape == 3:
            return self.m4(m, elements)
        journal.ecris(f"etape inattendue {etape}")
        self.repond(m, 470)
        return False

    def repond(self, m, code: int, corps: bytes = b"", supplement: bytes = b""):
        self.envoie(reponse(PROTOCOLE, statut(code), corps), supplement)

    def m2(self, m) -> bool:
        if "erreur-m2" in self.defauts:
            self.repond(m, 200, p.tlv8_encode([(p.SEQ_NO, b"\2"), (p.ERROR, bytes([ERREUR_BACKOFF]))]))
            return True
        if "m1-470" in self.defauts:
            self.repond(m, 470, p.tlv8_encode([(p.SEQ_NO, b"\2"), (p.ERROR, bytes([ERREUR_AUTHENTIFICATION]))]))
            return True
        if "m2-hors-tlv8" in self.defauts:
            self.repond(m, 200, b"\x06\x05\x02")
            return True
        self.srp = p.ServeurSRP(self.options.code, b_court="b-court" in self.defauts)
        etape = b"\3" if "m2-sequence-fausse" in self.defauts else b"\2"
        self.repond(m, 200, p.tlv8_encode([(p.SEQ_NO, etape), (p.SALT, self.srp.sel),
                                           (p.PUBLIC_KEY, self.srp.cle_publique())]))
        return True

    def m4(self, m, elements) -> bool:
        a, preuve = elements.get(p.PUBLIC_KEY, b""), elements.get(p.PROOF, b"")
        journal.ecris(f"M3 A={len(a)} B={len(self.srp.cle_publique()) if self.srp else 0}")
        refus = p.tlv8_encode([(p.SEQ_NO, b"\4"), (p.ERROR, bytes([ERREUR_AUTHENTIFICATION]))])
        if "erreur-m4-une-fois" in self.defauts and not self.m4_refuse:
            self.m4_refuse = True
            self.repond(m, 200, refus)
            return True
        preuve_serveur = self.srp.verifie(a, preuve) if self.srp else None
        if preuve_serveur is None:
            journal.ecris("M3 preuve du client fausse")
            self.repond(m, 200, refus)
            return True
        if "preuve-fausse" in self.defauts:
            preuve_serveur = bytes([preuve_serveur[0] ^ 1]) + preuve_serveur[1:]
        elements = [(p.SEQ_NO, b"\4")] + ([] if "m4-sans-preuve" in self.defauts else [(p.PROOF, preuve_serveur)])
        canal = p.CanalChiffre(self.srp.cle, self.options.taille_trame)
        avance = b""
        if "trame-avec-m4" in self.defauts:
            avance = canal.chiffre(LIGNE_STATUT)
            self.statut_deja_envoye = True
        journal.ecris("canal")
        self.repond(m, 200, p.tlv8_encode(elements), avance)
        self.canal = canal
        return True

class Serveur(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def surveille_entree():
    sys.stdin.buffer.read()
    journal.termine()


def cle_valeur(texte: str, conversion):
    cle, _, valeur = texte.partition("=")
    return cle, conversion(valeur)


def a_partir_de(texte: str):
    cle, _, rang = texte.partition("@")
    return cle, int(rang or 1)


def options_ligne_de_commande():
    a = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    a.add_argument("--port", type=int, default=0)
    a.add_argument("--code", default="3939")
    a.add_argument("--nom", default="Recepteur de test", help="the device name /info gives")
    a.add_argument("--taille-trame", type=int, default=1024, help="clear bytes per frame sent")
    a.add_argument("--defaut", action="append", default=[], choices=sorted(DEFAUTS))
    a.add_argument("--statut", action="append", default=[], metavar="REQUETE=CODE", help="answer with this status")
    a.add_argument("--delai", action="append", default=[], metavar="REQUETE=SECONDES", help="answer that late")
    a.add_argument("--silence", action="append", default=[], metavar="REQUETE[@N]",
                   help="never answer, from the Nth such request of a connection on (the first by default)")
    a.add_argument("--ferme", action="append", default=[], metavar="REQUETE[@N]",
                   help="close the connection instead, from the Nth such request on")
    a.add_argument("--info", default="plist", choices=["plist", "non-plist"], help="the body of the /info answer")
    a.add_argument("--volume-info", default="-20.0",
                   help="starting volume as /info gives it: a real (-20.0), an integer (-20), absent, nan, texte")
    a.add_argument("--volume-comportement", default="immediat",
                   help="SET_PARAMETER volume: immediat, retard:SECONDES, ignore, autre:VOLUME")
    a.add_argument("--volume-ailleurs", type=float, help="volume found at the start of every later session")
    a.add_argument("--refuse-sessions-suivantes", type=int, metavar="CODE",
                   help="answer the session SETUP of every session after the first with this status")
    a.add_argument("--port-evenements", default="auto",
                   choices=["auto", "absent", "0", "hors-limites", "texte", "non-plist"])
    a.add_argument("--evenements-retard", type=float, default=0, help="seconds before the event port listens")
    a.add_argument("--evenements-requetes", help="JSON list of requests to send on the event channel")
    a.add_argument("--evenements-trame", type=int, default=1024, help="clear bytes per event frame")
    a.add_argument("--evenements-ensemble", action="store_true", help="send every event request in one write")
    a.add_argument("--evenements-fermeture", action="store_true", help="close the channel after the last reply")
    a.add_argument("--flux-reponse", default="normal",
                   choices=["normal", "sans-controlport", "sans-streams", "streams-vide", "non-plist"])
    a.add_argument("--latence-rendu", type=int, help="arrivalToRenderLatencyMs of the stream SETUP reply")
    a.add_argument("--demandes-temps", action="store_true", help="ask the sender's timing port for the time")
    a.add_argument("--renvoi", type=int, help="after N audio packets, ask for the first two again")
    a.add_argument("--renvoi-source", help="ask from this address (127.0.0.0/8) instead of the control port")
    a.add_argument("--seconde-connexion", default="accepte", choices=["accepte", "refuse", "453"],
                   help="a connection made while another holds a session")
    options = a.parse_args()
    options.statut = dict(cle_valeur(t, int) for t in options.statut)
    options.delai = dict(cle_valeur(t, float) for t in options.delai)
    options.silence = dict(a_partir_de(t) for t in options.silence)
    options.ferme = dict(a_partir_de(t) for t in options.ferme)
    return options


def main():
    options = options_ligne_de_commande()
    serveur = Serveur(("127.0.0.1", options.port), Connexion)
    serveur.options = options
    serveur.enceinte = Enceinte(options)
    print(f"PORT {serveur.server_address[1]}", flush=True)
    if not sys.stdin.isatty():
        threading.Thread(target=surveille_entree, daemon=True).start()
    serveur.serve_forever()


if __name__ == "__main__":
    main()
