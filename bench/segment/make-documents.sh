#!/usr/bin/env bash
# Writes the real documents the splitter benchmark counts faults on, as UTF-8 text:
#   debian-reference.en.txt  debian-reference.ja.txt   the Debian Reference (debian-reference-en/-ja)
#   GPL-3.txt                                         the licence text from /usr/share/common-licenses
# Usage: bench/segment/make-documents.sh [output directory, default ./bench-documents]
# Installs the two packages with apt-get when they are missing (as root or through sudo).
set -euo pipefail
out=${1:-$PWD/bench-documents}
mkdir -p "$out"

packages=(debian-reference-en debian-reference-ja)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

for language in en ja; do
  gzip -dc "/usr/share/debian-reference/debian-reference.$language.txt.gz" > "$out/debian-reference.$language.txt"
done
cp /usr/share/common-licenses/GPL-3 "$out/GPL-3.txt"
ls -l "$out"
