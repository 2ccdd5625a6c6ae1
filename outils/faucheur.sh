#!/usr/bin/env bash
# The reaper of one test process (tests/commun/Faucheur.hpp starts it). Its standard input is a pipe whose
# write end the test's process alone holds: the input ends when that process ends, however it ends. Then
# what the test left is stopped:
#   - every process whose environment carries the test's mark, AURALIN_GARDE=MARQUE, which everything the
#     test started inherited, and everything those started (peers, players, the program under test, a peer
#     script still starting its daemons);
#   - every process inside the network namespace of a peer folder that carries the mark (avahi-daemon
#     writes its process title over its environment);
# TERM first (a frozen process is woken to take it), then KILL for what stays; then each such folder is
# stopped as its script's `stop` does, its namespace with it. Each process and folder it stops is said on
# its standard error, the test's own: a test that ended well has stopped everything itself, and nothing
# is said.
#
#   faucheur.sh MARQUE     (its input: the test's pipe; it runs without the mark, as what it runs does)
set -uo pipefail
# shellcheck source=outils/dossier-pair.sh
source "$(dirname "$0")/dossier-pair.sh"

readonly MARQUE=${1:?"usage : $0 MARQUE"}

# ctest closes the test's output once it has killed it for its time-out: what is said then is lost, and the
# work goes on.
trap '' PIPE
dit() { echo "faucheur : $*" >&2; }

# What follows runs after every test that started something, most often to find nothing: it starts no
# command but one grep.
shopt -s nullglob

# The peer folders that carry the mark, in DOSSIERS.
dossiers_marques() {
  local garde ligne
  DOSSIERS=()
  for garde in /tmp/auralin-*.*/garde; do
    while read -r ligne; do
      [ "$ligne" = "AURALIN_GARDE=$MARQUE" ] && DOSSIERS+=("${garde%/garde}")
    done 2>/dev/null <"$garde"
  done
}

# What the test left, in RESTES ("pid name" each).
restes() {
  local -A vus=()
  local environnement dossier espace pid nom
  for environnement in $(grep -lsxzF "AURALIN_GARDE=$MARQUE" /proc/[0-9]*/environ); do
    pid=${environnement#/proc/}
    vus[${pid%/environ}]=1
  done
  dossiers_marques
  for dossier in "${DOSSIERS[@]}"; do
    read -r espace 2>/dev/null <"$dossier/netns" || continue
    for pid in $(ip netns pids "$espace" 2>/dev/null); do vus[$pid]=1; done
  done
  RESTES=()
  for pid in "${!vus[@]}"; do
    [ "$pid" != $$ ] && read -r nom 2>/dev/null <"/proc/$pid/comm" && en_vie "$pid" "$nom" && RESTES+=("$pid $nom")
  done
}

tous_disparus() { # "pid name"...
  local reste
  for reste in "$@"; do
    # shellcheck disable=SC2086 # "pid name", split on purpose
    disparu $reste || return 1
  done
}

# The wait and what follows it, in one function that the last line calls: bash reads a script as it runs
# it, and this file rewritten in place while a test runs (an editor, a copy over it) would otherwise be read
# on from the middle by the reapers still waiting.
fauche() {
  local pids reste dossier
  # The test never writes: this ends with its process.
  while read -r _; do :; done

  # A peer script still running may start one more daemon between a look and the signals: looked again.
  for _ in 1 2 3; do
    restes
    [ ${#RESTES[@]} -eq 0 ] && break
    pids=()
    for reste in "${RESTES[@]}"; do
      dit "${reste#* } (${reste%% *}) laissé par le test $MARQUE, arrêté"
      pids+=("${reste%% *}")
    done
    kill -TERM "${pids[@]}" 2>/dev/null
    kill -CONT "${pids[@]}" 2>/dev/null
    attends 50 tous_disparus "${RESTES[@]}" && continue
    kill -KILL "${pids[@]}" 2>/dev/null
    attends 20 tous_disparus "${RESTES[@]}"
  done

  dossiers_marques
  for dossier in "${DOSSIERS[@]}"; do
    dit "dossier $dossier laissé par le test $MARQUE, retiré"
    arrete_dossier "$dossier"
  done
}

fauche; exit
