#!/usr/bin/env bash
# Writes the licence texts that the program installs with itself (app/Panneau/licences/<library>.txt): for
# each library it links, its Debian package's copyright file followed by the full text of every licence that
# the library's own licence needs (the LGPL ones require the text to travel with the program). Run again after
# a change of the libraries; the texts are kept in the source tree so that a build never depends on
# /usr/share/doc, which slim systems leave out.
set -euo pipefail

racine=$(cd "$(dirname "$0")/.." && pwd)
sortie="$racine/app/Panneau/licences"
communes=/usr/share/common-licenses
mkdir -p "$sortie"

# library name | Debian package | licences whose full text follows
bibliotheques=(
  "Qt|libqt6core6|LGPL-3 GPL-3"
  "libavcodec|libavcodec59|LGPL-2.1"
  "libsoxr|libsoxr0|LGPL-2.1"
  "OpenSSL|libssl3|Apache-2.0"
  "Asio|libasio-dev|"
  "ICU|libicu72|"
  "Avahi|libavahi-client3|LGPL-2.1"
  "libpulse|libpulse0|LGPL-2.1"
  "sdbus-c++|libsdbus-c++1|LGPL-2.1"
  "nlohmann-json|nlohmann-json3-dev|"
  "libcurl|libcurl4|"
)

for ligne in "${bibliotheques[@]}"; do
  IFS='|' read -r nom paquet licences <<<"$ligne"
  copyright="/usr/share/doc/$paquet/copyright"
  [ -r "$copyright" ] || { echo "${0##*/} : $copyright introuvable (paquet $paquet installé ?)" >&2; exit 1; }
  {
    cat "$copyright"
    for licence in $licences; do
      printf '\n\n======== %s ========\n\n' "$licence"
      cat "$communes/$licence"
    done
  } >"$sortie/$nom.txt"
  iconv -f UTF-8 -t UTF-8 "$sortie/$nom.txt" >/dev/null || { echo "${0##*/} : $nom.txt n'est pas de l'UTF-8" >&2; exit 1; }
done
echo "${#bibliotheques[@]} textes écrits dans $sortie"
