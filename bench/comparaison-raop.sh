# shellcheck shell=bash
# The comparison of one AirPlay 1 room's CPU, Auralin against a sound server's own RAOP sink, shared by
# compare-raop-pulseaudio.sh and compare-raop-pipewire.sh: sourced, never run by itself.
#
# The caller sets, before sourcing:
#   SON                 the sound server both senders run on ("pulseaudio" or "pipewire")
#   NOM_REFERENCE       how the summary names the reference path
#   PAQUETS_REFERENCE   "command:package" pairs the reference needs beyond sox and paplay
# and defines, before calling `compare`:
#   demarre_reference   starts the server with its RAOP sink "raop" pointed at the receiver of the variables
#                       NETNS and PORT, every thread on core $coeur; sets PULSE_REFERENCE (the server's
#                       address) and DEMONS_REFERENCE (its daemons' pids); `arrete_reference` stops it.
#
# Both are measured on the same stream (DUREE seconds of 44.1 kHz stereo) and the same receiver
# (shairport-sync in a network namespace of its own):
#   - Auralin: the whole program streaming to one ALAC room, as bench_Programme's BM_EnDiffusion/1/60 runs it
#     on that server (paplay as the followed app, the room turned on from the panel); the program's process
#     counted, and beside it the sound server's extra work for the capture (its CPU while streaming less its
#     CPU for the app alone).
#   - the reference: the server's daemons and paplay, playing to its RAOP sink.
# Both senders run on one core, the same for both (the program; the reference's daemons and paplay), the
# sound server under the program where the system puts it; the trials alternate (Auralin, reference, Auralin…) and the
# medians are kept. Each trial also measures the floor on that core: a thread that only wakes every 8 ms
# (bench_GroupeMoteur's BM_CadenceSeule), what any sender pays for one room on this machine at that moment.
#
#   environment: COEUR=N (the core, default 7), REPETITIONS=N (default 5), DUREE=S (default 60)

racine=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=bench/mesures-communes.sh
source "$racine/bench/mesures-communes.sh"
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
for entree in sox:sox paplay:pulseaudio-utils $PAQUETS_REFERENCE; do
  command -v "${entree%%:*}" >/dev/null || echec "paquet manquant : ${entree#*:}"
done

travail=$(mktemp -d /tmp/auralin-comparaison.XXXXXX)
shairport=""
NETNS=""
PORT=""
PULSE_REFERENCE=""
DEMONS_REFERENCE=""
arrete() {
  if [ -n "$DEMONS_REFERENCE" ]; then arrete_reference >/dev/null 2>&1 || true; fi
  DEMONS_REFERENCE=""
  if [ -n "$shairport" ]; then "$racine/outils/pair-shairport.sh" stop "$shairport" >/dev/null 2>&1 || true; fi
  shairport=""
}
trap 'arrete; rm -rf "$travail"' EXIT

# User and system time of processes (every thread), in clock ticks.
ticks() {
  local pid total=0
  for pid in "$@"; do total=$((total + $(sed -e 's/^.*) //' "/proc/$pid/stat" | awk '{ print $12 + $13 }'))); done
  echo "$total"
}

