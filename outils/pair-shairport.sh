#!/usr/bin/env bash
# A real AirPlay 1 receiver for the integration tests: shairport-sync (stdout backend) announced by its own
# avahi-daemon on a private system bus, all three inside a new network namespace that holds only `lo`, so
# that no packet leaves the machine and no daemon of the host is touched.
#
#   pair-shairport.sh start [volume-fixe] [mot-de-passe=TEXTE] [interruption] [recepteurs=N]
#                             starts everything, waits until the receiver listens, and prints
#                             NETNS=…  DOSSIER=…  PORT=…  SORTIE=…  JOURNAL=…  BUS=…  (one per line)
#                             (volume-fixe: it plays at full scale whatever volume it is sent;
#                             mot-de-passe=TEXTE: senders must give that password, letters and digits only;
#                             interruption: a second sender takes the receiver from the one playing;
#                             recepteurs=N: N receivers (1 to 9) in the same namespace, the Kth beyond the
#                             first named "Auralin Test K" and printed as PORTK=…  SORTIEK=…  JOURNALK=…)
#   pair-shairport.sh annonce DOSSIER NOM PORT DEVICEID
#                             announces NOM as "_airplay._tcp" on PORT with that device id, through
#                             docs/annonce-airplay.service as docs/linux.md tells users (shairport-sync 3.3.8
#                             announces "_raop._tcp" only, which Auralin does not list alone); waits until seen
#   pair-shairport.sh retire DOSSIER NOM
#                             withdraws that announcement and waits until it is gone
#   pair-shairport.sh interromps DOSSIER
#                             stops the receivers and waits until their "_raop._tcp" announcements are gone
#   pair-shairport.sh reprends DOSSIER
#                             starts them again with the same settings and waits until they listen; their
#                             announcements come about a second later, once avahi has probed their names
#   pair-shairport.sh stop DOSSIER
#                             stops what `start` started there, by pid, removes the namespace and the folder;
#                             does nothing when it is already stopped
#
# Clients must run inside the namespace (`ip netns exec NETNS …`, or setns(2) on /run/netns/NETNS).
# Needs root (network namespaces, a tmpfs for avahi's runtime folder).
set -euo pipefail
# shellcheck source=outils/espace-avahi.sh
source "$(dirname "$0")/espace-avahi.sh"

readonly PORT=5000

ecoute() { ip netns exec "$(cat "$DOSSIER/netns")" bash -c "exec 3<>/dev/tcp/127.0.0.1/$1"; }

# The Kth receiver: its own name, RTSP port and UDP ports, output and log (the first keeps the plain names),
# added to what `start` prints as PORTk=…  SORTIEk=…  JOURNALk=….
RECEPTEURS_ANNONCES=""
demarre_recepteur() { # k volume-fixe mot-de-passe interruption
  local k=$1 VOLUME_FIXE=$2 MOT_DE_PASSE=$3 INTERRUPTION=$4 suffixe nom="Auralin Test"
  suffixe=$(suffixe_recepteur "$k")
  [ -z "$suffixe" ] || nom="Auralin Test $k"
  local port=$((PORT + k - 1))
  cat >"$DOSSIER/shairport-sync$suffixe.conf" <<FIN
general = {
  name = "$nom";
  output_backend = "stdout";
  mdns_backend = "avahi";
  port = $port;
  udp_port_base = $((6001 + 10 * (k - 1)));
  udp_port_range = 10;
  ignore_volume_control = "$VOLUME_FIXE";
$([ -n "$MOT_DE_PASSE" ] && echo "  password = \"$MOT_DE_PASSE\";")
};
sessioncontrol = { session_timeout = 20; allow_session_interruption = "$INTERRUPTION"; };
// Its metadata pipe would otherwise be made in /tmp, shared with the host.
metadata = { enabled = "no"; pipe_name = "$DOSSIER/metadata$suffixe"; };
diagnostics = { log_verbosity = 2; log_output_to = "stderr"; };
FIN
  lance_recepteur "$k"
  RECEPTEURS_ANNONCES+="PORT$suffixe=$port"$'\n'"SORTIE$suffixe=$DOSSIER/sortie$suffixe.pcm"$'\n'
  RECEPTEURS_ANNONCES+="JOURNAL$suffixe=$DOSSIER/shairport$suffixe.log"$'\n'
}

