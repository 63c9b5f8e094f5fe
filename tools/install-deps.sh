#!/usr/bin/env bash
# Installs the Debian packages of one or more lists (tools/deps/debian.txt unless some are named)
# that this machine lacks.
set -euo pipefail
lists=("$@")
[[ ${#lists[@]} -eq 0 ]] && lists=("$(dirname "$0")/deps/debian.txt")
for list in "${lists[@]}"; do
  [[ -r "$list" ]] || { echo "No package list $list" >&2; exit 1; }
done
# What the installed packages provide, one name a line (a node.js build that carries its own npm
# provides npm). Read once into a variable: a `grep -q` at the end of a pipe would stop early and,
# under pipefail, make a match look like a miss.
provides="$(dpkg-query -W -f='${Status}|${Provides}\n' 2>/dev/null | grep "^install ok installed|" |
  cut -d'|' -f2 | tr ',' '\n' | sed 's/(.*)//; s/ //g' || true)"
provided() {
  grep -qx -- "$1" <<<"$provides"
}
missing=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" &&
    ! provided "$pkg"; then
    missing+=("$pkg")
  fi
done < <(cat -- "${lists[@]}")
[[ ${#missing[@]} -eq 0 ]] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
