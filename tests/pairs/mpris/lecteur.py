#!/usr/bin/python3
"""A scripted MPRIS player on the session bus, for what a real player cannot be made to do on cue.

    lecteur.py NOM            owns NOM (org.mpris.MediaPlayer2.…) and serves /org/mpris/MediaPlayer2
    lecteur.py NOM --imposteur  owns nothing: only sends PropertiesChanged on that path, as a squatter would
    lecteur.py NOM --inonde[=N]  a hostile player: once ready, sends N PropertiesChanged a second (2,000 by
                                default, 0: as fast as it can), each with a new title and the other playback
                                state
    lecteur.py NOM --titres-geants[=OCTETS/MS]  a hostile player: once ready, a new title of OCTETS bytes every
                                MS milliseconds (by default 10 MB every 200 ms, past what a message may bring;
                                921600/10 is a 900 KiB title every 10 ms, which gets through)

It prints "pret UNIQUE" once ready, then "appel METHODE" for every call of the Player interface, and reads one
JSON order per line on its standard input (it ends when the input closes):

    {"proprietes": {...}, "invalidees": [...], "signal": true}   sets properties; sends PropertiesChanged
                                                                with the changed ones (or the invalidated names)
    {"muet": "GetAll"}          that method never answers from now on
    {"quitte": "Pause"}         that method makes the player quit without answering, as when its user quits it
                                while the call waits
    {"erreur": ["Pause", "org.freedesktop.DBus.Error.AccessDenied"]}   that method answers this error
    {"lache": true} / {"reprend": true}   releases / takes the name again

Values in JSON: texts, numbers (int64 or double), booleans, lists of texts, {"o": path}, {"ay": [bytes]},
{"dict": {...}} (a{sv}).
"""
import json
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

LECTEUR = "org.mpris.MediaPlayer2.Player"
PROPRIETES = "org.freedesktop.DBus.Properties"
CHEMIN = "/org/mpris/MediaPlayer2"


def valeur(v):
    if isinstance(v, bool):
        return dbus.Boolean(v)
    if isinstance(v, int):
        return dbus.Int64(v)
    if isinstance(v, float):
        return dbus.Double(v)
    if isinstance(v, str):
        return dbus.String(v)
    if isinstance(v, list):
        return dbus.Array([dbus.String(x) for x in v], signature="s")
    if "o" in v:
        return dbus.ObjectPath(v["o"])
    if "ay" in v:
        return dbus.Array([dbus.Byte(x) for x in v["ay"]], signature="y")
    return dbus.Dictionary({k: valeur(x) for k, x in v["dict"].items()}, signature="sv")


class Erreur(dbus.DBusException):
    def __init__(self, nom):
        super().__init__("refusé par le lecteur de test")
        self._dbus_error_name = nom


class Lecteur(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, CHEMIN)
        self.proprietes = {
            "PlaybackStatus": dbus.String("Stopped"),
            "Metadata": dbus.Dictionary({}, signature="sv"),
            "CanControl": dbus.Boolean(True),
            "CanPlay": dbus.Boolean(True),
            "CanPause": dbus.Boolean(True),
            "CanGoNext": dbus.Boolean(True),
        }
        self.muets = set()
        self.quittes = set()
        self.erreurs = {}

    def regle(self, methode, retour, echec):
        """Answers as scripted: never, by quitting, with an error, or normally (True)."""
        if methode in self.quittes:
            os._exit(0)
        if methode in self.muets:
            return False
        if methode in self.erreurs:
            echec(Erreur(self.erreurs[methode]))
            return False
        return True

    @dbus.service.method(PROPRIETES, in_signature="s", out_signature="a{sv}", async_callbacks=("retour", "echec"))
    def GetAll(self, interface, retour, echec):
        if not self.regle("GetAll", retour, echec):
            return
        if interface != LECTEUR:
            echec(Erreur("org.freedesktop.DBus.Error.UnknownInterface"))
            return
        retour(dbus.Dictionary(self.proprietes, signature="sv"))

    @dbus.service.method(PROPRIETES, in_signature="ss", out_signature="v", async_callbacks=("retour", "echec"))
    def Get(self, interface, nom, retour, echec):
        if not self.regle("Get", retour, echec):
            return
        if interface != LECTEUR or nom not in self.proprietes:
            echec(Erreur("org.freedesktop.DBus.Error.UnknownProperty"))
            return
        retour(self.proprietes[nom])

    @dbus.service.signal(PROPRIETES, signature="sa{sv}as")
    def PropertiesChanged(self, interface, changees, invalidees):
        pass

    def commande(self, methode, retour, echec):
        print("appel " + methode, flush=True)
        if self.regle(methode, retour, echec):
            retour()

    @dbus.service.method(LECTEUR, async_callbacks=("retour", "echec"))
    def Pause(self, retour, echec):
        self.commande("Pause", retour, echec)

    @dbus.service.method(LECTEUR, async_callbacks=("retour", "echec"))
    def Play(self, retour, echec):
        self.commande("Play", retour, echec)

    @dbus.service.method(LECTEUR, async_callbacks=("retour", "echec"))
    def Next(self, retour, echec):
        self.commande("Next", retour, echec)


