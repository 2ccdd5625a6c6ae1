#!/usr/bin/env bash
# A headless PulseAudio 16 for the integration tests, in a private runtime folder (nothing of the host's
# sound server is touched): two null sinks, "speakers" (the default) and "other", and anonymous access on a
# unix socket.
#
#   pair-pulseaudio.sh start [memoire]   starts the server, waits until it answers, and prints
#                                        DOSSIER=…  SERVEUR=unix:…  (one per line)
#                                        (memoire: with module-stream-restore, a desktop's memory of moves)
#   pair-pulseaudio.sh stop DOSSIER      stops it by pid and removes the folder
#   pair-pulseaudio.sh restart DOSSIER   stops the server and starts it again on the same socket
#
# Clients follow PULSE_SERVER=SERVEUR.
set -euo pipefail
# shellcheck source=outils/dossier-pair.sh
source "$(dirname "$0")/dossier-pair.sh"

lance_serveur() {
  local memoire=""
  [ -f "$DOSSIER/memoire" ] && memoire="load-module module-stream-restore restore_device=true"
  cat >"$DOSSIER/serveur.pa" <<FIN
load-module module-native-protocol-unix auth-anonymous=1 socket=$DOSSIER/run/pulse/native
load-module module-null-sink sink_name=speakers sink_properties=device.description=speakers
load-module module-null-sink sink_name=other sink_properties=device.description=other
$memoire
set-default-sink speakers
FIN
  lance pulseaudio /dev/null "$DOSSIER/pulseaudio.log" env XDG_RUNTIME_DIR="$DOSSIER/run" HOME="$DOSSIER/home" \
    pulseaudio -n -F "$DOSSIER/serveur.pa" --daemonize=no --exit-idle-time=-1 --use-pid-file=no --system=no
  attends 100 env PULSE_SERVER="unix:$DOSSIER/run/pulse/native" pactl info ||
    echec_journal "pulseaudio ne répond pas" "$DOSSIER/pulseaudio.log"
}

demarre() {
  command -v pulseaudio >/dev/null && command -v pactl >/dev/null ||
    echec "paquet(s) manquant(s) : pulseaudio pulseaudio-utils"
  cree_dossier pulse
  mkdir -m 700 "$DOSSIER/run" "$DOSSIER/home"
  [ "${1:-}" = memoire ] && : >"$DOSSIER/memoire"
  lance_serveur
  trap - EXIT
  cat <<FIN
DOSSIER=$DOSSIER
SERVEUR=unix:$DOSSIER/run/pulse/native
FIN
}

redemarre() {
  DOSSIER=${1:?"usage : $0 restart DOSSIER"}
  [ -f "$DOSSIER/pids" ] || echec "pas de serveur démarré dans $DOSSIER"
  arrete_nommes pulseaudio
  rm -f "$DOSSIER/run/pulse/native"
  lance_serveur
}

case "${1:-}" in
  start) shift; demarre "$@" ;;
  stop) arrete_dossier "${2:?"usage : $0 stop DOSSIER"}" ;;
  restart) redemarre "${2:-}" ;;
  *) echo "usage : $0 start [memoire] | stop DOSSIER | restart DOSSIER" >&2; exit 2 ;;
esac
