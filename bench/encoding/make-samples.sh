#!/usr/bin/env bash
# Installs the documentation packages the encoding benchmark draws its prose from and extracts it.
# Usage: make-samples.sh OUTPUT_DIR   (writes ja.txt, en.txt and fr.txt there)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:?output directory}
mkdir -p "$out"
need=()
for p in manpages-ja debian-reference-ja debian-reference-en debian-reference-fr python3; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
fi
python3 "$here/extract-prose.py" ja "$out/ja.txt"
python3 "$here/extract-prose.py" en "$out/en.txt"
python3 "$here/extract-prose.py" fr "$out/fr.txt"
