#!/usr/bin/env bash
# Runs a test command (ctest) under a mark of its own, AURALIN_SEANCE, which every test inherits and passes
# on to everything it starts, and which peer scripts write into their folders; then checks that nothing of
# the run is left: no process that carries the mark, no peer folder marked with it (nor its namespace). The
# tests' reapers (faucheur.sh) finish their work after their test ends: they are waited for, 60 s at most
# (or the given number of seconds). Only this run's mark is looked at, never another run's on the same
# machine.
#
#   sans-restes.sh [--attente SECONDES] COMMANDE...
#                                  the command's status, or 1 when it left something behind
set -uo pipefail
# shellcheck source=outils/dossier-pair.sh
source "$(dirname "$0")/dossier-pair.sh"

attente=60
if [ "${1:-}" = --attente ]; then
  attente=${2:?"usage : $0 [--attente SECONDES] COMMANDE..."}
  shift 2
fi
SEANCE=$(date +%s%N)-$$
readonly SEANCE

processus_restants() { grep -lsxzF "AURALIN_SEANCE=$SEANCE" /proc/[0-9]*/environ | cut -d/ -f3; }
dossiers_restants() { grep -lsxF "AURALIN_SEANCE=$SEANCE" /tmp/auralin-*.*/garde | sed -e 's|/garde$||'; }
rien_ne_reste() { [ -z "$(processus_restants)$(dossiers_restants)" ]; }

AURALIN_SEANCE=$SEANCE "$@"
statut=$?

attends $((attente * 10)) rien_ne_reste && exit $statut
echo "${0##*/} : la séance de test a laissé :" >&2
for pid in $(processus_restants); do ps -o pid=,args= -p "$pid" >&2; done
for dossier in $(dossiers_restants); do
  echo "  $dossier$([ -f "$dossier/netns" ] && echo " (espace réseau $(cat "$dossier/netns"))")" >&2
done
exit 1
