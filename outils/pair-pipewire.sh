#!/usr/bin/env bash
# A headless PipeWire 0.3 with its PulseAudio server (pipewire-pulse) and WirePlumber for the integration
# tests, in a private runtime folder with its own session bus (WirePlumber exits without one); nothing of the
# host's sound server or buses is touched. Two null sinks, "speakers" (the default) and "other".
#
#   pair-pipewire.sh start [conf=FICHIER]
#                                       starts everything, waits until the pulse server accepts a default
#                                       sink, and prints DOSSIER=…  SERVEUR=unix:…  (one per line);
#                                       conf=FICHIER: one more piece of pipewire's configuration (a module
#                                       to load, a setting), read after the sinks'
#   pair-pipewire.sh stop DOSSIER       stops everything by pid and removes the folder
#
# Clients follow PULSE_SERVER=SERVEUR.
set -euo pipefail
# shellcheck source=outils/dossier-pair.sh
source "$(dirname "$0")/dossier-pair.sh"

lance_local() { # name command...: with the private folders, its log in $DOSSIER/NAME.log
  local nom=$1
  shift
  lance "$nom" /dev/null "$DOSSIER/$nom.log" env XDG_RUNTIME_DIR="$DOSSIER/run" HOME="$DOSSIER/home" \
    XDG_CONFIG_HOME="$DOSSIER/config" XDG_STATE_HOME="$DOSSIER/state" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$DOSSIER/bus" DISPLAY= "$@"
}

pret() { env PULSE_SERVER="unix:$DOSSIER/run/pulse/native" pactl set-default-sink speakers; }

demarre() {
  local manquant supplement=""
  case "${1:-}" in
    conf=*) supplement=${1#conf=} ;;
    "") ;;
    *) echec "option inconnue : $1" ;;
  esac
  [ -z "$supplement" ] || [ -f "$supplement" ] || echec "configuration absente : $supplement"
  for manquant in pipewire pipewire-pulse wireplumber dbus-daemon pactl; do
    command -v "$manquant" >/dev/null || echec "commande manquante : $manquant (pipewire pipewire-pulse wireplumber dbus pulseaudio-utils)"
  done
  cree_dossier pipewire
  mkdir -m 700 "$DOSSIER/run" "$DOSSIER/home" "$DOSSIER/config" "$DOSSIER/state"
  mkdir -p "$DOSSIER/config/pipewire/pipewire.conf.d"
  cat >"$DOSSIER/config/pipewire/pipewire.conf.d/puits.conf" <<FIN
context.objects = [
  { factory = adapter args = { factory.name = support.null-audio-sink node.name = "speakers"
      node.description = "speakers" media.class = "Audio/Sink" object.linger = true
      audio.position = [ FL FR ] monitor.channel-volumes = true } }
  { factory = adapter args = { factory.name = support.null-audio-sink node.name = "other"
      node.description = "other" media.class = "Audio/Sink" object.linger = true
      audio.position = [ FL FR ] monitor.channel-volumes = true } }
]
FIN
  [ -z "$supplement" ] || cp "$supplement" "$DOSSIER/config/pipewire/pipewire.conf.d/supplement.conf"
  lance_local dbus-daemon dbus-daemon --session --nofork --nopidfile --address="unix:path=$DOSSIER/bus"
  attends 50 test -S "$DOSSIER/bus" || echec_journal "le bus de session privé ne démarre pas" "$DOSSIER/dbus-daemon.log"
  # Its log tells each graph cycle a client's node missed ("(NAME-ID) client too slow!"), which tests read.
  lance_local pipewire env PIPEWIRE_DEBUG=pw.node:3 pipewire
  attends 50 test -S "$DOSSIER/run/pipewire-0" || echec_journal "pipewire ne démarre pas" "$DOSSIER/pipewire.log"
  lance_local wireplumber wireplumber
  lance_local pipewire-pulse pipewire-pulse
  attends 150 pret || echec_journal "pipewire-pulse n'accepte pas de sortie par défaut" "$DOSSIER/pipewire-pulse.log"
  trap - EXIT
  cat <<FIN
DOSSIER=$DOSSIER
SERVEUR=unix:$DOSSIER/run/pulse/native
FIN
}

case "${1:-}" in
  start) shift; demarre "$@" ;;
  stop) arrete_dossier "${2:?"usage : $0 stop DOSSIER"}" ;;
  *) echo "usage : $0 start [conf=FICHIER] | stop DOSSIER" >&2; exit 2 ;;
esac
