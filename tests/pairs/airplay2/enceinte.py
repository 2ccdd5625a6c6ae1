"""The AirPlay 2 speaker behind the receiver's control connection: device information, the session and
stream SETUPs, the event channel, the audio and control ports, RECORD, FLUSH, TEARDOWN, volume and
keep-alive, each with the knobs a test sets on the command line (see recepteur.py)."""

import collections
import json
import math
import plistlib
import select
import socket
import struct
import threading
import time

import journal
import protocole as p
from messages import extrais_message, reponse, requete, statut

TYPE_PLIST = "Content-Type: application/x-apple-binary-plist"
TYPE_PARAMETRES = "Content-Type: text/parameters"

# What a session SETUP must carry, with the property-list type of each value.
CLES_SETUP_SESSION = {"deviceID": str, "macAddress": str, "sessionUUID": str, "timingProtocol": str,
                      "timingPort": int, "isMultiSelectAirPlay": bool, "groupContainsGroupLeader": bool,
                      "senderSupportsRelay": bool, "statsCollectionEnabled": bool, "model": str, "name": str,
                      "osName": str, "osVersion": str, "osBuildVersion": str, "sourceVersion": str}
CLES_FLUX = {"type": int, "audioFormat": int, "ct": int, "spf": int, "sr": int, "shk": bytes, "controlPort": int,
             "latencyMin": int, "latencyMax": int, "audioMode": str, "isMedia": bool, "streamConnectionID": int,
             "supportsDynamicStreamID": bool}


def types_faux(corps: dict, attendues: dict):
    """The keys missing or of the wrong type (a bool is no integer), sorted."""
    fautes = []
    for cle, genre in attendues.items():
        valeur = corps.get(cle)
        if valeur is None or not isinstance(valeur, genre) or (genre is int and isinstance(valeur, bool)):
            fautes.append(cle)
    return sorted(fautes)


def lis_plist(corps: bytes):
    try:
        valeur = plistlib.loads(corps, fmt=plistlib.FMT_BINARY)
    except Exception:
        return None
    return valeur if isinstance(valeur, dict) else None


def cle_requete(m, corps_plist) -> str:
    """The name the knobs give a request: "SETUP-session" or "SETUP-flux", "GET/info", else the method."""
    if m.methode == "SETUP":
        return "SETUP-flux" if corps_plist is not None and "streams" in corps_plist else "SETUP-session"
    if m.methode in ("GET", "POST"):
        return m.methode + m.chemin
    return m.methode


class Enceinte:
    """What outlives one connection: the volume, the session holder, and the count of sessions."""

    def __init__(self, options):
        self.options = options
        self.verrou = threading.Lock()
        forme = options.volume_info
        self.volume = float(forme) if forme not in ("absent", "nan", "texte") else -20.0
        self.sessions = 0
        self.titulaire = None  # the connection whose session is established

    def valeur_info(self):
        forme = self.options.volume_info
        if forme == "absent":
            return None
        if forme == "nan":
            return float("nan")
        with self.verrou:
            volume = self.volume
        if forme == "texte":
            return f"{volume}"
        if all(c in "-+0123456789" for c in forme):
            return int(round(volume))
        return volume

    def regle_volume(self, demande: float):
        comportement = self.options.volume_comportement
        if comportement == "ignore":
            return
        if comportement.startswith("autre:"):
            demande = float(comportement[6:])
        if comportement.startswith("retard:"):
            minuterie = threading.Timer(float(comportement[7:]), self.applique, (demande,))
            minuterie.daemon = True
            minuterie.start()
            return
        self.applique(demande)

    def applique(self, volume: float):
        with self.verrou:
            self.volume = volume
        journal.ecris(f"volume applique {volume:.6f}")


class LecteurUDP(threading.Thread):
    """Reads one UDP socket until the receiver stops, draining what already arrived before it ends."""

    def __init__(self, sock: socket.socket, traite):
        super().__init__(daemon=True)
        self.sock, self.traite = sock, traite
        self.fini = threading.Event()
        journal.inscris_lecteur(self)

    def run(self):
        self.sock.setblocking(False)
        while True:
            arret = journal.arret.is_set() or self.fini.is_set()
            pret, _, _ = select.select([self.sock], [], [], 0 if arret else 0.05)
            if not pret:
                if arret:
                    return
                continue
            try:
                donnee, source = self.sock.recvfrom(65536)
            except (BlockingIOError, OSError):
                continue
            self.traite(donnee, source)


def udp_local(hote: str = "127.0.0.1") -> socket.socket:
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind((hote, 0))
    return sock


