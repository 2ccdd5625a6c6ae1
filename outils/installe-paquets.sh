#!/usr/bin/env bash
# Installs the Debian packages of outils/paquets.txt that are missing, without a prompt.
set -euo pipefail
cd "$(dirname "$0")"

mapfile -t paquets < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' paquets.txt)
manquants=()
for p in "${paquets[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || manquants+=("$p")
done
[ ${#manquants[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages: ${manquants[*]}" >&2
  echo "Installing them needs root: run 'sudo make deps', then try again." >&2
  exit 1
fi
echo "Installing: ${manquants[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${manquants[@]}"
