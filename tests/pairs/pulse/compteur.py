#!/usr/bin/env python3
# Stands between clients and a sound server on the pulse protocol (PulseAudio's native protocol, which
# PipeWire's pulse server speaks too) and counts what goes through, per client name (the connections that
# give one name are counted together): the requests the clients send and the subscription events the server
# tells them. Everything is passed on unchanged but one thing: the clients' offer of shared memory is
# withdrawn from their first packet, so that every packet goes through the socket where it is counted (shared
# memory carries audio and, with PulseAudio, the packets too).
#
#   compteur.py LISTENING_SOCKET SERVER_SOCKET
#
# Prints "pret" once it listens. Each line read on stdin is answered by one line of the totals since the start,
# "NAME=REQUESTS/EVENTS" for each client name, tab-separated. End of input ends it.
import socket
import struct
import sys
import threading

ecoute, serveur = sys.argv[1:3]
CANAL_COMMANDES = 0xFFFFFFFF
COMMANDE_AUTH = 8
COMMANDE_NOM_CLIENT = 9
COMMANDE_EVENEMENT = 66
MARQUE_U32 = ord("L")
MARQUE_TEXTE = ord("t")
MARQUE_OCTETS = ord("x")
MEMOIRE_PARTAGEE = 0x80000000 | 0x40000000
CLE_NOM = b"application.name\0"

verrou = threading.Lock()
# Per client name: [requests, events].
comptes = {}


def commande(charge):
    """The command of a packet of the command channel: its first tagged 32-bit value."""
    if len(charge) < 5 or charge[0] != MARQUE_U32:
        return None
    return struct.unpack(">I", charge[1:5])[0]


def sans_memoire_partagee(charge):
    # AUTH: command, tag, then the protocol version whose high bits offer shared memory.
    if len(charge) < 15 or charge[10] != MARQUE_U32:
        return charge
    version = struct.unpack(">I", charge[11:15])[0] & ~MEMOIRE_PARTAGEE
    return charge[:11] + struct.pack(">I", version) + charge[15:]


def nom_client(charge):
    """application.name in SET_CLIENT_NAME's property list: its key, then its length and its bytes."""
    debut = charge.find(bytes([MARQUE_TEXTE]) + CLE_NOM)
    if debut < 0:
        return None
    apres = debut + 1 + len(CLE_NOM)
    if len(charge) < apres + 10 or charge[apres] != MARQUE_U32 or charge[apres + 5] != MARQUE_OCTETS:
        return None
    longueur = struct.unpack(">I", charge[apres + 6:apres + 10])[0]
    return charge[apres + 10:apres + 10 + longueur].rstrip(b"\0").decode(errors="replace")


class Connexion:
    def __init__(self):
        self.nom = "?"

    def compte(self, rang):
        with verrou:
            comptes.setdefault(self.nom, [0, 0])[rang] += 1


def relaie(source, destination, connexion, du_client):
    tampon = b""
    try:
        while True:
            donnees = source.recv(65536)
            if not donnees:
                break
            tampon += donnees
            sortie = b""
            while len(tampon) >= 20:
                longueur, canal = struct.unpack(">II", tampon[:8])
                if len(tampon) < 20 + longueur:
                    break
                entete, charge = tampon[:20], tampon[20:20 + longueur]
                tampon = tampon[20 + longueur:]
                if canal == CANAL_COMMANDES:
                    numero = commande(charge)
                    if du_client and numero == COMMANDE_AUTH:
                        charge = sans_memoire_partagee(charge)
                    if du_client and numero == COMMANDE_NOM_CLIENT:
                        connexion.nom = nom_client(charge) or connexion.nom
                    if du_client:
                        connexion.compte(0)
                    elif numero == COMMANDE_EVENEMENT:
                        connexion.compte(1)
                sortie += entete + charge
            if sortie:
                destination.sendall(sortie)
    except OSError:
        pass
    for bout in (source, destination):
        try:
            bout.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def accepte(auditeur):
    while True:
        client, _ = auditeur.accept()
        amont = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        amont.connect(serveur)
        connexion = Connexion()
        threading.Thread(target=relaie, args=(client, amont, connexion, True), daemon=True).start()
        threading.Thread(target=relaie, args=(amont, client, connexion, False), daemon=True).start()


auditeur = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
auditeur.bind(ecoute)
auditeur.listen(8)
threading.Thread(target=accepte, args=(auditeur,), daemon=True).start()
print("pret", flush=True)
for _ in sys.stdin:
    with verrou:
        print("\t".join(f"{nom}={r}/{e}" for nom, (r, e) in comptes.items()), flush=True)
