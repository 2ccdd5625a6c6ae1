#!/usr/bin/env bash
# A private D-Bus session bus for the now-playing tests and, on it when asked, a real player: mpv with
# mpv-mpris playing a WAV file to no sound device (--ao=null). Nothing of the host's session is touched; every
# process is started in its own session and stopped by pid.
#
#   pair-mpris.sh start                 starts the bus and prints DOSSIER=…  BUS=…
#   pair-mpris.sh start-mpv DOSSIER     starts mpv on a 30 s silent WAV (looped), ready once it shows the
#                                       file on org.mpris.MediaPlayer2.mpv; a second one, suivante.wav,
#                                       follows it in the playlist for a "next"
#   pair-mpris.sh stop-mpv DOSSIER      stops mpv alone
#   pair-mpris.sh stop DOSSIER          stops everything and removes the folder
set -euo pipefail
# shellcheck source=outils/dossier-pair.sh
source "$(dirname "$0")/dossier-pair.sh"

# mpv takes its name before it has opened the file: ready once its Metadata names the file.
mpv_joue() {
  dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.mpv /org/mpris/MediaPlayer2 \
    org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2.Player string:Metadata | grep -q musique.wav
}

demarre() {
  for entree in "dbus-daemon:dbus" "dbus-send:dbus-bin" "mpv:mpv"; do
    command -v "${entree%%:*}" >/dev/null 2>&1 || echec "paquet manquant : ${entree#*:}"
  done
  [ -f /usr/lib/mpv-mpris/mpris.so ] || echec "paquet manquant : mpv-mpris"
  cree_dossier mpris
  lance dbus-daemon /dev/null "$DOSSIER/dbus.log" \
    dbus-daemon --session --nofork --nopidfile --address="unix:path=$DOSSIER/bus"
  attends 50 test -S "$DOSSIER/bus" || echec_journal "le bus de session privé ne démarre pas" "$DOSSIER/dbus.log"
  trap - EXIT
  cat <<FIN
DOSSIER=$DOSSIER
BUS=unix:path=$DOSSIER/bus
FIN
}

dossier_existant() {
  DOSSIER=${1:?"usage : $0 $2 DOSSIER"}
  [ -S "$DOSSIER/bus" ] || echec "pas de bus démarré dans $DOSSIER"
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$DOSSIER/bus"
}

demarre_mpv() {
  # 30 s of 16-bit stereo silence; untagged files: mpv gives its file name as the title.
  /usr/bin/python3 -c 'import wave,sys
for nom in sys.argv[1:]:
    w = wave.open(nom, "wb"); w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100)
    w.writeframes(bytes(4 * 44100 * 30)); w.close()' "$DOSSIER/musique.wav" "$DOSSIER/suivante.wav"
  mkdir -p "$DOSSIER/maison"
  HOME="$DOSSIER/maison" lance mpv /dev/null "$DOSSIER/mpv.log" \
    mpv --no-config --script=/usr/lib/mpv-mpris/mpris.so --no-video --ao=null --no-terminal \
    --loop-file=inf "$DOSSIER/musique.wav" "$DOSSIER/suivante.wav"
  attends 100 mpv_joue || echec_journal "mpv ne joue pas son fichier sur MPRIS" "$DOSSIER/mpv.log"
}

case "${1:-}" in
  start) demarre ;;
  stop) arrete_dossier "${2:?"usage : $0 stop DOSSIER"}" ;;
  start-mpv) dossier_existant "${2:-}" start-mpv && demarre_mpv ;;
  stop-mpv) dossier_existant "${2:-}" stop-mpv && arrete_nommes mpv ;;
  *) echo "usage : $0 start | stop DOSSIER | start-mpv DOSSIER | stop-mpv DOSSIER" >&2; exit 2 ;;
esac
