"""Writes a WAV file with Python's own wave module: how the WAV reader's fixtures in wav/ were made.

Usage: ecris_wav.py FILE RATE CHANNELS BYTES_PER_SAMPLE FRAMES
Sample k (counted across channels) is ((k * 7919) % 65536) - 32768, written on BYTES_PER_SAMPLE bytes.
The fixtures: wav/mono-22050.wav 22050 1 2 200, wav/stereo-22050.wav 22050 2 2 200,
wav/stereo-24bits.wav 48000 2 3 10.
"""
import sys
import wave

fichier, taux, canaux, largeur, images = sys.argv[1], *map(int, sys.argv[2:6])
echantillons = bytearray()
for k in range(images * canaux):
    valeur = (k * 7919) % 65536 - 32768
    echantillons += valeur.to_bytes(largeur, "little", signed=True)
with wave.open(fichier, "wb") as sortie:
    sortie.setnchannels(canaux)
    sortie.setsampwidth(largeur)
    sortie.setframerate(taux)
    sortie.writeframes(bytes(echantillons))
