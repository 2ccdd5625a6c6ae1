#!/usr/bin/env bash
# Starts the built program in the user's desktop session, in the foreground: Ctrl+C (SIGINT) stops it in
# order, as Quit in its menu does. Its two logs are in ${XDG_CACHE_HOME:-~/.cache}/auralin/.
#
#   lance-auralin.sh --verifie      only checks that there is a desktop session (before a long build)
#   lance-auralin.sh PROGRAMME      checks, then starts PROGRAMME
set -euo pipefail

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No desktop session here (neither DISPLAY nor WAYLAND_DISPLAY is set): start Auralin from a terminal" >&2
  echo "of your desktop, where its icon can show in the system tray." >&2
  exit 1
fi
[ "${1:?"usage : $0 --verifie | PROGRAMME"}" = --verifie ] && exit 0
programme="$1"

if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/bus" ]; then
  echo "Note: no session bus; the music players' now playing (MPRIS) and the tray icon of most desktops need one." >&2
fi
echo "Auralin starts; its logs: ${XDG_CACHE_HOME:-$HOME/.cache}/auralin/auralin.log and sdk.log. Ctrl+C quits." >&2
exec "$programme"
