#!/usr/bin/env bash
# Builds the benchmark corpora from text installed at benchmark time (nothing of it is committed):
# Japanese from the manpages-ja man pages, English from the Debian Reference (debian-reference-en).
# Writes one sentence per line (UTF-8, LF):
#   ja-2000.txt ja-5000.txt ja-10000.txt ja-20000.txt   the first N Japanese sentences
#   en-2000.txt en-5000.txt en-10000.txt en-all.txt     the first N English sentences; the Debian
#                                                      Reference has about 12,600, so en-all.txt
#                                                      (the whole document) stands in for 20,000
#   mixed-100000.txt  100,000 sentences of both languages with injected near-duplicates
# Usage: bench/analysis/make-corpora.sh [output directory, default ./bench-corpora]
# Needs python3 and apt-get (run as root or with sudo when the packages are missing).
set -euo pipefail
out=${1:-$PWD/bench-corpora}
mkdir -p "$out"

"$(dirname "$0")/../../scripts/install-packages.sh" manpages-ja debian-reference-en

# The library's sentence splitters are not used here on purpose: the corpora must not change when
# the splitting rules do. A simple split at "。" and at ". " gives sentence lists of the same shape.
here=$(cd "$(dirname "$0")" && pwd)
PYTHONPATH="$here${PYTHONPATH:+:$PYTHONPATH}" python3 - "$out" <<'PY'
import gzip, os, random, re, sys
from corpus_text import clean, join_lines, roff_paragraphs

out = sys.argv[1]

def write(name, sentences):
    with open(os.path.join(out, name), "w", encoding="utf-8", newline="\n") as f:
        for s in sentences:
            f.write(s + "\n")

# --- Japanese: strip roff from every page under /usr/share/man/ja, then split at 。 -------------
japanese = []
man_root = "/usr/share/man/ja"
for section in sorted(os.listdir(man_root)):
    directory = os.path.join(man_root, section)
    for name in sorted(os.listdir(directory)):
        path = os.path.join(directory, name)
        if not os.path.isfile(path) or not name.endswith(".gz"):
            continue
        try:
            text = gzip.open(path, "rb").read().decode("utf-8")
        except (UnicodeDecodeError, OSError):
            continue
        if text.startswith(".so "):
            continue
        for para in roff_paragraphs(text):
            for piece in re.split(r"(?<=。)", join_lines(para)):
                s = clean(piece)
                if s:
                    japanese.append(s)

# --- English: the Debian Reference in plain text, paragraphs split after . ! ? ---------------
english = []
text = gzip.open("/usr/share/debian-reference/debian-reference.en.txt.gz", "rb").read().decode("utf-8")
for block in re.split(r"\n\s*\n", text):
    lines = [l.strip() for l in block.split("\n") if l.strip()]
    if not lines:
        continue
    # Tables and listings keep one line per row; prose is joined and split at sentence ends.
    if sum(1 for l in lines if re.search(r"\s{3,}|^[│┌└├─+|$#]", l)) * 2 >= len(lines):
        pieces = lines
    else:
        pieces = re.split(r"(?<=[.!?])\s+(?=[A-Z0-9\"'(])", " ".join(lines))
    for piece in pieces:
        s = clean(piece)
        if s:
            english.append(s)

print(f"japanese sentences: {len(japanese)}, english sentences: {len(english)}", file=sys.stderr)
for language, sentences in (("ja", japanese), ("en", english)):
    for size in (2000, 5000, 10000, 20000):
        if len(sentences) >= size:
            write(f"{language}-{size}.txt", sentences[:size])
        else:
            # The document is shorter than this: the whole of it stands in for the largest size.
            write(f"{language}-all.txt", sentences)
            print(f"note: only {len(sentences)} {language} sentences; wrote {language}-all.txt", file=sys.stderr)
            break

# --- 100,000 mixed sentences with injected near-duplicates ----------------------------------
# 90,000 sentences of both documents in shuffled order (all English ones, Japanese for the rest),
# and 10,000 near-duplicates of earlier sentences, some with more edits than the threshold allows.
random.seed(20261217)
base = english + japanese[: 90000 - len(english)]
random.shuffle(base)
pool = japanese + english

def mutate(s, edits):
    s = list(s)
    for _ in range(edits):
        op = random.randrange(3)
        pos = random.randrange(len(s) + (op == 1))
        donor = random.choice(pool)
        ch = donor[random.randrange(len(donor))]
        if op == 0 and s:
            s[min(pos, len(s) - 1)] = ch
        elif op == 1:
            s.insert(pos, ch)
        elif len(s) > 2:
            del s[min(pos, len(s) - 1)]
    return "".join(s)

mixed = []
duplicates = 10000
for index in range(100000):
    remaining = 100000 - index
    if mixed and random.random() < duplicates / remaining:
        original = random.choice(mixed)
        mixed.append(mutate(original, random.randint(1, max(1, len(original) // 6))))
        duplicates -= 1
    else:
        mixed.append(base.pop())
write("mixed-100000.txt", mixed)
PY
ls -l "$out"
