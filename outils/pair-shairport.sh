#!/usr/bin/env bash
# A real AirPlay 1 receiver for the integration tests: shairport-sync (stdout backend) announced by its own
# avahi-daemon on a private system bus, all three inside a new network namespace that holds only `lo`, so
# that no packet leaves the machine and no daemon of the host is touched.
#
#   pair-shairport.sh start   starts everything, waits until the receiver listens, and prints
#                             NETNS=…  DOSSIER=…  PORT=…  SORTIE=…  JOURNAL=…  BUS=…  (one per line)
#   pair-shairport.sh stop DOSSIER
#                             stops what `start` started there, by pid, removes the namespace and the folder;
#                             does nothing when it is already stopped
#
# Clients must run inside the namespace (`ip netns exec NETNS …`, or setns(2) on /run/netns/NETNS).
# Needs root (network namespaces, a tmpfs for avahi's runtime folder).
set -euo pipefail

readonly PORT=5000
readonly PAQUETS=("dbus-daemon:dbus" "avahi-daemon:avahi-daemon" "shairport-sync:shairport-sync" "ip:iproute2")

echec() {
  echo "pair-shairport : $*" >&2
  exit 1
}

# Fails with the end of a daemon's log, since its folder goes away with the failed start.
echec_journal() { # message log
  echec "$1 : $(tail -n 5 "$2" 2>/dev/null | tr '\n' ' ')"
}

verifie_prerequis() {
  local manquants=() entree
  for entree in "${PAQUETS[@]}"; do
    command -v "${entree%%:*}" >/dev/null 2>&1 || manquants+=("${entree#*:}")
  done
  [ ${#manquants[@]} -eq 0 ] || echec "paquet(s) manquant(s) : ${manquants[*]} (apt-get install -y ${manquants[*]})"
  [ "$(id -u)" -eq 0 ] || echec "il faut être root (espace réseau, tmpfs d'avahi)"
}

# Waits up to $1 tenths of a second for the command that follows to succeed.
attends() {
  local dixiemes=$1 i
  shift
  for ((i = 0; i < dixiemes; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

en_vie() { # pid name: the process runs (a zombie counts as gone) and is still the one we started
  local etat
  [ -r "/proc/$1/stat" ] || return 1
  etat=$(sed -e 's/^.*) //' "/proc/$1/stat" | cut -d' ' -f1) || return 1
  [ "$etat" != Z ] && [ "$(cat "/proc/$1/comm" 2>/dev/null)" = "$2" ]
}
disparu() { ! en_vie "$@"; }

# Starts a daemon in the namespace, in its own session, with none of our descriptors, and records its pid
# (a background job of a script is no group leader, so setsid execs in place and $! is the daemon).
lance() { # name stdout stderr command...
  local nom=$1 sortie=$2 journal=$3
  shift 3
  setsid ip netns exec "$NETNS" "$@" </dev/null >"$sortie" 2>"$journal" &
  echo "$! $nom" >>"$DOSSIER/pids"
}

ecoute() { ip netns exec "$NETNS" bash -c "exec 3<>/dev/tcp/127.0.0.1/$PORT"; }

demarre() {
  verifie_prerequis
  DOSSIER=$(mktemp -d /tmp/auralin-shairport.XXXXXX)
  # The daemons drop root: they must reach the bus socket in here.
  chmod 755 "$DOSSIER"
  NETNS="auralin-sp-${DOSSIER##*.}"
  # Whatever fails from here on leaves nothing behind.
  trap 'arrete "$DOSSIER" >/dev/null 2>&1 || true' EXIT
  echo "$NETNS" >"$DOSSIER/netns"
  : >"$DOSSIER/pids"

  ip netns add "$NETNS"
  ip -n "$NETNS" link set lo up

  lance dbus-daemon /dev/null "$DOSSIER/dbus.log" \
    dbus-daemon --system --nofork --nopidfile --address="unix:path=$DOSSIER/system_bus_socket"
  attends 50 test -S "$DOSSIER/system_bus_socket" || echec_journal "le bus système privé ne démarre pas" "$DOSSIER/dbus.log"
  export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$DOSSIER/system_bus_socket"

  cat >"$DOSSIER/avahi-daemon.conf" <<EOF
[server]
host-name=auralin-pair
use-ipv4=yes
use-ipv6=no
allow-interfaces=lo
enable-dbus=yes
ratelimit-interval-usec=1000000
ratelimit-burst=1000
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
EOF
  # avahi keeps its pid file and socket in /run/avahi-daemon: a tmpfs private to its mount namespace keeps
  # them apart from a host's avahi.
  mkdir -p /run/avahi-daemon
  # shellcheck disable=SC2016 # "$0" is expanded by the inner shell
  lance avahi-daemon /dev/null "$DOSSIER/avahi.log" sh -c \
    'mount -t tmpfs tmpfs /run/avahi-daemon && exec avahi-daemon --no-rlimits -f "$0"' "$DOSSIER/avahi-daemon.conf"
  attends 100 grep -q "Server startup complete" "$DOSSIER/avahi.log" ||
    echec_journal "avahi-daemon ne démarre pas" "$DOSSIER/avahi.log"

  cat >"$DOSSIER/shairport-sync.conf" <<EOF
general = {
  name = "Auralin Test";
  output_backend = "stdout";
  mdns_backend = "avahi";
  port = $PORT;
  udp_port_base = 6001;
  udp_port_range = 10;
};
sessioncontrol = { session_timeout = 20; };
// Its metadata pipe would otherwise be made in /tmp, shared with the host.
metadata = { enabled = "no"; pipe_name = "$DOSSIER/metadata"; };
diagnostics = { log_verbosity = 2; log_output_to = "stderr"; };
EOF
  lance shairport-sync "$DOSSIER/sortie.pcm" "$DOSSIER/shairport.log" \
    shairport-sync -c "$DOSSIER/shairport-sync.conf" -u
  attends 100 ecoute || echec_journal "shairport-sync n'écoute pas sur le port $PORT" "$DOSSIER/shairport.log"

  trap - EXIT
  cat <<EOF
NETNS=$NETNS
DOSSIER=$DOSSIER
PORT=$PORT
SORTIE=$DOSSIER/sortie.pcm
JOURNAL=$DOSSIER/shairport.log
BUS=$DBUS_SYSTEM_BUS_ADDRESS
EOF
  echo "pour arrêter : $0 stop $DOSSIER" >&2
}

arrete() {
  local dossier=${1:?"usage : $0 stop DOSSIER"}
  [ -d "$dossier" ] || return 0
  case "$dossier" in /tmp/auralin-shairport.*) ;; *) echec "dossier inattendu : $dossier" ;; esac
  local pid nom
  # Last started first: shairport-sync, then avahi, then the bus they both use.
  if [ -f "$dossier/pids" ]; then
    tac "$dossier/pids" | while read -r pid nom; do
      en_vie "$pid" "$nom" || continue
      kill -TERM "$pid" 2>/dev/null || true
      attends 50 disparu "$pid" "$nom" || { kill -KILL "$pid" 2>/dev/null || true; attends 20 disparu "$pid" "$nom" || true; }
    done
  fi
  if [ -f "$dossier/netns" ]; then ip netns del "$(cat "$dossier/netns")" 2>/dev/null || true; fi
  rm -rf "$dossier"
}

case "${1:-}" in
  start) demarre ;;
  stop) arrete "${2:-}" ;;
  *) echo "usage : $0 start | stop DOSSIER" >&2; exit 2 ;;
esac