class Session:
    """The AirPlay 2 exchanges of one control connection."""

    def __init__(self, enceinte: Enceinte, connexion):
        self.enceinte, self.connexion, self.options = enceinte, connexion, enceinte.options
        self.pair = connexion.request.getpeername()[0]
        self.shk = None
        self.port_controle_emetteur = None
        self.audio = self.controle = None
        self.lecteurs = []
        self.recus = 0
        self.premier_seq = None
        self.renvoi_fait = False
        self.vues = collections.Counter()

    # --- dispatch -------------------------------------------------------------------------------------

    def repond(self, m) -> bool:
        """Answers one request; False closes the connection."""
        journal.ecris(f"requete {'chiffree' if self.connexion.canal else 'en clair'} {m.methode} {m.chemin} "
                      f"cseq={m.entete('CSeq')} corps={len(m.corps)}")
        corps_plist = lis_plist(m.corps) if m.corps else None
        cle = cle_requete(m, corps_plist)
        if self.enceinte_occupee():
            journal.ecris(f"occupee {cle}")
            return self.envoie(m, 453)
        self.vues[cle] += 1
        if self.vues[cle] >= self.options.ferme.get(cle, math.inf):
            journal.ecris(f"fermeture sur {cle}")
            return False
        if self.vues[cle] >= self.options.silence.get(cle, math.inf):
            journal.ecris(f"silence sur {cle}")
            return True
        if cle in self.options.delai:
            time.sleep(self.options.delai[cle])
        if cle in self.options.statut:
            return self.envoie(m, self.options.statut[cle])
        traitant = {"GET/info": self.info, "SETUP-session": self.setup_session, "SETUP-flux": self.setup_flux,
                    "RECORD": self.record, "FLUSH": self.flush, "TEARDOWN": self.teardown,
                    "SET_PARAMETER": self.set_parameter, "GET_PARAMETER": self.get_parameter,
                    "POST/feedback": self.feedback}.get(cle, self.echo)
        return traitant(m, corps_plist)

    def envoie(self, m, code: int, corps: bytes = b"", entetes=()) -> bool:
        self.connexion.envoie(reponse("RTSP/1.0", statut(code), corps, m.entete("CSeq"), entetes))
        return True

    def enceinte_occupee(self) -> bool:
        with self.enceinte.verrou:
            titulaire = self.enceinte.titulaire
        return (titulaire is not None and titulaire is not self
                and self.options.seconde_connexion == "453")

    def echo(self, m, _):
        return self.envoie(m, 200, m.corps, [f"X-Methode: {m.methode}", f"X-Chemin: {m.chemin}"])

    # --- requests -------------------------------------------------------------------------------------

    def info(self, m, _):
        if self.options.info == "non-plist":
            return self.envoie(m, 200, b"pas une liste de proprietes", [TYPE_PLIST])
        corps = {"name": self.options.nom, "model": "AirPlay2,Test", "deviceID": "02:00:00:00:00:01",
                 "features": 0x405FCA00}
        volume = self.enceinte.valeur_info()
        if volume is not None:
            corps["initialVolume"] = volume
        return self.envoie(m, 200, plistlib.dumps(corps, fmt=plistlib.FMT_BINARY), [TYPE_PLIST])

    def setup_session(self, m, corps):
        fautes = ["corps"] if corps is None else types_faux(corps, CLES_SETUP_SESSION)
        if fautes:
            journal.ecris(f"setup-session refuse {','.join(fautes)}")
            return self.envoie(m, 400)
        with self.enceinte.verrou:
            refus = self.enceinte.sessions >= 1 and self.options.refuse_sessions_suivantes is not None
            if not refus:
                self.enceinte.sessions += 1
                premiere = self.enceinte.sessions == 1
                self.enceinte.titulaire = self
        if refus:
            journal.ecris("setup-session refuse session-suivante")
            return self.envoie(m, self.options.refuse_sessions_suivantes)
        if not premiere and self.options.volume_ailleurs is not None:
            self.enceinte.applique(self.options.volume_ailleurs)
        journal.ecris(f"setup-session timingProtocol={corps['timingProtocol']} timingPort={corps['timingPort']} "
                      f"name={corps['name']}")
        if self.options.demandes_temps:
            self.lance_demandes_temps(corps["timingPort"])
        forme = self.options.port_evenements
        if forme == "non-plist":
            return self.envoie(m, 200, b"pas une liste de proprietes", [TYPE_PLIST])
        reponse_plist = {}
        if forme == "auto":
            reponse_plist["eventPort"] = CanalEvenements(self).port
        elif forme != "absent":
            reponse_plist["eventPort"] = {"0": 0, "hors-limites": 70000, "texte": "7000"}[forme]
        return self.envoie(m, 200, plistlib.dumps(reponse_plist, fmt=plistlib.FMT_BINARY), [TYPE_PLIST])

    def setup_flux(self, m, corps):
        flux = corps["streams"]
        fautes = (types_faux(flux[0], CLES_FLUX) if isinstance(flux, list) and len(flux) == 1
                  and isinstance(flux[0], dict) else ["streams"])
        if not fautes and len(flux[0]["shk"]) != 32:
            fautes = ["shk"]
        if fautes:
            journal.ecris(f"setup-flux refuse {','.join(fautes)}")
            return self.envoie(m, 400)
        f = flux[0]
        self.shk, self.port_controle_emetteur = f["shk"], f["controlPort"]
        journal.ecris(f"setup-flux type={f['type']} ct={f['ct']} audioFormat={f['audioFormat']} spf={f['spf']} "
                      f"sr={f['sr']} controlPort={f['controlPort']} streamConnectionID={f['streamConnectionID']}")
        self.ouvre_ports()
        forme = self.options.flux_reponse
        if forme == "non-plist":
            return self.envoie(m, 200, b"pas une liste de proprietes", [TYPE_PLIST])
        decrit = {"type": 96, "dataPort": self.audio.getsockname()[1], "controlPort": self.controle.getsockname()[1]}
        if self.options.latence_rendu is not None:
            decrit["arrivalToRenderLatencyMs"] = self.options.latence_rendu
        if forme == "sans-controlport":
            del decrit["controlPort"]
        reponse_plist = {"streams": [] if forme == "streams-vide" else [decrit]}
        if forme == "sans-streams":
            reponse_plist = {"eventPort": 0}
        return self.envoie(m, 200, plistlib.dumps(reponse_plist, fmt=plistlib.FMT_BINARY), [TYPE_PLIST])

    def record(self, m, _):
        journal.ecris("record")
        return self.envoie(m, 200, entetes=["Audio-Latency: 11025"])

    def flush(self, m, _):
        journal.ecris(f"flush range={m.entete('Range')} session={m.entete('Session')} "
                      f"rtp-info={m.entete('RTP-Info')}")
        return self.envoie(m, 200)

    def teardown(self, m, _):
        journal.ecris(f"teardown session={m.entete('Session')}")
        self.libere()
        return self.envoie(m, 200)

    def set_parameter(self, m, corps_plist):
        texte = m.corps.decode("utf-8", "replace")
        nom, _, valeur = texte.strip().partition(":")
        if nom.strip() != "volume":
            return self.echo(m, corps_plist)
        journal.ecris(f"volume demande {valeur.strip()}")
        try:
            demande = float(valeur)
        except ValueError:
            return self.envoie(m, 400)
        self.enceinte.regle_volume(demande)
        return self.envoie(m, 200)

    def get_parameter(self, m, _):
        with self.enceinte.verrou:
            volume = self.enceinte.volume
        journal.ecris(f"volume lu {volume:.6f}")
        return self.envoie(m, 200, f"volume: {volume:.6f}\r\n".encode(), [TYPE_PARAMETRES])

    def feedback(self, m, _):
        journal.ecris("feedback")
        return self.envoie(m, 200)

    # --- UDP ------------------------------------------------------------------------------------------

    def lis(self, sock: socket.socket, traite) -> LecteurUDP:
        lecteur = LecteurUDP(sock, traite)
        self.lecteurs.append(lecteur)
        lecteur.start()
        return lecteur

    def ouvre_ports(self):
        if self.audio is not None:
            return
        self.audio, self.controle = udp_local(), udp_local()
        for sock, traite in ((self.audio, self.recois_audio), (self.controle, self.recois_controle)):
            self.lis(sock, traite)

    def decrit_paquet(self, paquet: bytes) -> str:
        try:
            entete, compteur, audio = p.ouvre_paquet(self.shk, paquet)
        except (p.InvalidTag, ValueError):
            return f"refuse taille={len(paquet)}"
        _, octet1, seq, horodatage, ssrc = struct.unpack(">BBHII", entete)
        return (f"seq={seq} horodatage={horodatage} ssrc={ssrc} marqueur={octet1 >> 7} type={octet1 & 0x7F} "
                f"compteur={compteur} charge={audio.hex() or '-'}")

    def recois_audio(self, donnee: bytes, _source):
        journal.ecris(f"audio {self.decrit_paquet(donnee)}")
        if len(donnee) >= 4 and self.premier_seq is None:
            self.premier_seq = struct.unpack(">H", donnee[2:4])[0]
        self.recus += 1
        if self.options.renvoi is not None and self.recus >= self.options.renvoi and not self.renvoi_fait:
            self.renvoi_fait = True
            self.demande_renvoi()

    def demande_renvoi(self):
        demande = struct.pack(">BBHHH", 0x80, 0xD5, 1, self.premier_seq, 2)
        source = self.controle
        if self.options.renvoi_source is not None:
            source = udp_local(self.options.renvoi_source)
            self.lis(source, self.recois_controle)
        journal.ecris(f"renvoi demande premier={self.premier_seq} nombre=2 de={source.getsockname()[0]}")
        source.sendto(demande, (self.pair, self.port_controle_emetteur))

    def recois_controle(self, donnee: bytes, source):
        if len(donnee) >= 4 and donnee[1] == 0xD6:
            journal.ecris(f"retransmis de={source[0]} {self.decrit_paquet(donnee[4:])}")
        elif len(donnee) >= 2 and donnee[1] & 0x7F == 0x54:
            journal.ecris(f"synchro {donnee.hex()}")
        else:
            journal.ecris(f"controle {donnee.hex()}")

    def lance_demandes_temps(self, port: int):
        sock = udp_local()

        def recois(donnee: bytes, _source):
            if len(donnee) >= 4:
                journal.ecris(f"temps reponse type={donnee[1]:02x} seq={struct.unpack('>H', donnee[2:4])[0]}")

        lecteur = self.lis(sock, recois)

        def demande():
            while not journal.arret.is_set() and not lecteur.fini.is_set():
                sock.sendto(bytes([0x80, 0xD2, 0x00, 0x07]) + bytes(28), (self.pair, port))
                journal.arret.wait(1)

        threading.Thread(target=demande, daemon=True).start()

    def libere(self):
        """The session ends (TEARDOWN or the connection's end): its ports stop once drained, time requests stop."""
        with self.enceinte.verrou:
            if self.enceinte.titulaire is self:
                self.enceinte.titulaire = None
        for lecteur in self.lecteurs:
            lecteur.fini.set()


