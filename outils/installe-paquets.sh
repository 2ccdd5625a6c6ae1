#!/usr/bin/env bash
# Installs the Debian packages of outils/paquets.txt that are missing, without a prompt, then generates the
# French locale that the unit tests run under once more (a decimal comma shows where numbers are written
# through the C locale).
set -euo pipefail
cd "$(dirname "$0")"

locale_tests=fr_FR.UTF-8

mapfile -t paquets < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' paquets.txt)
manquants=()
for p in "${paquets[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || manquants+=("$p")
done
locale_manque() { ! locale -a 2>/dev/null | grep -qix 'fr_FR\.utf-\?8'; }

if [ ${#manquants[@]} -eq 0 ] && ! locale_manque; then exit 0; fi

if [ "$(id -u)" -ne 0 ]; then
  [ ${#manquants[@]} -eq 0 ] || echo "Missing Debian packages: ${manquants[*]}" >&2
  locale_manque && echo "Missing locale: $locale_tests" >&2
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
  echo "Generating the locale $locale_tests"
  # locale-gen rebuilds every locale from /etc/locale.gen: the line must be there, not commented out.
  if grep -q "^# *$locale_tests UTF-8" /etc/locale.gen; then
    sed -i "s/^# *\($locale_tests UTF-8\)/\1/" /etc/locale.gen
  elif ! grep -q "^$locale_tests UTF-8" /etc/locale.gen; then
    echo "$locale_tests UTF-8" >> /etc/locale.gen
  fi
  locale-gen
fi
