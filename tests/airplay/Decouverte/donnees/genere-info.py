#!/usr/bin/env python3
# Writes "GET /info" answers as binary property lists made by Python's own plistlib, so that the device
# information is read from an independent writer. Run once; the outputs are committed.
import pathlib
import plistlib

ici = pathlib.Path(__file__).parent
reponses = {
    # Every key the library reads, in the types a receiver writes.
    "complet": {
        "name": "Salon",
        "model": "AudioAccessory5,1",
        "initialVolume": -20,
        "statusFlags": 0x2004,
        # Bit 63 set: a signed 64-bit value that must keep its bit pattern.
        "features": -(2**63) + (1 << 38) + 0x7,
        "supportedFormats": {"audioStream": (1 << 18) | (1 << 11)},
        "supportedAudioFormatsExtended": {"audioStream": [18, "pas un nombre", 24]},
        "PTPInfo": "OpenAVNU ArtAndLogic-aPTP-changes a5d7f94-0.0.1",
        "deviceID": "AA:BB:CC:DD:EE:FF",
    },
    # No key the library reads.
    "vide": {"autre": 1},
    # The keys, each in a type that is not the one read.
    "types-faux": {
        "name": 12,
        "model": ["AudioAccessory"],
        "initialVolume": "-20",
        "statusFlags": "0x4",
        "features": 1.5,
        "supportedFormats": [1, 2],
        "supportedAudioFormatsExtended": {"audioStream": 18},
        "PTPInfo": {},
    },
    "reel": {"initialVolume": -15.5, "supportedFormats": {"autre": 1}},
}
for nom, valeur in reponses.items():
    (ici / f"info-{nom}.bplist").write_bytes(plistlib.dumps(valeur, fmt=plistlib.FMT_BINARY))
