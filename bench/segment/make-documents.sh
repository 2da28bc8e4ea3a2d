#!/usr/bin/env bash
# Writes the real documents the splitter benchmark counts faults on, as UTF-8 text:
#   debian-reference.en.txt  debian-reference.ja.txt   the Debian Reference (debian-reference-en/-ja)
#   GPL-3.txt                                         the licence text from /usr/share/common-licenses
# Usage: bench/segment/make-documents.sh [output directory, default ./bench-documents]
# Installs the two packages with apt-get when they are missing (as root or through sudo).
set -euo pipefail
out=${1:-$PWD/bench-documents}
mkdir -p "$out"

"$(dirname "$0")/../../scripts/install-packages.sh" debian-reference-en debian-reference-ja

for language in en ja; do
  gzip -dc "/usr/share/debian-reference/debian-reference.$language.txt.gz" > "$out/debian-reference.$language.txt"
done
cp /usr/share/common-licenses/GPL-3 "$out/GPL-3.txt"
ls -l "$out"
