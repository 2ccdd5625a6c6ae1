#!/usr/bin/env bash
# The program beside a hostile MPRIS player on a private session bus, under Xvfb, with no sound server: how
# long its main thread takes to answer (the single-instance call that opens the panel, which the main thread
# serves) before and during the player's flood, its resident memory, and how long SIGTERM takes to end it.
#
#   bench/inondation-mpris.sh [--inonde[=N] | --titres-geants[=OCTETS/MS]] [PROGRAMME]
#
# --inonde=N: N PropertiesChanged a second, 0 (the default) as fast as the player can send them, --inonde alone
# 2,000 as the tests; --titres-geants: a 10 MB title every 200 ms (refused whole by the bus layer),
# --titres-geants=921600/10 a 900 KiB title every 10 ms (heard). PROGRAMME defaults to the release build.
# Figures go to standard output, one per line.
# AURALIN_BANC_DUREE sets the flood's seconds (20); AURALIN_BANC_JOURNAL=FILE keeps the program's log there.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:---inonde=0}
programme=${2:-$racine/build/release/app/shell/programme/auralin}
duree=${AURALIN_BANC_DUREE:-20}
[ -x "$programme" ] || { echo "programme introuvable : $programme (cmake --build --preset release --target auralin)" >&2; exit 2; }

eval "$("$racine/outils/pair-xvfb.sh" start | sed 's/^DOSSIER=/XVFB=/')"
eval "$("$racine/outils/pair-mpris.sh" start)"
maison=$(mktemp -d /tmp/auralin-banc.XXXXXX)
pids=()
nettoie() {
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  "$racine/outils/pair-mpris.sh" stop "$DOSSIER" >/dev/null 2>&1 || true
  "$racine/outils/pair-xvfb.sh" stop "$XVFB" >/dev/null 2>&1 || true
  rm -rf "$maison"
}
trap nettoie EXIT
export DBUS_SESSION_BUS_ADDRESS=$BUS

HOME=$maison XDG_CACHE_HOME=$maison/cache XDG_CONFIG_HOME=$maison/config XDG_STATE_HOME=$maison/etat \
  XDG_RUNTIME_DIR=$maison DISPLAY=$AFFICHAGE QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software \
  PULSE_SERVER=unix:/nonexistent/auralin-pulse "$programme" </dev/null >/dev/null 2>&1 &
auralin=$!
pids+=("$auralin")
journal=$maison/cache/auralin/auralin.log
for ((i = 0; i < 300; i++)); do grep -q "prête (" "$journal" 2>/dev/null && break; sleep 0.1; done
grep -q "prête (" "$journal" || { echo "le programme n'est pas prêt" >&2; exit 1; }

# Main-thread answers, every 100 ms for `duree` seconds, and the resident memory at each; a player
# (started after `avant` seconds) floods meanwhile.
mesure() { # avant duree
  /usr/bin/python3 - "$auralin" "$1" "$2" "$racine/tests/pairs/mpris/lecteur.py" "$mode" <<'FIN'
import statistics, subprocess, sys, time
import dbus
pid, avant, duree, script, mode = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3]), sys.argv[4], sys.argv[5]
bus = dbus.SessionBus()
objet = bus.get_object("org.auralin.Auralin", "/org/auralin/Auralin")
def rss():
    for ligne in open(f"/proc/{pid}/status"):
        if ligne.startswith("VmRSS:"):
            return int(ligne.split()[1]) / 1024
def serie(secondes):
    attentes, memoires, fin = [], [], time.monotonic() + secondes
    while time.monotonic() < fin:
        debut = time.monotonic()
        try:
            objet.MontrePanneau(dbus_interface="org.auralin.Auralin", timeout=30)
            attentes.append((time.monotonic() - debut) * 1000)
        except dbus.DBusException:
            attentes.append(float("inf"))
        memoires.append(rss())
        time.sleep(0.1)
    return attentes, memoires
def dis(nom, attentes, memoires):
    attentes.sort()
    print(f"{nom} : fil principal {statistics.median(attentes):.1f} ms médiane, "
          f"{attentes[int(len(attentes) * 0.95) - 1]:.1f} ms p95, {attentes[-1]:.1f} ms au pire "
          f"({len(attentes)} appels) ; mémoire résidente {max(memoires):.0f} Mo au plus")
dis("au repos", *serie(avant))
lecteur = subprocess.Popen(["/usr/bin/python3", script, "org.mpris.MediaPlayer2.spotify", mode],
                           stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
dis("pendant " + mode, *serie(duree))
print(f"mémoire résidente après {duree:.0f} s : {rss():.0f} Mo")
FIN
}
mesure 3 "$duree"
lignes=$(grep -c "en écoute (évènement) : notification spotify" "$journal" || true)
[ -n "${AURALIN_BANC_JOURNAL:-}" ] && cp "$journal" "$AURALIN_BANC_JOURNAL"
echo "lignes de notification au journal : $lignes en ${duree} s"
debut=$(date +%s.%N)
kill -TERM "$auralin"
statut=0
wait "$auralin" || statut=$?
fin=$(date +%s.%N)
echo "SIGTERM : fin en $(echo "$fin - $debut" | bc) s, statut $statut"
