# shellcheck shell=bash
# Sourced by the peer scripts that need a network namespace: one holding only `lo`, a private system bus and
# an avahi-daemon inside it, started and stopped by pid. Nothing of the host is touched: the namespace keeps
# mDNS on loopback and avahi's runtime folder is a tmpfs private to its mount namespace.
#
# The caller makes its folder with `cree_dossier` before calling these functions.

# shellcheck source=outils/dossier-pair.sh
source "$(dirname "${BASH_SOURCE[0]}")/dossier-pair.sh"

verifie_prerequis() { # "command:package"...
  local manquants=() entree
  for entree in "dbus-daemon:dbus" "avahi-daemon:avahi-daemon" "ip:iproute2" "$@"; do
    command -v "${entree%%:*}" >/dev/null 2>&1 || manquants+=("${entree#*:}")
  done
  [ ${#manquants[@]} -eq 0 ] || echec "paquet(s) manquant(s) : ${manquants[*]} (apt-get install -y ${manquants[*]})"
  [ "$(id -u)" -eq 0 ] || echec "il faut être root (espace réseau, tmpfs d'avahi)"
}

# The namespace with `lo` up, named after the folder.
cree_espace() {
  # The daemons drop root: they must reach the bus socket in here.
  chmod 755 "$DOSSIER"
  echo "auralin-${DOSSIER##*.}" >"$DOSSIER/netns"
  ip netns add "$(cat "$DOSSIER/netns")"
  ip -n "$(cat "$DOSSIER/netns")" link set lo up
}

# A folder where `start` started a namespace: DOSSIER and the bus address set from it.
dossier_existant() { # folder sub-command
  DOSSIER=${1:?"usage : $0 $2 DOSSIER …"}
  [ -f "$DOSSIER/netns" ] || echec "pas d'espace démarré dans $DOSSIER"
  export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$DOSSIER/system_bus_socket"
}

demarre_bus() {
  lance dbus-daemon /dev/null "$DOSSIER/dbus.log" \
    dbus-daemon --system --nofork --nopidfile --address="unix:path=$DOSSIER/system_bus_socket"
  attends 50 test -S "$DOSSIER/system_bus_socket" || echec_journal "le bus système privé ne démarre pas" "$DOSSIER/dbus.log"
  export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$DOSSIER/system_bus_socket"
}

# The interfaces avahi uses are those listed in $DOSSIER/interfaces (`lo` when there is no such file). Its
# static services are read from $DOSSIER/services, mounted over /etc/avahi/services in its own mount
# namespace: the host's folder is neither read nor written.
demarre_avahi() {
  local interfaces=lo
  [ -f "$DOSSIER/interfaces" ] && interfaces=$(cat "$DOSSIER/interfaces")
  cat >"$DOSSIER/avahi-daemon.conf" <<FIN
[server]
host-name=auralin-pair
use-ipv4=yes
use-ipv6=no
allow-interfaces=$interfaces
enable-dbus=yes
ratelimit-interval-usec=1000000
ratelimit-burst=1000
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
FIN
  mkdir -p /run/avahi-daemon /etc/avahi/services "$DOSSIER/services"
  # Each start writes a new log, so that "startup complete" is this start's.
  local journal
  journal="$DOSSIER/avahi.$(date +%s%N).log"
  # shellcheck disable=SC2016 # "$0" and "$1" are expanded by the inner shell
  lance avahi-daemon /dev/null "$journal" sh -c \
    'mount -t tmpfs tmpfs /run/avahi-daemon && mount --bind "$1" /etc/avahi/services &&
     exec avahi-daemon --no-rlimits -f "$0"' \
    "$DOSSIER/avahi-daemon.conf" "$DOSSIER/services"
  attends 100 grep -q "Server startup complete" "$journal" || echec_journal "avahi-daemon ne démarre pas" "$journal"
}

# Whether avahi-daemon in the namespace announces a service of `type` named `nom` (true) or not (false).
annonce_vue() { # type name true|false
  local echappe=${2// /\\032}
  if ip netns exec "$(cat "$DOSSIER/netns")" avahi-browse -pt "$1" 2>/dev/null | cut -d';' -f4 | grep -qxF "$echappe"; then
    [ "$3" = true ]
  else
    [ "$3" = false ]
  fi
}

# The avahi service file of a receiver that announces AirPlay 1 only, for the daemon in the namespace. It is
# docs/annonce-airplay.service, the file docs/linux.md gives users, filled in as it tells them to.
fichier_annonce() { echo "$DOSSIER/services/airplay-$(echo "$1" | tr -c '[:alnum:]\n' '-').service"; }

# avahi-daemon reads its static services again on SIGHUP.
avahi_relit() {
  local pid nom
  while read -r pid nom; do
    if [ "$nom" = avahi-daemon ] && en_vie "$pid" "$nom"; then kill -HUP "$pid"; fi
  done <"$DOSSIER/pids"
}

annonce_airplay() { # name port device-id
  local nom=$1 port=$2 id=$3
  [[ "$nom" =~ ^[[:alnum:]\ ._-]+$ ]] || echec "nom hors lettres, chiffres, espaces, points et tirets : $nom"
  [[ "$port" =~ ^[0-9]+$ ]] || echec "port invalide : $port"
  [[ "$id" =~ ^([0-9A-Fa-f]{2}:){5}[0-9A-Fa-f]{2}$ ]] || echec "identifiant invalide : $id (AA:BB:CC:DD:EE:FF)"
  sed -e "s/@NOM@/$nom/" -e "s/@PORT@/$port/" -e "s/@DEVICEID@/$id/" \
    "$(dirname "${BASH_SOURCE[0]}")/../docs/annonce-airplay.service" >"$(fichier_annonce "$nom")"
  avahi_relit
  attends 100 annonce_vue _airplay._tcp "$nom" true || echec "« $nom » n'est pas annoncé en _airplay._tcp"
}

retire_annonce() { # name
  rm -f "$(fichier_annonce "$1")"
  avahi_relit
  attends 100 annonce_vue _airplay._tcp "$1" false || echec "« $1 » reste annoncé en _airplay._tcp"
}