# Whether a process runs (a zombie does not).
vivant() {
  local etat
  etat=$(sed -e 's/^.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)
  [ -n "$etat" ] && [ "$etat" != Z ]
}

# A sweep on the left and pink noise on the right, without dither: the same bytes for both senders. Auralin's
# file is longer, for the minute it streams after the room is on.
sox -D -n -r 44100 -b 16 -c 2 "$travail/flux.wav" synth "$duree" sine 110-1760 pinknoise vol 0.5
sox -D "$travail/flux.wav" "$travail/flux-long.wav" repeat 2


# Auralin: the counters of bench_Programme's run, as "cpu played-seconds sound-server-extra-cpu".
mesure_auralin() {
  # Its one-room run, stretched or shortened to the trial's length.
  AURALIN_BANC_COEUR=$coeur AURALIN_BANC_SIGNAL="$travail/flux-long.wav" AURALIN_BANC_SON=$SON AURALIN_BANC_DUREE=$duree \
    "$banc" --benchmark_filter="BM_EnDiffusion/pieces:1/secondes:60/panneau:0" --benchmark_format=json >"$travail/auralin.json" \
    2>"$travail/auralin.log" || echec "bench_Programme a échoué : $(tail -n 5 "$travail/auralin.log")"
  /usr/bin/python3 - "$travail/auralin.json" <<'FIN'
import json, sys
resultats = json.load(open(sys.argv[1]))["benchmarks"]
if not resultats:
    sys.exit("bench_Programme n'a plus de BM_EnDiffusion/pieces:1/secondes:60/panneau:0")
resultat = resultats[0]
if resultat.get("error_occurred"):
    sys.exit("bench_Programme : " + resultat.get("error_message", ""))
# The sound server's extra work for the capture: its CPU while streaming less its CPU for the app alone.
extra = resultat["serveur_son_ms_par_s_audio"] - resultat["serveur_son_sans_capture_ms_par_s_audio"]
print(f'{resultat["cpu_ms_par_s_audio"]:.2f} {resultat["joue_s"]:.1f} {extra:.2f}')
FIN
}

# The reference: the server started inside the receiver's namespace (the receiver listens on that
# namespace's loopback); paplay reaches it by its socket, which is a path, not a network address. Prints
# "cpu played-seconds".
mesure_reference() {
  local sortie pcm i octets_avant ticks_avant ticks_apres paplay_s
  sortie=$("$racine/outils/pair-shairport.sh" start 2>/dev/null) || echec "shairport-sync ne démarre pas"
  shairport=$(sed -n 's/^DOSSIER=//p' <<<"$sortie")
  # Both read by the caller's demarre_reference.
  # shellcheck disable=SC2034
  NETNS=$(sed -n 's/^NETNS=//p' <<<"$sortie")
  # shellcheck disable=SC2034
  PORT=$(sed -n 's/^PORT=//p' <<<"$sortie")
  pcm=$(sed -n 's/^SORTIE=//p' <<<"$sortie")
  demarre_reference
  for ((i = 0; i < 100; i++)); do
    PULSE_SERVER=$PULSE_REFERENCE pactl list short sinks 2>/dev/null | grep -q raop && break
    sleep 0.1
  done
  ((i < 100)) || echec "$SON sans sink RAOP"
  sleep 2
  octets_avant=$(stat -c %s "$pcm")
  # shellcheck disable=SC2086 # one word per daemon
  ticks_avant=$(ticks $DEMONS_REFERENCE)
  paplay_s=$( { TIMEFORMAT='%3U %3S'; time PULSE_SERVER=$PULSE_REFERENCE taskset -c "$coeur" \
    paplay -d raop "$travail/flux.wav"; } 2>&1 >/dev/null | tail -n 1 | awk '{ print $1 + $2 }')
  # A RAOP sink can abort under a receiver that goes away (PulseAudio 16.1's does): a trial whose server
  # died meanwhile measured nothing.
  for i in $DEMONS_REFERENCE; do vivant "$i" || echec "$SON s'est arrêté pendant l'essai (pid $i)"; done
  # shellcheck disable=SC2086
  ticks_apres=$(ticks $DEMONS_REFERENCE)
  sleep 3
  awk -v d=$((ticks_apres - ticks_avant)) -v t="$tic" -v p="$paplay_s" -v s="$duree" \
    -v o=$(($(stat -c %s "$pcm") - octets_avant)) \
    'BEGIN { printf "%.2f %.1f\n", (1000 * d / t + 1000 * p) / s, o / 4 / 44100 }'
  arrete
}


compare() {
  local r a joue_a serveur_a p joue_p f ma mc mp mf
  local -a auralin=() serveur=() reference=() plancher=() chemin=()
  echo "Serveur de son : $SON ; cœur $coeur ; machine : $(getconf _NPROCESSORS_ONLN) cœurs, charge $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "Ce qui tourne par ailleurs (le plus gourmand, avec son cœur) :"
  ps -eo pcpu,psr,comm --sort=-pcpu | awk '$3 != "ps"' | head -n 10
  for ((r = 1; r <= repetitions; r++)); do
    # Not in a command substitution: its subshell would leave the peers to the trap of no one.
    mesure_auralin >"$travail/a"
    mesure_reference >"$travail/p"
    f=$(mesure_plancher)
    read -r a joue_a serveur_a <"$travail/a"
    read -r p joue_p <"$travail/p"
    echo "essai $r : Auralin $a ms/s ($joue_a s jouées ; travail de plus du serveur de son pour sa capture : $serveur_a ms/s)," \
      "référence $p ms/s ($joue_p s jouées) ; plancher $f ms/s"
    auralin+=("$a")
    serveur+=("$serveur_a")
    reference+=("$p")
    plancher+=("$f")
    chemin+=("$(awk -v a="$a" -v s="$serveur_a" 'BEGIN { printf "%.2f", a + s }')")
  done
  ma=$(mediane "${auralin[@]}")
  mc=$(mediane "${chemin[@]}")
  mp=$(mediane "${reference[@]}")
  mf=$(mediane "${plancher[@]}")
  echo "Médiane sur $repetitions essais, CPU par seconde d'audio :"
  echo "  Auralin, une pièce ALAC (le processus)                      : $ma ms"
  echo "  travail de plus du serveur de son pour la capture d'Auralin : $(mediane "${serveur[@]}") ms"
  echo "  Auralin + ce travail (tout le chemin)                       : $mc ms"
  echo "  $NOM_REFERENCE : $mp ms"
  echo "  plancher (un fil qui ne fait que se réveiller toutes les 8 ms) : $mf ms"
  awk -v a="$ma" -v c="$mc" -v p="$mp" -v f="$mf" 'BEGIN {
    printf "  Auralin / référence : %.2f ; tout le chemin / référence : %.2f\n", a / p, c / p
    printf "  Auralin / plancher : %.2f ; référence / plancher : %.2f\n", a / f, p / f }'
  echo "Charge à la fin : $(cut -d' ' -f1-3 /proc/loadavg)"
}
