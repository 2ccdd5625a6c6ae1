"""The receiver's journal: one line per event on standard output, which the tests read back as an oracle.

An event is written before the answer that lets the sender see it, and the receiver's UDP readers drain
what already arrived before the process exits, so that a test that stops the receiver right after its last
exchange finds every event in the journal."""

import os
import sys
import threading

_verrou = threading.Lock()
_lecteurs = []
_lecteurs_verrou = threading.Lock()
arret = threading.Event()


def ecris(texte: str):
    with _verrou:
        print(texte, flush=True)


def inscris_lecteur(fil: threading.Thread):
    """A reader thread that ends by itself once `arret` is set, after draining its socket."""
    with _lecteurs_verrou:
        _lecteurs.append(fil)


def termine():
    """Lets the readers write what they already received, then ends the process."""
    arret.set()
    with _lecteurs_verrou:
        lecteurs = list(_lecteurs)
    for fil in lecteurs:
        fil.join(timeout=5)
    with _verrou:
        try:
            sys.stdout.flush()
        except OSError:
            pass  # nobody reads the journal any more
        os._exit(0)
