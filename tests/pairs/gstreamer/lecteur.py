#!/usr/bin/python3
"""A music player as the desktop's default one plays: GStreamer, one pipeline to pulsesink per track, its
streams tagged media.role=music, as Rhythmbox 3.4 does. At each track the pipeline is stopped, which closes its
stream on the sound server, and made again on the next file, whose stream opens some tens of milliseconds later,
from the same process.

    lecteur.py [--meme-connexion] FICHIER...

By default the pipeline goes back to NULL between two tracks: pulsesink then closes its connection to the sound
server as well, and each track comes over a new connection, as Rhythmbox 3.4.6 does. With --meme-connexion it goes
back to READY only: the stream closes, the connection stays.

Its sink keeps up to a second of sound queued on the server, not GStreamer's 0.2 s: with 0.2 s, on a test
machine whose two cores were kept busy, the server ran out of this player's sound inside a track (pulsesink:
"Got underflow") and played a graph cycle of silence there, a gap of the player's own that a test checking each
track bit for bit took for lost music.

It prints "piste N" once track N (from 1) plays, and reads one order per line on its standard input:
"suivante" plays the next file (the last one stays). It ends when its input closes.
"""
import sys
import threading

import gi

gi.require_version("Gst", "1.0")
from gi.repository import GLib, Gst  # noqa: E402


class Lecteur:
    def __init__(self, fichiers, meme_connexion):
        self.fichiers = fichiers
        self.meme_connexion = meme_connexion
        self.piste = 0
        self.pipeline = Gst.parse_launch(
            "filesrc name=source ! wavparse ! audioconvert ! audioresample ! pulsesink name=sortie")
        proprietes = Gst.Structure.new_from_string("props,media.role=music")
        sortie = self.pipeline.get_by_name("sortie")
        sortie.set_property("stream-properties", proprietes)
        sortie.set_property("buffer-time", 1000000)
        bus = self.pipeline.get_bus()
        bus.add_signal_watch()
        bus.connect("message", self.message)

    def joue(self):
        arret = Gst.State.READY if self.meme_connexion else Gst.State.NULL
        self.pipeline.set_state(arret)
        self.pipeline.get_state(Gst.CLOCK_TIME_NONE)
        self.pipeline.get_by_name("source").set_property("location", self.fichiers[self.piste])
        self.pipeline.set_state(Gst.State.PLAYING)

    def suivante(self):
        if self.piste + 1 < len(self.fichiers):
            self.piste += 1
            self.joue()
        return False

    def message(self, _bus, message):
        if message.type == Gst.MessageType.STATE_CHANGED and message.src == self.pipeline:
            _, nouvel, _ = message.parse_state_changed()
            if nouvel == Gst.State.PLAYING:
                print(f"piste {self.piste + 1}", flush=True)
        elif message.type == Gst.MessageType.ERROR:
            erreur, _ = message.parse_error()
            print(f"erreur {erreur.message}", flush=True)


def main():
    arguments = sys.argv[1:]
    meme_connexion = "--meme-connexion" in arguments
    fichiers = [a for a in arguments if a != "--meme-connexion"]
    if not fichiers:
        sys.exit(__doc__)
    Gst.init(None)
    boucle = GLib.MainLoop()
    lecteur = Lecteur(fichiers, meme_connexion)
    lecteur.joue()

    def lis():
        for ligne in sys.stdin:
            if ligne.strip() == "suivante":
                GLib.idle_add(lecteur.suivante)
        GLib.idle_add(boucle.quit)

    threading.Thread(target=lis, daemon=True).start()
    boucle.run()
    lecteur.pipeline.set_state(Gst.State.NULL)


if __name__ == "__main__":
    main()
