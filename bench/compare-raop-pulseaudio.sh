#!/usr/bin/env bash
# The CPU that one AirPlay 1 room costs, Auralin on PulseAudio against PulseAudio's own RAOP sink
# (module-raop-sink, ALAC over UDP, no encryption) on the same receiver: see comparaison-raop.sh.
# Prints CPU ms per second of audio for each, Auralin's with and without the sound server's extra work for
# its capture, over PulseAudio's (its daemon and paplay), and each over the floor.
#
#   bench/compare-raop-pulseaudio.sh [BUILD_DIR]     (default build/bench; needs root)
#   environment: COEUR=N (the core, default 7), REPETITIONS=N (default 5), DUREE=S (default 60)
#
# Build first: cmake --preset bench && cmake --build --preset bench --target bench_Programme bench_GroupeMoteur
set -euo pipefail

readonly SON=pulseaudio NOM_REFERENCE="PulseAudio, module-raop-sink (démon + paplay)"
readonly PAQUETS_REFERENCE="pulseaudio:pulseaudio"
# shellcheck source=bench/comparaison-raop.sh
source "$(dirname "$0")/comparaison-raop.sh"
ls /usr/lib/pulse-*/modules/module-raop-sink.so >/dev/null 2>&1 || echec "paquet manquant : pulseaudio-module-raop"

# A PulseAudio 16 daemon with the RAOP sink as its default, in the receiver's namespace.
demarre_reference() {
  local dossier="$travail/pulse"
  rm -rf "$dossier"
  mkdir -m 700 "$dossier" "$dossier/run" "$dossier/home"
  cat >"$dossier/serveur.pa" <<FIN
load-module module-native-protocol-unix auth-anonymous=1 socket=$dossier/native
load-module module-raop-sink sink_name=raop server=127.0.0.1:$PORT protocol=UDP encryption=none codec=ALAC
set-default-sink raop
FIN
  # A background job is no group leader: setsid, taskset, ip netns exec and env exec in place.
  setsid taskset -c "$coeur" ip netns exec "$NETNS" env XDG_RUNTIME_DIR="$dossier/run" HOME="$dossier/home" \
    pulseaudio -n -F "$dossier/serveur.pa" --daemonize=no --exit-idle-time=-1 --use-pid-file=no --system=no \
    </dev/null >/dev/null 2>"$dossier/pulseaudio.log" &
  DEMONS_REFERENCE=$!
  PULSE_REFERENCE="unix:$dossier/native"
}

arrete_reference() {
  kill -TERM "$DEMONS_REFERENCE" 2>/dev/null || true
  wait "$DEMONS_REFERENCE" 2>/dev/null || true
}

compare