# What the Kth receiver's files are suffixed with: nothing for the first.
suffixe_recepteur() { # k
  if [ "$1" -gt 1 ]; then echo "$1"; fi
}

# Starts the Kth receiver from its settings file and waits until it listens (each start writes a new output
# and log). Its announcement comes later: avahi first probes its name.
lance_recepteur() { # k
  local suffixe port=$((PORT + $1 - 1))
  suffixe=$(suffixe_recepteur "$1")
  lance shairport-sync "$DOSSIER/sortie$suffixe.pcm" "$DOSSIER/shairport$suffixe.log" \
    shairport-sync -c "$DOSSIER/shairport-sync$suffixe.conf" -u
  attends 100 ecoute "$port" ||
    echec_journal "shairport-sync n'écoute pas sur le port $port" "$DOSSIER/shairport$suffixe.log"
}

aucun_raop() {
  ! ip netns exec "$(cat "$DOSSIER/netns")" avahi-browse -pt _raop._tcp 2>/dev/null | grep -q '^+'
}

interromps() {
  arrete_nommes shairport-sync
  attends 100 aucun_raop || echec "une annonce _raop._tcp reste après l'arrêt des récepteurs"
}

reprends() {
  local k=1
  while [ -f "$DOSSIER/shairport-sync$(suffixe_recepteur "$k").conf" ]; do
    lance_recepteur "$k"
    k=$((k + 1))
  done
}

demarre() {
  local VOLUME_FIXE=no MOT_DE_PASSE="" INTERRUPTION=no RECEPTEURS=1 option
  for option in "$@"; do
    case "$option" in
      volume-fixe) VOLUME_FIXE=yes ;;
      mot-de-passe=*) MOT_DE_PASSE=${option#mot-de-passe=} ;;
      interruption) INTERRUPTION=yes ;;
      recepteurs=[1-9]) RECEPTEURS=${option#recepteurs=} ;;
      *) echo "option inconnue : $option" >&2; exit 2 ;;
    esac
  done
  # The password goes into the config file between quotes: nothing there may end them.
  [[ "$MOT_DE_PASSE" =~ ^[[:alnum:]]*$ ]] || { echo "mot de passe hors lettres et chiffres" >&2; exit 2; }
  verifie_prerequis "shairport-sync:shairport-sync"
  cree_dossier shairport
  cree_espace
  demarre_bus
  demarre_avahi

  local k
  for ((k = 1; k <= RECEPTEURS; k++)); do
    demarre_recepteur "$k" "$VOLUME_FIXE" "$MOT_DE_PASSE" "$INTERRUPTION"
  done

  trap - EXIT
  cat <<FIN
NETNS=$(cat "$DOSSIER/netns")
DOSSIER=$DOSSIER
BUS=$DBUS_SYSTEM_BUS_ADDRESS
FIN
  printf '%s' "$RECEPTEURS_ANNONCES"
  echo "pour arrêter : $0 stop $DOSSIER" >&2
}

case "${1:-}" in
  start) shift; demarre "$@" ;;
  stop) arrete_dossier "${2:?"usage : $0 stop DOSSIER"}" ;;
  annonce) dossier_existant "${2:-}" annonce && annonce_airplay "${3:?}" "${4:?}" "${5:?}" ;;
  retire) dossier_existant "${2:-}" retire && retire_annonce "${3:?}" ;;
  interromps) dossier_existant "${2:-}" interromps && interromps ;;
  reprends) dossier_existant "${2:-}" reprends && reprends ;;
  *) echo "usage : $0 start | stop DOSSIER | annonce DOSSIER NOM PORT DEVICEID | retire DOSSIER NOM |" \
       "interromps DOSSIER | reprends DOSSIER" >&2; exit 2 ;;
esac
