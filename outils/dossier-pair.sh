# shellcheck shell=bash
# Sourced by the peer scripts: a peer's folder (/tmp/auralin-KIND.XXXXXX) and the daemons started for it,
# each recorded by pid in the folder's "pids" file ("pid name" a line) and stopped by pid; a network
# namespace when the folder names one in its "netns" file (espace-avahi.sh makes it).
#
# A folder made for a test carries the test's mark (its "garde" file): when the test's process dies without
# stopping it, the test's reaper (faucheur.sh) stops it as `arrete_dossier` does.
#
# The caller sets DOSSIER before calling the functions that start or stop one daemon.

echec() {
  echo "${0##*/} : $*" >&2
  exit 1
}

# Fails with the end of a daemon's log, since its folder goes away with the failed start.
echec_journal() { # message log
  echec "$1 : $(tail -n 5 "$2" 2>/dev/null | tr '\n' ' ')"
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

# A process's state letter and name, in its caller's `etat` and `nom`; fails when it is gone. Read without a
# command, since waits ask it again and again.
lis_processus() { # pid
  { read -r etat <"/proc/$1/stat" && read -r nom <"/proc/$1/comm"; } 2>/dev/null || return 1
  etat=${etat##*) }
  etat=${etat%% *}
}

# The process runs (a zombie counts as gone) and is still the one we started: the kernel keeps 15 characters
# of a program's name.
en_vie() { # pid name
  local etat nom
  lis_processus "$1" && [ "$etat" != Z ] && [ "$nom" = "${2:0:15}" ]
}
disparu() { ! en_vie "$@"; }

# The process runs as that program, or has ended: until it has exec'd the program, its name is still that of
# the shell that forked it, or of setsid, env or ip on the way.
devenu_ou_fini() { # pid name
  local etat nom
  ! lis_processus "$1" || [ "$etat" = Z ] || [ "$nom" = "${2:0:15}" ]
}

# A new folder for a peer of that kind, in DOSSIER. A test's mark goes in before anything is started. Whatever
# fails from here on leaves nothing behind, until the script says `trap - EXIT` once all is started.
cree_dossier() { # kind
  DOSSIER=$(mktemp -d "/tmp/auralin-$1.XXXXXX")
  trap 'arrete_dossier "$DOSSIER" >/dev/null 2>&1 || true' EXIT
  : >"$DOSSIER/pids"
  if [ -n "${AURALIN_GARDE:-}" ]; then
    {
      echo "AURALIN_GARDE=$AURALIN_GARDE"
      [ -z "${AURALIN_SEANCE:-}" ] || echo "AURALIN_SEANCE=$AURALIN_SEANCE"
    } >"$DOSSIER/garde"
  fi
}

# Starts a daemon in its own session, with none of our standard descriptors, inside the folder's namespace
# when it has one, and records its pid (a background job of a script is no group leader, so setsid execs
# in place and $! is the daemon). It returns once the daemon runs as its program or has ended, so that a
# check by name from then on tells whether it is still there (30 s at most, for a machine at a crawl).
lance() { # name stdout stderr command...
  local nom=$1 sortie=$2 journal=$3 espace=() pid fin=$((SECONDS + 30))
  shift 3
  [ -f "$DOSSIER/netns" ] && espace=(ip netns exec "$(cat "$DOSSIER/netns")")
  setsid "${espace[@]}" "$@" </dev/null >"$sortie" 2>"$journal" &
  pid=$!
  echo "$pid $nom" >>"$DOSSIER/pids"
  until devenu_ou_fini "$pid" "$nom" || ((SECONDS > fin)); do sleep 0.01; done
}

# The pid of the last daemon of that name started in the folder; empty when none.
pid_de() { # name
  awk -v nom="$1" '$2 == nom { pid = $1 } END { print pid }' "$DOSSIER/pids"
}

# Stops one recorded daemon (by pid, TERM then KILL).
arrete_processus() { # pid name
  en_vie "$1" "$2" || return 0
  kill -TERM "$1" 2>/dev/null || true
  attends 50 disparu "$1" "$2" || { kill -KILL "$1" 2>/dev/null || true; attends 20 disparu "$1" "$2" || true; }
}

# Stops every daemon of that name started in the folder, and forgets them.
arrete_nommes() { # name
  local pid nom
  while read -r pid nom; do
    [ "$nom" = "$1" ] && arrete_processus "$pid" "$nom"
  done <"$DOSSIER/pids"
  sed -i "/ $1\$/d" "$DOSSIER/pids"
}

# Stops everything started in the folder, last started first, removes its namespace and the folder; does
# nothing when it is already gone.
arrete_dossier() { # folder
  local dossier=$1 pid nom
  [ -d "$dossier" ] || return 0
  case "$dossier" in /tmp/auralin-*.*) ;; *) echec "dossier inattendu : $dossier" ;; esac
  if [ -f "$dossier/pids" ]; then
    tac "$dossier/pids" | while read -r pid nom; do arrete_processus "$pid" "$nom"; done
  fi
  if [ -f "$dossier/netns" ]; then ip netns del "$(cat "$dossier/netns")" 2>/dev/null || true; fi
  rm -rf "$dossier"
}
