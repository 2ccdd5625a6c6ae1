#!/usr/bin/env bash
# A system tray on an X display, for the tests of the tray icon and its panel:
#   xembed  trayer, the XEmbed tray (it tells where each icon is), at the top right of the screen;
#   sni     a private session bus and gtk-sni-tray-standalone with its own StatusNotifierWatcher, at the top
#           right (a StatusNotifierItem host: it gives no icon geometry, a click activates the icon).
# Started and stopped by pid.
#
#   pair-barre.sh start xembed|sni AFFICHAGE [FOND]
#                                              starts it, waits until it is ready, and prints
#                                              DOSSIER=…  and, for sni, BUS=… (one per line); FOND is the
#                                              bar's colour as six hex digits (000000 for a black bar), by
#                                              default GTK's own
#   pair-barre.sh stop DOSSIER                 stops it, by pid, and removes the folder
set -euo pipefail

echec() {
  echo "${0##*/} : $*" >&2
  exit 1
}

en_vie() { # pid: the process runs (a zombie counts as gone)
  local etat
  [ -r "/proc/$1/stat" ] || return 1
  etat=$(sed -e 's/^.*) //' "/proc/$1/stat" | cut -d' ' -f1) || return 1
  [ "$etat" != Z ]
}

arrete_pid() { # file holding a pid
  local pid i
  [ -s "$1" ] || return 0
  pid=$(cat "$1")
  en_vie "$pid" || return 0
  kill -TERM "$pid" 2>/dev/null || true
  for ((i = 0; i < 50; i++)); do en_vie "$pid" || return 0; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
}

arrete() { # folder
  local dossier=$1
  [ -d "$dossier" ] || return 0
  case "$dossier" in /tmp/auralin-barre.*) ;; *) echec "dossier inattendu : $dossier" ;; esac
  arrete_pid "$dossier/barre.pid"
  arrete_pid "$dossier/bus.pid"
  rm -rf "$dossier"
}

attends() { # seconds, command...: until the command succeeds
  local limite=$1 i
  shift
  for ((i = 0; i < limite * 10; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

fenetre_listee() { xwininfo -display "$AFFICHAGE" -root -tree | grep -q "$1"; }

hote_inscrit() {
  dbus-send --bus="$BUS" --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
    org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
    string:IsStatusNotifierHostRegistered 2>/dev/null | grep -q "boolean true"
}

inscrit_ou_parti() { hote_inscrit || ! en_vie "$(cat "$DOSSIER/barre.pid")"; }

demarre() {
  local genre=$1 fond=${3:-}
  AFFICHAGE=$2
  case "$fond" in '' | [0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F]) ;;
    *) echec "couleur de fond invalide : $fond (six chiffres hexadécimaux)" ;; esac
  DOSSIER=$(mktemp -d /tmp/auralin-barre.XXXXXX)
  trap 'arrete "$DOSSIER" >/dev/null 2>&1 || true' EXIT
  case "$genre" in
    xembed)
      command -v trayer >/dev/null 2>&1 || echec "paquet manquant : trayer"
      # trayer paints its tint only as a "transparent" bar: at alpha 0 that is the tint, opaque.
      local teinte=(--transparent false)
      if [ -n "$fond" ]; then teinte=(--transparent true --alpha 0 --tint "0x$fond"); fi
      DISPLAY=$AFFICHAGE setsid trayer --edge top --align right --widthtype request --height 24 --SetDockType true \
        "${teinte[@]}" </dev/null >"$DOSSIER/barre.log" 2>&1 &
      echo "$!" >"$DOSSIER/barre.pid"
      attends 10 fenetre_listee '"panel"' || echec "trayer ne démarre pas : $(tail -n 3 "$DOSSIER/barre.log")"
      ;;
    sni)
      command -v gtk-sni-tray-standalone >/dev/null 2>&1 || echec "paquet manquant : haskell-gtk-sni-tray-utils"
      setsid dbus-daemon --session --nofork --nopidfile --print-address=1 \
        --address="unix:path=$DOSSIER/bus" </dev/null >"$DOSSIER/bus.adresse" 2>"$DOSSIER/bus.log" &
      echo "$!" >"$DOSSIER/bus.pid"
      attends 10 test -s "$DOSSIER/bus.adresse" || echec "dbus-daemon ne démarre pas"
      BUS=$(head -n 1 "$DOSSIER/bus.adresse")
      local theme=()
      if [ -n "$fond" ]; then
        # A GTK theme of its own, whose one rule paints the whole bar in that colour.
        mkdir -p "$DOSSIER/donnees/themes/auralin-barre/gtk-3.0"
        echo "* { background-color: #$fond; background-image: none; }" \
          >"$DOSSIER/donnees/themes/auralin-barre/gtk-3.0/gtk.css"
        theme=(XDG_DATA_HOME="$DOSSIER/donnees" GTK_THEME=auralin-barre)
      fi
      # Its host may ask its own watcher to register it before the watcher has exported its object (seen on a
      # busy 2-core machine: UnknownObject, and the program exits): it is then started again.
      local essai
      for essai in 1 2 3; do
        env "${theme[@]}" DISPLAY="$AFFICHAGE" DBUS_SESSION_BUS_ADDRESS="$BUS" NO_AT_BRIDGE=1 setsid gtk-sni-tray-standalone \
          --watcher --top --end --size 24 --length '1 % 4' </dev/null >"$DOSSIER/barre.log" 2>&1 &
        echo "$!" >"$DOSSIER/barre.pid"
        attends 15 inscrit_ou_parti
        hote_inscrit && break
        arrete_pid "$DOSSIER/barre.pid"
      done
      hote_inscrit || echec "gtk-sni-tray-standalone ne démarre pas ($essai essais) : $(tail -n 3 "$DOSSIER/barre.log")"
      echo "BUS=$BUS"
      ;;
    *) echec "genre inconnu : $genre (xembed ou sni)" ;;
  esac
  trap - EXIT
  echo "DOSSIER=$DOSSIER"
  echo "pour arrêter : $0 stop $DOSSIER" >&2
}

case "${1:-}" in
  start) demarre "${2:?"usage : $0 start xembed|sni AFFICHAGE [FOND]"}" "${3:?"usage : $0 start xembed|sni AFFICHAGE [FOND]"}" "${4:-}" ;;
  stop) arrete "${2:?"usage : $0 stop DOSSIER"}" ;;
  *) echo "usage : $0 start xembed|sni AFFICHAGE [FOND] | stop DOSSIER" >&2; exit 2 ;;
esac