def inonde(lecteur, compteur, nombre, taille):
    """Sends `nombre` changes, each with a new title of `taille` bytes and the other playback state."""
    for _ in range(nombre):
        compteur[0] += 1
        numero = str(compteur[0])
        changees = {
            "PlaybackStatus": dbus.String("Playing" if compteur[0] % 2 else "Paused"),
            "Metadata": dbus.Dictionary({
                "mpris:trackid": dbus.ObjectPath("/piste/" + numero),
                "xesam:title": dbus.String(numero + "x" * (taille - len(numero))),
            }, signature="sv"),
        }
        lecteur.proprietes.update(changees)
        lecteur.PropertiesChanged(LECTEUR, dbus.Dictionary(changees, signature="sv"), dbus.Array([], signature="s"))
    return True


def main():
    nom = sys.argv[1]
    imposteur = "--imposteur" in sys.argv[2:]
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    lecteur = Lecteur(bus)
    tenu = [None]
    if not imposteur:
        tenu[0] = dbus.service.BusName(nom, bus, do_not_queue=True)
    boucle = GLib.MainLoop()

    def ordre(source, condition):
        ligne = sys.stdin.readline()
        if not ligne:
            boucle.quit()
            return False
        o = json.loads(ligne)
        if "proprietes" in o:
            changees = {k: valeur(v) for k, v in o["proprietes"].items()}
            lecteur.proprietes.update(changees)
            if o.get("signal", True):
                invalidees = o.get("invalidees", [])
                envoyees = {k: v for k, v in changees.items() if k not in invalidees}
                lecteur.PropertiesChanged(LECTEUR, dbus.Dictionary(envoyees, signature="sv"),
                                          dbus.Array(invalidees, signature="s"))
        if "muet" in o:
            lecteur.muets.add(o["muet"])
        if "quitte" in o:
            lecteur.quittes.add(o["quitte"])
        if "erreur" in o:
            lecteur.erreurs[o["erreur"][0]] = o["erreur"][1]
        if o.get("lache"):
            bus.release_name(nom)
            tenu[0] = None
        if o.get("reprend"):
            tenu[0] = dbus.service.BusName(nom, bus, do_not_queue=True)
        print("fait", flush=True)
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, ordre)
    inondation = next((option for option in sys.argv[2:] if option.partition("=")[0] == "--inonde"), None)
    if inondation is not None:
        # By default hundreds of times what a player sends, yet a rate a receiver can read: a flood without a
        # bound measures the machine, and on a busy one the bus daemon queues it faster than a sanitized
        # program reads, so that the player's own answers wait behind it for ever.
        par_seconde = int(inondation.partition("=")[2] or 2000)
        if par_seconde > 0:
            GLib.timeout_add(100, inonde, lecteur, [0], max(1, par_seconde // 10), 20)
        else:
            GLib.idle_add(inonde, lecteur, [0], 200, 20)
    geants = next((option for option in sys.argv[2:] if option.partition("=")[0] == "--titres-geants"), None)
    if geants is not None:
        taille, _, periode = (geants.partition("=")[2] or f"{10 * 1024 * 1024}/200").partition("/")
        GLib.timeout_add(int(periode), inonde, lecteur, [0], 1, int(taille))
    print("pret " + bus.get_unique_name(), flush=True)
    boucle.run()


if __name__ == "__main__":
    main()
