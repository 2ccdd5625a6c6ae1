#!/usr/bin/env bash
# The CPU that one AirPlay 1 room costs, Auralin against PulseAudio's own RAOP sink, on the same stream
# (a minute of 44.1 kHz stereo) and the same receiver (shairport-sync in a network namespace of its own):
#
#   - Auralin: the whole program streaming to one ALAC room, as bench_Programme's BM_EnDiffusion/1/60 runs it
#     (paplay as the followed app, the room turned on from the panel); the program's process counted.
#   - PulseAudio: a PulseAudio 16 daemon with module-raop-sink pointed at the receiver, fed by paplay; the
#     daemon and paplay counted.
#
# Each is pinned to one core, the same for both; the trials alternate (Auralin, PulseAudio, Auralin…) and the
# medians are kept. Each trial also measures the floor on that core: a thread that only wakes every 8 ms
# (bench_GroupeMoteur's BM_CadenceSeule), what any sender pays for one room on this machine at that moment.
# Prints CPU ms per second of audio for each, Auralin's with and without the sound server's extra work for its
# capture, over PulseAudio's, and each over the floor.
#
#   bench/compare-raop-pulseaudio.sh [BUILD_DIR]     (default build/bench; needs root)
#   environment: COEUR=N (the core, default 7), REPETITIONS=N (default 5), DUREE=S (default 60)
#
# Build first: cmake --preset bench && cmake --build --preset bench --target bench_Programme bench_GroupeMoteur
set -euo pipefail

racine=$(cd "$(dirname "$0")/.." && pwd)
construction=${1:-$racine/build/bench}
readonly coeur=${COEUR:-7} repetitions=${REPETITIONS:-5} duree=${DUREE:-60}
readonly banc="$construction/bench/bench_Programme" cadence="$construction/bench/bench_GroupeMoteur"
tic=$(getconf CLK_TCK)
readonly tic

echec() {
  echo "${0##*/} : $*" >&2
  exit 1
}
[ -x "$banc" ] || echec "$banc absent : construire bench_Programme d'abord"
[ -x "$cadence" ] || echec "$cadence absent : construire bench_GroupeMoteur d'abord"
for entree in sox:sox paplay:pulseaudio-utils pulseaudio:pulseaudio; do
  command -v "${entree%%:*}" >/dev/null || echec "paquet manquant : ${entree#*:}"
done
ls /usr/lib/pulse-*/modules/module-raop-sink.so >/dev/null 2>&1 || echec "paquet manquant : pulseaudio-module-raop"

travail=$(mktemp -d /tmp/auralin-comparaison.XXXXXX)
shairport=""
pulse_pid=""
arrete() {
  if [ -n "$pulse_pid" ]; then kill -TERM "$pulse_pid" 2>/dev/null || true; wait "$pulse_pid" 2>/dev/null || true; fi
  pulse_pid=""
  if [ -n "$shairport" ]; then "$racine/outils/pair-shairport.sh" stop "$shairport" >/dev/null 2>&1 || true; fi
  shairport=""
}
trap 'arrete; rm -rf "$travail"' EXIT

# User and system time of a process, in clock ticks.
ticks() { sed -e 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }

# A sweep on the left and pink noise on the right, without dither: the same bytes for both senders. Auralin's
# file is longer, for the minute it streams after the room is on.
sox -D -n -r 44100 -b 16 -c 2 "$travail/flux.wav" synth "$duree" sine 110-1760 pinknoise vol 0.5
sox -D "$travail/flux.wav" "$travail/flux-long.wav" repeat 2

# The floor: CPU ms per second of a thread that only wakes every 8 ms, on the same core.
mesure_plancher() {
  taskset -c "$coeur" "$cadence" --benchmark_filter='BM_CadenceSeule' --benchmark_format=json 2>/dev/null |
    /usr/bin/python3 -c 'import json, sys; print("%.2f" % json.load(sys.stdin)["benchmarks"][0]["cpu_moteur_ms_par_s"])'
}

# Auralin: the counters of bench_Programme's run, as "cpu played-seconds sound-server-cpu".
mesure_auralin() {
  AURALIN_BANC_COEUR=$coeur AURALIN_BANC_SIGNAL="$travail/flux-long.wav" \
    "$banc" --benchmark_filter="BM_EnDiffusion/pieces:1/secondes:$duree/panneau:0" --benchmark_format=json >"$travail/auralin.json" \
    2>"$travail/auralin.log" || echec "bench_Programme a échoué : $(tail -n 5 "$travail/auralin.log")"
  /usr/bin/python3 - "$travail/auralin.json" <<'FIN'
import json, sys
resultats = json.load(open(sys.argv[1]))["benchmarks"]
if not resultats:
    sys.exit("bench_Programme ne mesure pas cette durée (DUREE=60, ou l'ajouter à ses Args)")
resultat = resultats[0]
if resultat.get("error_occurred"):
    sys.exit("bench_Programme : " + resultat.get("error_message", ""))
# The sound server's extra work for the capture: its CPU while streaming less its CPU for the app alone.
extra = resultat["serveur_son_ms_par_s_audio"] - resultat["serveur_son_sans_capture_ms_par_s_audio"]
print(f'{resultat["cpu_ms_par_s_audio"]:.2f} {resultat["joue_s"]:.1f} {extra:.2f}')
FIN
}

