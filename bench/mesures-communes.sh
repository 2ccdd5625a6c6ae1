# shellcheck shell=bash
# What the comparison scripts of bench/ share: sourced, never run by itself. The caller sets `coeur` (the core
# the trials run on) and `cadence` (bench_GroupeMoteur's path) before calling `mesure_plancher`.

# The floor: CPU ms per second of a thread that only wakes every 8 ms, on the trials' core.
mesure_plancher() {
  taskset -c "$coeur" "$cadence" --benchmark_filter='BM_CadenceSeule' --benchmark_format=json 2>/dev/null |
    /usr/bin/python3 -c 'import json, sys; print("%.2f" % json.load(sys.stdin)["benchmarks"][0]["cpu_moteur_ms_par_s"])'
}

mediane() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
