#!/usr/bin/env bash
# An mDNS responder for the integration tests: avahi-daemon on a private system bus, both inside a new
# network namespace that holds only `lo`, so that no packet leaves the machine and no daemon of the host is
# touched. Tests publish records with `avahi-publish` inside the namespace, and announce an AirPlay 1
# receiver as AirPlay with the service file that docs/linux.md gives users.
#
#   pair-avahi.sh start                starts the bus and the daemon and prints NETNS=…  DOSSIER=…  BUS=…
#   pair-avahi.sh stop DOSSIER         stops everything by pid, removes the namespace and the folder
#   pair-avahi.sh stop-avahi DOSSIER   stops the daemon only (the bus stays)
#   pair-avahi.sh start-avahi DOSSIER [deux-interfaces]
#                                      starts the daemon again; with deux-interfaces it also uses a veth end
#                                      of the namespace, so that every service is announced twice (once per
#                                      interface)
#   pair-avahi.sh annonce DOSSIER NOM PORT DEVICEID
#                                      announces NOM as "_airplay._tcp" on PORT with that device id
#                                      (AA:BB:CC:DD:EE:FF), through docs/annonce-airplay.service, and waits
#                                      until it is seen
#   pair-avahi.sh retire DOSSIER NOM   withdraws that announcement and waits until it is gone
#
# The system bus stays the same for the namespace's life: libdbus reads the bus address once per process.
#
# Clients must run inside the namespace (`ip netns exec NETNS …`, or setns(2) on /run/netns/NETNS) and
# follow DBUS_SYSTEM_BUS_ADDRESS=BUS. Needs root.
set -euo pipefail
# shellcheck source=outils/espace-avahi.sh
source "$(dirname "$0")/espace-avahi.sh"

demarre() {
  verifie_prerequis
  cree_dossier avahi
  cree_espace
  # A second interface, used by the daemon only when asked.
  local netns
  netns=$(cat "$DOSSIER/netns")
  ip -n "$netns" link add aur0 type veth peer name aur1
  ip -n "$netns" addr add 10.77.0.1/24 dev aur0
  ip -n "$netns" link set aur0 up
  ip -n "$netns" link set aur1 up
  demarre_bus
  demarre_avahi
  trap - EXIT
  cat <<FIN
NETNS=$(cat "$DOSSIER/netns")
DOSSIER=$DOSSIER
BUS=$DBUS_SYSTEM_BUS_ADDRESS
FIN
}

case "${1:-}" in
  start) demarre ;;
  stop) arrete_dossier "${2:?"usage : $0 stop DOSSIER"}" ;;
  stop-avahi) dossier_existant "${2:-}" stop-avahi && arrete_nommes avahi-daemon ;;
  start-avahi)
    dossier_existant "${2:-}" start-avahi
    if [ "${3:-}" = deux-interfaces ]; then echo lo,aur0 >"$DOSSIER/interfaces"; else rm -f "$DOSSIER/interfaces"; fi
    demarre_avahi
    ;;
  annonce) dossier_existant "${2:-}" annonce && annonce_airplay "${3:?}" "${4:?}" "${5:?}" ;;
  retire) dossier_existant "${2:-}" retire && retire_annonce "${3:?}" ;;
  *) echo "usage : $0 start | stop DOSSIER | stop-avahi DOSSIER | start-avahi DOSSIER [deux-interfaces]" \
    "| annonce DOSSIER NOM PORT DEVICEID | retire DOSSIER NOM" >&2; exit 2 ;;
esac
