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

affichage_donne() { grep -q '^[0-9][0-9]*$' "$DOSSIER/affichage" 2>/dev/null; }
donne_ou_fini() { affichage_donne || disparu "$(pid_de Xvfb)" Xvfb; }

demarre() {
  command -v Xvfb >/dev/null 2>&1 || echec "paquet manquant : xvfb (apt-get install -y xvfb)"
  cree_dossier xvfb
  # Xvfb writes the display number to the descriptor once it accepts clients. It takes the first number free
  # in its network namespace: another server's socket there sends it on to the next (its log then says
  # "server already running" for each one taken), so servers started side by side each get their own. Two
  # that took one number at the very same instant have been seen to end the loser with that line alone: such
  # a start is made again; one that ends without a number for any other reason is a fault, said in its log.
  local essai
  for essai in 1 2 3; do
    : >"$DOSSIER/affichage"
    lance Xvfb /dev/null "$DOSSIER/xvfb.log" Xvfb -displayfd 3 -nolisten tcp -screen 0 640x480x24 \
      3>"$DOSSIER/affichage"
    attends 300 donne_ou_fini || echec_journal "Xvfb ne donne pas d'affichage en 30 s" "$DOSSIER/xvfb.log"
    if affichage_donne || ! grep -q "already running" "$DOSSIER/xvfb.log"; then break; fi
  done
  affichage_donne || echec_journal "Xvfb s'arrête sans donner d'affichage (essai $essai)" "$DOSSIER/xvfb.log"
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
