#!/usr/bin/env python3
# Reads a property list with Python's plistlib and prints it in one canonical line, so that a test can
# compare what an independent reader finds in bytes we wrote: booleans, integers, reals, texts, data,
# dates, lists and dictionaries (keys sorted) each print with their kind.
import datetime
import plistlib
import sys


def canonique(v):
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, int):
        return "int:%d" % v
    if isinstance(v, float):
        return "real:" + repr(v)
    if isinstance(v, bytes):
        return "data:" + v.hex()
    if isinstance(v, datetime.datetime):
        return "date:" + v.isoformat()
    if isinstance(v, str):
        return "str:" + v
    if isinstance(v, list):
        return "[" + ",".join(map(canonique, v)) + "]"
    if isinstance(v, dict):
        return "{" + ",".join(k + "=" + canonique(x) for k, x in sorted(v.items())) + "}"
    return "?" + type(v).__name__


with open(sys.argv[1], "rb") as f:
    print(canonique(plistlib.load(f)))
