#!/usr/bin/env bash
# An X server for the tests: Xvfb on a display number it picks itself (-displayfd), so that tests running
# side by side never share one; no TCP, started and stopped by pid.
#
#   pair-xvfb.sh start        starts it, waits until it accepts clients, and prints
#                             AFFICHAGE=:N  DOSSIER=…  (one per line)
#   pair-xvfb.sh stop DOSSIER stops it, by pid, and removes the folder; does nothing when already stopped
set -euo pipefail
# shellcheck source=outils/dossier-pair.sh
source "$(dirname "$0")/dossier-pair.sh"

demarre() {
  command -v Xvfb >/dev/null 2>&1 || echec "paquet manquant : xvfb (apt-get install -y xvfb)"
  cree_dossier xvfb
  # Xvfb writes the display number to the descriptor once it accepts clients. Two servers starting at the
  # same instant can still both try one display, and the loser gives up: it is started again, a moment
  # later each time (on a busy machine a start once failed three times in four seconds, its log empty).
  local essai i
  for ((essai = 0; essai < 6; essai++)); do
    ((essai == 0)) || sleep "0.$((2 * essai))"
    arrete_nommes Xvfb
    : >"$DOSSIER/affichage"
    lance Xvfb /dev/null "$DOSSIER/xvfb.log" Xvfb -displayfd 3 -nolisten tcp -screen 0 640x480x24 \
      3>"$DOSSIER/affichage"
    for ((i = 0; i < 100; i++)); do
      grep -q '^[0-9][0-9]*$' "$DOSSIER/affichage" 2>/dev/null && break 2
      en_vie "$(pid_de Xvfb)" Xvfb || break
      sleep 0.1
    done
    en_vie "$(pid_de Xvfb)" Xvfb && break
  done
  grep -q '^[0-9][0-9]*$' "$DOSSIER/affichage" 2>/dev/null ||
    echec "Xvfb ne démarre pas : $(tail -n 5 "$DOSSIER/xvfb.log" | tr '\n' ' ')"
  trap - EXIT
  echo "AFFICHAGE=:$(cat "$DOSSIER/affichage")"
  echo "DOSSIER=$DOSSIER"
  echo "pour arrêter : $0 stop $DOSSIER" >&2
}

case "${1:-}" in
  start) demarre ;;
  stop) arrete_dossier "${2:?"usage : $0 stop DOSSIER"}" ;;
  *) echo "usage : $0 start | stop DOSSIER" >&2; exit 2 ;;
esac
