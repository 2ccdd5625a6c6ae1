#!/usr/bin/env bash
# The whole program streaming to one room while another client floods the sound server with streams, against
# the same program and room without that client (bench_Programme's BM_EnDiffusionInondee, the program on one
# core): its CPU, the room's 0.1 s blocks that hold sound (above -60 dBFS) among those of the stretch, its
# memory, its CPU and the room once the flood's client is killed, and how long SIGTERM takes. Three floods: 500
# native PipeWire streams never linked, 100 that change a property once a second, and on PulseAudio (with its
# memory of moved streams) 200 corked music streams that change every 100 ms. The trials alternate (alone,
# flooded, alone…) and the medians are kept; each pair also measures the floor on that core, a thread that
# only wakes every 8 ms (bench_GroupeMoteur's BM_CadenceSeule), to which the CPU figures are compared.
#
#   bench/inondation-flux.sh [BUILD_DIR]     (default build/bench; needs root)
#   environment: COEUR=N (the core, default 7), REPETITIONS=N (default 3), DUREE=S (the stretch, default 30)
#
# Build first: cmake --preset bench && cmake --build --preset bench --target bench_Programme bench_GroupeMoteur
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
construction=${1:-$racine/build/bench}
readonly coeur=${COEUR:-7} repetitions=${REPETITIONS:-3} duree=${DUREE:-30}
readonly banc="$construction/bench/bench_Programme" cadence="$construction/bench/bench_GroupeMoteur"
# shellcheck source=bench/mesures-communes.sh
source "$racine/bench/mesures-communes.sh"
for programme in "$banc" "$cadence"; do
  [ -x "$programme" ] || { echo "${0##*/} : $programme absent : construire bench_Programme et bench_GroupeMoteur" >&2; exit 1; }
done
travail=$(mktemp -d /tmp/auralin-inondation.XXXXXX)
trap 'rm -rf "$travail"' EXIT

# One trial: "cpu heard expected rss cpu-after heard-after expected-after sigterm" of BM_EnDiffusionInondee
# with these arguments ("-" for what a trial without flood lacks). A trial whose set-up failed (on a loaded
# machine a room may not come on within its minute) is made again, twice at most.
essai() { # pipewire flux periode
  local tentative
  for tentative in 1 2 3; do
    AURALIN_BANC_COEUR=$coeur AURALIN_BANC_DUREE=$duree "$banc" \
      --benchmark_filter="BM_EnDiffusionInondee/pipewire:$1/flux:$2/periode_ms:$3/" \
      --benchmark_out="$travail/essai.json" --benchmark_out_format=json >"$travail/essai.log" 2>&1 || true
    releve && return
    echo "essai refait ($tentative) : $(head -c 300 "$travail/erreur")" >&2
  done
  exit 1
}

releve() {
  /usr/bin/python3 - "$travail/essai.json" 2>"$travail/erreur" <<'FIN'
import json, sys
resultats = json.load(open(sys.argv[1]))["benchmarks"]
if not resultats or resultats[0].get("error_occurred"):
    sys.exit("bench_Programme : " + (resultats[0].get("error_message", "") if resultats else "aucun résultat"))
r = resultats[0]
champs = ["cpu_ms_par_s", "blocs_entendus", "blocs_attendus", "rss_max_Mo", "cpu_ms_par_s_apres",
          "blocs_entendus_apres", "blocs_attendus_apres", "sigterm_s"]
print(" ".join("-" if c not in r else f"{r[c]:.0f}" if c.startswith("blocs") else f"{r[c]:.2f}" for c in champs))
FIN
}

compare() { # name pipewire flux periode
  local nom=$1 r seul inonde plancher
  local -a cpuSeul=() cpuInonde=() planchers=() sigtermSeul=() sigterm=() apres=() rssSeul=() rss=()
  echo "== $nom"
  for ((r = 1; r <= repetitions; r++)); do
    seul=$(essai "$2" 0 0)
    inonde=$(essai "$2" "$3" "$4")
    plancher=$(mesure_plancher)
    read -r c e a m _ _ _ s <<<"$seul"
    echo "essai $r, seul    : CPU $c ms/s, blocs entendus $e sur $a, mémoire $m Mo, SIGTERM $s s ; plancher $plancher ms/s"
    cpuSeul+=("$c")
    rssSeul+=("$m")
    sigtermSeul+=("$s")
    read -r c e a m ca ea aa s <<<"$inonde"
    echo "essai $r, inondé  : CPU $c ms/s, blocs entendus $e sur $a, mémoire $m Mo ;" \
      "le client tué : CPU $ca ms/s, blocs $ea sur $aa ; SIGTERM $s s"
    cpuInonde+=("$c")
    rss+=("$m")
    apres+=("$ca")
    sigterm+=("$s")
    planchers+=("$plancher")
  done
  awk -v s="$(mediane "${cpuSeul[@]}")" -v i="$(mediane "${cpuInonde[@]}")" -v a="$(mediane "${apres[@]}")" \
    -v f="$(mediane "${planchers[@]}")" -v ms="$(mediane "${rssSeul[@]}")" -v mi="$(mediane "${rss[@]}")" \
    -v ts="$(mediane "${sigtermSeul[@]}")" -v ti="$(mediane "${sigterm[@]}")" 'BEGIN {
      printf "médianes : CPU seul %.1f ms/s, inondé %.1f ms/s (x%.2f), le client tué %.1f ms/s (x%.2f) ;", s, i, i / s, a, a / s
      printf " plancher %.1f ms/s (seul x%.2f, inondé x%.2f) ;", f, s / f, i / f
      printf " mémoire %.0f puis %.0f Mo ; SIGTERM %.2f puis %.2f s\n", ms, mi, ts, ti }'
}

echo "cœur $coeur ; machine : $(getconf _NPROCESSORS_ONLN) cœurs, charge $(cut -d' ' -f1-3 /proc/loadavg) ; $repetitions essais de $duree s"
compare "PipeWire, 500 flux natifs jamais reliés" 1 500 0
compare "PipeWire, 100 flux jamais reliés dont une propriété change chaque seconde" 1 100 1000
compare "PulseAudio avec sa mémoire, 200 flux de musique en pause qui changent toutes les 100 ms" 0 200 100
echo "charge à la fin : $(cut -d' ' -f1-3 /proc/loadavg)"
