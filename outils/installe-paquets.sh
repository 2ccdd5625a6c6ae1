#!/usr/bin/env bash
# Installs the Debian packages of outils/paquets.txt that are missing, without a prompt, then generates the
# French locale that the unit tests run under once more (a decimal comma shows where numbers are written
# through the C locale), and the American one that the interface texts' number grouping is checked under.
set -euo pipefail
cd "$(dirname "$0")"

locales_tests=(fr_FR.UTF-8 en_US.UTF-8)

mapfile -t paquets < <(sed -e 's/#.*//' -e 's/[[:space:]]*$//' -e '/^$/d' paquets.txt)
# One query for the whole list: asked one at a time, the packages took seconds at every `make run`. A package
# dpkg does not know is left out of its answer (and makes it fail), so is missing too.
declare -A installes=()
while read -r nom statut; do
  [ "$statut" = "install ok installed" ] && installes[$nom]=1
done < <(dpkg-query -W -f='${Package}\t${Status}\n' "${paquets[@]}" 2>/dev/null || true)
manquants=()
for p in "${paquets[@]}"; do
  [ -n "${installes[$p]:-}" ] || manquants+=("$p")
done
# The locales of locales_tests not yet generated ("fr_FR.utf8" is how `locale -a` names fr_FR.UTF-8).
locales_manquantes() {
  for l in "${locales_tests[@]}"; do
    locale -a 2>/dev/null | grep -qix "${l%%.*}\.utf-\?8" || echo "$l"
  done
}
locale_manque() { [ -n "$(locales_manquantes)" ]; }

if [ ${#manquants[@]} -eq 0 ] && ! locale_manque; then exit 0; fi

if [ "$(id -u)" -ne 0 ]; then
  [ ${#manquants[@]} -eq 0 ] || echo "Missing Debian packages: ${manquants[*]}" >&2
  locale_manque && echo "Missing locales: $(locales_manquantes | tr '\n' ' ')" >&2
  echo "Installing them needs root: run 'sudo make deps', then try again." >&2
  exit 1
fi
if [ ${#manquants[@]} -gt 0 ]; then
  echo "Installing: ${manquants[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${manquants[@]}"
fi
if locale_manque; then
  # locale-gen rebuilds every locale from /etc/locale.gen: the lines must be there, not commented out.
  for locale_tests in $(locales_manquantes); do
    echo "Generating the locale $locale_tests"
    if grep -q "^# *$locale_tests UTF-8" /etc/locale.gen; then
      sed -i "s/^# *\($locale_tests UTF-8\)/\1/" /etc/locale.gen
    elif ! grep -q "^$locale_tests UTF-8" /etc/locale.gen; then
      echo "$locale_tests UTF-8" >> /etc/locale.gen
    fi
  done
  locale-gen
fi
