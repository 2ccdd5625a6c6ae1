#!/usr/bin/env bash
# An X server for the tests: Xvfb on a display number it picks itself (-displayfd), so that tests running
# side by side never share one; no TCP, started and stopped by pid.
#
#   pair-xvfb.sh start        starts it, waits until it accepts clients, and prints
#                             AFFICHAGE=:N  DOSSIER=…  (one per line)
#   pair-xvfb.sh stop DOSSIER stops it, by pid, and removes the folder; does nothing when already stopped
set -euo pipefail

echec() {
  echo "${0##*/} : $*" >&2
  exit 1
}

en_vie() { # pid: the process runs (a zombie counts as gone) and is still our Xvfb
  local etat
  [ -r "/proc/$1/stat" ] || return 1
  etat=$(sed -e 's/^.*) //' "/proc/$1/stat" | cut -d' ' -f1) || return 1
  [ "$etat" != Z ] && [ "$(cat "/proc/$1/comm" 2>/dev/null)" = Xvfb ]
}

arrete() { # folder
  local dossier=$1 pid i
  [ -d "$dossier" ] || return 0
  case "$dossier" in /tmp/auralin-xvfb.*) ;; *) echec "dossier inattendu : $dossier" ;; esac
  if [ -s "$dossier/pid" ]; then
    pid=$(cat "$dossier/pid")
    if en_vie "$pid"; then
      kill -TERM "$pid" 2>/dev/null || true
      for ((i = 0; i < 50; i++)); do en_vie "$pid" || break; sleep 0.1; done
      en_vie "$pid" && kill -KILL "$pid" 2>/dev/null || true
    fi
  fi
  rm -rf "$dossier"
}

demarre() {
  command -v Xvfb >/dev/null 2>&1 || echec "paquet manquant : xvfb (apt-get install -y xvfb)"
  DOSSIER=$(mktemp -d /tmp/auralin-xvfb.XXXXXX)
  trap 'arrete "$DOSSIER" >/dev/null 2>&1 || true' EXIT
  # Xvfb writes the display number to the descriptor once it accepts clients. Two servers starting at the
  # same instant can still both try one display, and the loser gives up: it is started again. A background
  # job of a script is no group leader, so setsid execs in place and $! is Xvfb.
  local essai i
  for ((essai = 0; essai < 3; essai++)); do
    : >"$DOSSIER/affichage"
    setsid Xvfb -displayfd 3 -nolisten tcp -screen 0 640x480x24 3>"$DOSSIER/affichage" </dev/null \
      >/dev/null 2>"$DOSSIER/xvfb.log" &
    echo "$!" >"$DOSSIER/pid"
    for ((i = 0; i < 100; i++)); do
      grep -q '^[0-9][0-9]*$' "$DOSSIER/affichage" 2>/dev/null && break 2
      en_vie "$(cat "$DOSSIER/pid")" || break
      sleep 0.1
    done
    en_vie "$(cat "$DOSSIER/pid")" && break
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
  stop) arrete "${2:?"usage : $0 stop DOSSIER"}" ;;
  *) echo "usage : $0 start | stop DOSSIER" >&2; exit 2 ;;
esac
