#!/usr/bin/env bash
# Writes two versions of a real document (20,000 lines unless told otherwise) for the line comparison
# benchmark (nothing of it is committed):
#   old.txt  the plain-text Debian Reference in English (debian-reference-en, 19,388 lines),
#            continued with its Japanese and French translations (shipped in the same package,
#            about 19,300 lines each) up to LINES lines (default 20,000; at most about 58,000)
#   new.txt  the same with about 3% of the lines edited (one word changed, or a few words added),
#            1% deleted and 1% new lines inserted, at random places with a fixed seed
# Usage: bench/compare/make-versions.sh [output directory, default ./compare-versions] [LINES]
# Needs python3 and apt-get (run as root or with sudo when the packages are missing).
set -euo pipefail
out=${1:-$PWD/compare-versions}
count=${2:-20000}
mkdir -p "$out"

"$(dirname "$0")/../../scripts/install-packages.sh" debian-reference-en

python3 - "$out" "$count" <<'PY'
import gzip, os, random, sys

out = sys.argv[1]
count = int(sys.argv[2])
docs = "/usr/share/doc/debian-reference-en/docs/debian-reference.{0}.txt.gz"
lines = []
for language in ("en", "ja", "fr"):
    with gzip.open(docs.format(language), "rt", encoding="utf-8") as f:
        lines += f.read().split("\n")
old = lines[:count]

random.seed(11)
words = [w for line in old for w in line.split() if w.isalpha()]
new = []
for line in old:
    roll = random.random()
    if roll < 0.01:
        continue                                        # deleted
    if roll < 0.02:                                     # a new line inserted before it
        new.append(" ".join(random.choice(words) for _ in range(random.randint(3, 12))))
    elif roll < 0.035 and line.split():                 # one word changed
        parts = line.split(" ")
        at = random.randrange(len(parts))
        parts[at] = random.choice(words)
        line = " ".join(parts)
    elif 0.035 <= roll < 0.05:                          # a few words added
        line = line + " " + " ".join(random.choice(words) for _ in range(random.randint(1, 4)))
    new.append(line)

for name, content in (("old.txt", old), ("new.txt", new)):
    with open(os.path.join(out, name), "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(content) + "\n")
print(f"{out}/old.txt: {len(old)} lines, {out}/new.txt: {len(new)} lines")
PY
