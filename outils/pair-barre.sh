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
# shellcheck source=outils/dossier-pair.sh
source "$(dirname "$0")/dossier-pair.sh"

fenetre_listee() { xwininfo -display "$AFFICHAGE" -root -tree | grep -q "$1"; }

hote_inscrit() {
  dbus-send --bus="$BUS" --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
    org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
    string:IsStatusNotifierHostRegistered 2>/dev/null | grep -q "boolean true"
}

inscrit_ou_parti() { hote_inscrit || disparu "$(pid_de gtk-sni-tray-standalone)" gtk-sni-tray-standalone; }

demarre() {
  local genre=$1 fond=${3:-}
  AFFICHAGE=$2
  case "$fond" in '' | [0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F]) ;;
    *) echec "couleur de fond invalide : $fond (six chiffres hexadécimaux)" ;; esac
  cree_dossier barre
  case "$genre" in
    xembed)
      command -v trayer >/dev/null 2>&1 || echec "paquet manquant : trayer"
      # trayer paints its tint only as a "transparent" bar: at alpha 0 that is the tint, opaque.
      local teinte=(--transparent false)
      if [ -n "$fond" ]; then teinte=(--transparent true --alpha 0 --tint "0x$fond"); fi
      DISPLAY=$AFFICHAGE lance trayer /dev/null "$DOSSIER/barre.log" trayer --edge top --align right \
        --widthtype request --height 24 --SetDockType true "${teinte[@]}"
      attends 100 fenetre_listee '"panel"' || echec "trayer ne démarre pas : $(tail -n 3 "$DOSSIER/barre.log")"
      ;;
    sni)
      command -v gtk-sni-tray-standalone >/dev/null 2>&1 || echec "paquet manquant : haskell-gtk-sni-tray-utils"
      lance dbus-daemon "$DOSSIER/bus.adresse" "$DOSSIER/bus.log" dbus-daemon --session --nofork --nopidfile \
        --print-address=1 --address="unix:path=$DOSSIER/bus"
      attends 100 test -s "$DOSSIER/bus.adresse" || echec "dbus-daemon ne démarre pas"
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
        lance gtk-sni-tray-standalone /dev/null "$DOSSIER/barre.log" env "${theme[@]}" DISPLAY="$AFFICHAGE" \
          DBUS_SESSION_BUS_ADDRESS="$BUS" NO_AT_BRIDGE=1 gtk-sni-tray-standalone --watcher --top --end --size 24 \
          --length '1 % 4'
        attends 150 inscrit_ou_parti
        hote_inscrit && break
        arrete_nommes gtk-sni-tray-standalone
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
  stop) arrete_dossier "${2:?"usage : $0 stop DOSSIER"}" ;;
  *) echo "usage : $0 start xembed|sni AFFICHAGE [FOND] | stop DOSSIER" >&2; exit 2 ;;
esac