# PulseAudio: its daemon inside the receiver's namespace (the receiver listens on that namespace's loopback),
# the RAOP sink as its default; paplay reaches it by its socket, which is a path, not a network address.
mesure_pulseaudio() {
  local sortie netns port pcm dossier ticks_avant ticks_apres paplay_s
  sortie=$("$racine/outils/pair-shairport.sh" start 2>/dev/null) || echec "shairport-sync ne démarre pas"
  shairport=$(sed -n 's/^DOSSIER=//p' <<<"$sortie")
  netns=$(sed -n 's/^NETNS=//p' <<<"$sortie")
  port=$(sed -n 's/^PORT=//p' <<<"$sortie")
  pcm=$(sed -n 's/^SORTIE=//p' <<<"$sortie")
  dossier="$travail/pulse"
  rm -rf "$dossier"
  mkdir -m 700 "$dossier" "$dossier/run" "$dossier/home"
  cat >"$dossier/serveur.pa" <<FIN
load-module module-native-protocol-unix auth-anonymous=1 socket=$dossier/native
load-module module-raop-sink sink_name=raop server=127.0.0.1:$port protocol=UDP encryption=none codec=ALAC
set-default-sink raop
FIN
  # A background job is no group leader: setsid, taskset, ip netns exec and env exec in place.
  setsid taskset -c "$coeur" ip netns exec "$netns" env XDG_RUNTIME_DIR="$dossier/run" HOME="$dossier/home" \
    pulseaudio -n -F "$dossier/serveur.pa" --daemonize=no --exit-idle-time=-1 --use-pid-file=no --system=no \
    </dev/null >/dev/null 2>"$dossier/pulseaudio.log" &
  pulse_pid=$!
  local i
  for ((i = 0; i < 100; i++)); do
    PULSE_SERVER="unix:$dossier/native" pactl list short sinks 2>/dev/null | grep -q raop && break
    sleep 0.1
  done
  ((i < 100)) || echec "pulseaudio sans sink RAOP : $(tail -n 5 "$dossier/pulseaudio.log")"
  sleep 2
  local octets_avant
  octets_avant=$(stat -c %s "$pcm")
  ticks_avant=$(ticks "$pulse_pid")
  paplay_s=$( { TIMEFORMAT='%3U %3S'; time PULSE_SERVER="unix:$dossier/native" taskset -c "$coeur" \
    paplay -d raop "$travail/flux.wav"; } 2>&1 >/dev/null | tail -n 1 | awk '{ print $1 + $2 }')
  ticks_apres=$(ticks "$pulse_pid")
  sleep 3
  awk -v d=$((ticks_apres - ticks_avant)) -v t="$tic" -v p="$paplay_s" -v s="$duree" \
    -v o=$(($(stat -c %s "$pcm") - octets_avant)) \
    'BEGIN { printf "%.2f %.1f\n", (1000 * d / t + 1000 * p) / s, o / 4 / 44100 }'
  arrete
}

mediane() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "Cœur $coeur ; machine : $(getconf _NPROCESSORS_ONLN) cœurs, charge $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Ce qui tourne par ailleurs (le plus gourmand, avec son cœur) :"
ps -eo pcpu,psr,comm --sort=-pcpu | awk '$3 != "ps"' | head -n 10
auralin=()
serveur=()
pulse=()
plancher=()
chemin=()
for ((r = 1; r <= repetitions; r++)); do
  # Not in a command substitution: its subshell would leave the peers to the trap of no one.
  mesure_auralin >"$travail/a"
  mesure_pulseaudio >"$travail/p"
  f=$(mesure_plancher)
  read -r a joue_a serveur_a <"$travail/a"
  read -r p joue_p <"$travail/p"
  echo "essai $r : Auralin $a ms/s ($joue_a s jouées ; travail de plus du serveur de son pour sa capture : $serveur_a ms/s)," \
    "PulseAudio $p ms/s ($joue_p s jouées) ; plancher $f ms/s"
  auralin+=("$a")
  serveur+=("$serveur_a")
  pulse+=("$p")
  plancher+=("$f")
  chemin+=("$(awk -v a="$a" -v s="$serveur_a" 'BEGIN { printf "%.2f", a + s }')")
done
ma=$(mediane "${auralin[@]}")
mc=$(mediane "${chemin[@]}")
mp=$(mediane "${pulse[@]}")
mf=$(mediane "${plancher[@]}")
echo "Médiane sur $repetitions essais, CPU par seconde d'audio :"
echo "  Auralin, une pièce ALAC (le processus)                      : $ma ms"
echo "  travail de plus du serveur de son pour la capture d'Auralin : $(mediane "${serveur[@]}") ms"
echo "  Auralin + ce travail (tout le chemin)                       : $mc ms"
echo "  PulseAudio, module-raop-sink (démon + paplay)               : $mp ms"
echo "  plancher (un fil qui ne fait que se réveiller toutes les 8 ms) : $mf ms"
awk -v a="$ma" -v c="$mc" -v p="$mp" -v f="$mf" 'BEGIN {
  printf "  Auralin / PulseAudio : %.2f ; tout le chemin / PulseAudio : %.2f\n", a / p, c / p
  printf "  Auralin / plancher : %.2f ; PulseAudio / plancher : %.2f\n", a / f, p / f }'
echo "Charge à la fin : $(cut -d' ' -f1-3 /proc/loadavg)"
