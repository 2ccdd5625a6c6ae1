#!/usr/bin/env python3
# Publishes one DNS-SD service through the Avahi daemon of the system bus (DBUS_SYSTEM_BUS_ADDRESS) and
# changes its TXT record on request, which avahi-publish cannot do: a real TXT change, not a withdrawal
# followed by a new announcement.
#
#   publie.py NAME TYPE PORT [key=value | key]...
#
# Prints "publié" once the record is registered. Each line read on stdin, "key=value key…", becomes the new
# TXT record and is acknowledged by "txt". End of input withdraws the service.
import sys

import dbus

nom, type_, port, *txt = sys.argv[1:]
bus = dbus.SystemBus()
serveur = dbus.Interface(bus.get_object("org.freedesktop.Avahi", "/"), "org.freedesktop.Avahi.Server")
groupe = dbus.Interface(bus.get_object("org.freedesktop.Avahi", serveur.EntryGroupNew()),
                        "org.freedesktop.Avahi.EntryGroup")
IF_UNSPEC, PROTO_UNSPEC = -1, -1


def enregistrements(entrees):
    return dbus.Array([dbus.ByteArray(e.encode()) for e in entrees], signature="ay")


groupe.AddService(IF_UNSPEC, PROTO_UNSPEC, dbus.UInt32(0), nom, type_, "", "", dbus.UInt16(int(port)),
                  enregistrements(txt))
groupe.Commit()
print("publié", flush=True)
for ligne in sys.stdin:
    groupe.UpdateServiceTxt(IF_UNSPEC, PROTO_UNSPEC, dbus.UInt32(0), nom, type_, "", enregistrements(ligne.split()))
    print("txt", flush=True)
groupe.Free()
