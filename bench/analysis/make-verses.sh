#!/usr/bin/env bash
# Builds a corpus of long English sentences that share most of their vocabulary: the verses of the
# King James Bible (Debian's bible-kjv, installed at run time; nothing of it is committed), one
# verse per line (UTF-8, LF), in book order. Writes
#   kjv.txt                          every verse (31,102)
#   kjv-5000.txt kjv-20000.txt       the first N of them
# Verses run to about 130 characters and draw on one small vocabulary, so the character counts tell
# few of them apart: the kind of text where the count bounds reject least.
# Usage: bench/analysis/make-verses.sh [output directory, default ./bench-corpora]
# Needs apt-get (run as root or with sudo when the package is missing).
set -euo pipefail
out=${1:-$PWD/bench-corpora}
mkdir -p "$out"
here=$(cd "$(dirname "$0")" && pwd)
"$here/../../scripts/install-packages.sh" bible-kjv
dpkg-query -W -f='${Package} ${Version}\n' bible-kjv bible-kjv-text
# The reader prints each chapter's heading ("1 Samuel 3") and its verses indented ("  N text"); only
# the verses are kept, without their numbers.
bible -l0 "gen1:1-rev22:21" | sed -n 's/^ \+[0-9][0-9]* //p' > "$out/kjv.txt"
for n in 5000 20000; do head -n "$n" "$out/kjv.txt" > "$out/kjv-$n.txt"; done
wc -l "$out/kjv.txt"