class CanalEvenements:
    """The event listener of one session: bound at once, listening at once or after the retard asked (the
    sender's attempts are refused until then), then the scripted requests over the event keys."""

    def __init__(self, session: Session):
        self.session, self.options = session, session.options
        self.ecoute = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.ecoute.bind(("127.0.0.1", 0))
        self.port = self.ecoute.getsockname()[1]
        if self.options.evenements_retard <= 0:
            self.ecoute.listen(1)
        fil = threading.Thread(target=self.deroule, daemon=True)
        journal.inscris_lecteur(fil)
        fil.start()

    @staticmethod
    def attends(sock: socket.socket) -> bool:
        """Whether `sock` is readable; False once the receiver stops and nothing more is there."""
        while True:
            arret = journal.arret.is_set()
            pret, _, _ = select.select([sock], [], [], 0 if arret else 0.05)
            if pret:
                return True
            if arret:
                return False

    def deroule(self):
        if self.options.evenements_retard > 0:
            if journal.arret.wait(self.options.evenements_retard):
                return
            self.ecoute.listen(1)
            journal.ecris("evenements ecoute")
        if not self.attends(self.ecoute):
            return
        sock, _ = self.ecoute.accept()
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        canal = p.CanalChiffre(self.session.connexion.srp.cle, self.options.evenements_trame, "Events")
        journal.ecris("evenements connexion")
        script = []
        if self.options.evenements_requetes:
            with open(self.options.evenements_requetes) as fichier:
                script = json.load(fichier)
        textes = [self.requete(r) for r in script]
        tampon = b""
        if self.options.evenements_ensemble:
            sock.sendall(canal.chiffre(b"".join(textes)))
        for numero, texte in enumerate(textes, 1):
            if not self.options.evenements_ensemble:
                sock.sendall(canal.chiffre(texte))
            lue, tampon = self.reponse(tampon)
            while lue is None:
                recu = sock.recv(65536) if self.attends(sock) else b""
                if not recu:
                    journal.ecris("evenements fermee par l'emetteur")
                    return
                lue, tampon = self.reponse(tampon + canal.dechiffre(recu))
            journal.ecris(f"evenements reponse {numero} {lue.hex()}")
        if self.options.evenements_fermeture:
            journal.ecris("evenements fermeture")
            sock.close()
            return
        while self.attends(sock):
            if not sock.recv(65536):
                journal.ecris("evenements fermee par l'emetteur")
                return

    @staticmethod
    def requete(r: dict) -> bytes:
        corps = bytes.fromhex(r["corps_hex"]) if "corps_hex" in r else b""
        if "type" in r:
            corps = plistlib.dumps({"type": r["type"], "value": {}}, fmt=plistlib.FMT_BINARY)
        return requete(r.get("methode", "POST"), r.get("url", "/command"), r.get("protocole", "RTSP/1.0"),
                       r.get("cseq"), corps)

    @staticmethod
    def reponse(tampon: bytes):
        """The bytes of the first whole reply in the buffer, and the rest."""
        message, reste = extrais_message(tampon)
        if message is None:
            return None, tampon
        return tampon[: len(tampon) - len(reste)], reste
