#!/usr/bin/env bash
# The CPU that one AirPlay 1 room costs, Auralin on PipeWire against PipeWire's own RAOP sink
# (libpipewire-module-raop-sink, ALAC over UDP, no encryption) on the same receiver: see comparaison-raop.sh.
# Both count PipeWire's three daemons (pipewire, pipewire-pulse, WirePlumber); the reference also paplay,
# which plays to the RAOP sink through pipewire-pulse. Prints CPU ms per second of audio for each, Auralin's
# with and without the sound server's extra work for its capture, over the reference, and each over the floor.
#
#   bench/compare-raop-pipewire.sh [BUILD_DIR]     (default build/bench; needs root)
#   environment: COEUR=N (the core, default 7), REPETITIONS=N (default 5), DUREE=S (default 60)
#
# Build first: cmake --preset bench && cmake --build --preset bench --target bench_Programme bench_GroupeMoteur
set -euo pipefail

readonly SON=pipewire NOM_REFERENCE="PipeWire, module-raop-sink (pipewire + pipewire-pulse + WirePlumber + paplay)"
readonly PAQUETS_REFERENCE="pipewire:pipewire pipewire-pulse:pipewire-pulse wireplumber:wireplumber"
# shellcheck source=bench/comparaison-raop.sh
source "$(dirname "$0")/comparaison-raop.sh"
ls /usr/lib/*/pipewire-0.3/libpipewire-module-raop-sink.so >/dev/null 2>&1 ||
  echec "paquet manquant : libpipewire-0.3-modules (module-raop-sink)"

dossier_pipewire=""

# The test peer's PipeWire with a RAOP sink "raop" more, in the receiver's namespace.
demarre_reference() {
  local sortie
  cat >"$travail/raop.conf" <<FIN
context.modules = [
  { name = libpipewire-module-raop-sink
    args = { raop.hostname = "127.0.0.1" raop.port = $PORT raop.transport = "udp" raop.encryption.type = "none"
             raop.audio.codec = "ALAC" node.name = "raop" node.description = "raop" } }
]
FIN
  sortie=$(taskset -c "$coeur" ip netns exec "$NETNS" "$racine/outils/pair-pipewire.sh" start conf="$travail/raop.conf") ||
    echec "PipeWire ne démarre pas"
  dossier_pipewire=$(sed -n 's/^DOSSIER=//p' <<<"$sortie")
  PULSE_REFERENCE=$(sed -n 's/^SERVEUR=//p' <<<"$sortie")
  DEMONS_REFERENCE=$(awk '$2 == "pipewire" || $2 == "pipewire-pulse" || $2 == "wireplumber" { printf "%s ", $1 }' \
    "$dossier_pipewire/pids")
}

arrete_reference() {
  "$racine/outils/pair-pipewire.sh" stop "$dossier_pipewire"
}

compare
