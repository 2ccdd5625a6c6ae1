#!/usr/bin/env bash
# A network namespace of a test's own, holding only `lo` (up), for a test that shapes its loopback's traffic
# without touching the host's.
#
#   pair-espace.sh start          makes it and prints NETNS=…  DOSSIER=…  (one per line)
#   pair-espace.sh stop DOSSIER   removes the namespace and the folder; does nothing when already gone
#
# Needs root.
set -euo pipefail
# shellcheck source=outils/espace-avahi.sh
source "$(dirname "$0")/espace-avahi.sh"

demarre() {
  command -v ip >/dev/null 2>&1 || echec "paquet manquant : iproute2"
  [ "$(id -u)" -eq 0 ] || echec "il faut être root (espace réseau)"
  cree_dossier espace
  cree_espace
  trap - EXIT
  cat <<FIN
NETNS=$(cat "$DOSSIER/netns")
DOSSIER=$DOSSIER
FIN
}

case "${1:-}" in
  start) demarre ;;
  stop) arrete_dossier "${2:?"usage : $0 stop DOSSIER"}" ;;
  *) echo "usage : $0 start | stop DOSSIER" >&2; exit 2 ;;
esac
