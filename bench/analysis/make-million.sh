#!/usr/bin/env bash
# Builds a corpus of 1,000,000 real sentences from documentation installed at run time (nothing of
# it is committed), one sentence per line (UTF-8, LF), in document order:
#   1. the Linux kernel documentation (linux-doc-6.1: the .rst and .txt files, all languages)
#   2. the English man pages of manpages and manpages-dev (roff stripped)
#   3. the Japanese man pages of manpages-ja (roff stripped)
#   4. the Python 3.11 documentation (python3.11-doc: its reStructuredText sources)
#   5. the PostgreSQL 15 documentation (postgresql-doc-15: HTML)
#   6. Perl's documentation (perl-doc: POD)
#   7. the German, French, Spanish, Polish, Russian and Chinese man pages (manpages-de ... manpages-zh)
# taking sources in this order until 1,000,000 sentences are reached. Writes
#   million.txt                                      the first 1,000,000 sentences
#   million-5000.txt million-20000.txt million-100000.txt   the first N of them
# and prints the sentences per source, the exact duplicates and the UTF-16 size. Within a source the
# files are read in sorted path order, and symbolic links are skipped (they repeat a page). The
# output depends only on the package versions, which it prints.
# Usage: bench/analysis/make-million.sh [output directory, default ./bench-corpora]
# Needs python3 and apt-get (run as root or with sudo when the packages are missing).
set -euo pipefail
out=${1:-$PWD/bench-corpora}
mkdir -p "$out"
here=$(cd "$(dirname "$0")" && pwd)

packages=(linux-doc-6.1 manpages manpages-dev manpages-ja python3.11-doc postgresql-doc-15 perl-doc
          manpages-de manpages-fr manpages-es manpages-pl manpages-ru manpages-zh)
"$here/../../scripts/install-packages.sh" "${packages[@]}"
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Package} ${Version}\n' "$p"
done

PYTHONPATH="$here${PYTHONPATH:+:$PYTHONPATH}" python3 - "$out" <<'PY'
import gzip, os, subprocess, sys
from corpus_text import (finish_literal, html_paragraphs, join_lines, pod_paragraphs, roff_paragraphs,
                         rst_paragraphs, split_sentences)

out = sys.argv[1]
TARGET = 1_000_000
CUTS = (5000, 20000, 100000)

def read(path):
    data = gzip.open(path, "rb").read() if path.endswith(".gz") else open(path, "rb").read()
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return None

def files_under(root, suffixes):
    found = []
    for directory, subdirectories, names in os.walk(root):
        subdirectories.sort()
        for name in sorted(names):
            path = os.path.join(directory, name)
            if name.endswith(suffixes) and os.path.isfile(path) and not os.path.islink(path):
                found.append(path)
    return sorted(found)

def package_files(packages, keep):
    listed = subprocess.run(["dpkg", "-L", *packages], check=True, capture_output=True, text=True).stdout.split("\n")
    return sorted(p for p in listed if keep(p) and os.path.isfile(p) and not os.path.islink(p))

def package_man_pages(*packages):
    return package_files(packages, lambda p: "/man/" in p and p.endswith(".gz"))

def document_sentences(paths, paragraphs, join=True, skip=lambda text: False):
    """The sentences of every readable file, its paragraphs found by `paragraphs`; the lines of a
    paragraph joined first unless the reader already gives it on one line."""
    for path in paths:
        text = read(path)
        if text is None or skip(text):
            continue
        for para in paragraphs(text):
            yield from split_sentences(join_lines(para) if join else para)

def rst_sentences(paths):
    return document_sentences(paths, lambda text: finish_literal(rst_paragraphs(text)))

def man_sentences(paths):
    # A page that only points at another (".so") has no text of its own.
    return document_sentences(paths, roff_paragraphs, skip=lambda text: text.startswith(".so "))

def pod_sentences(paths):
    return document_sentences(paths, pod_paragraphs)

def html_sentences(paths):
    return document_sentences(paths, html_paragraphs, join=False)

sources = [
    ("linux-doc-6.1", lambda: rst_sentences(
        files_under("/usr/share/doc/linux-doc-6.1/Documentation", (".rst.gz", ".rst", ".txt.gz", ".txt")))),
    ("manpages, manpages-dev", lambda: man_sentences(package_man_pages("manpages", "manpages-dev"))),
    ("manpages-ja", lambda: man_sentences(package_man_pages("manpages-ja"))),
    ("python3.11-doc", lambda: rst_sentences(files_under("/usr/share/doc/python3.11/html/_sources", (".rst.txt",)))),
    ("postgresql-doc-15", lambda: html_sentences(files_under("/usr/share/doc/postgresql-doc-15/html", (".html",)))),
    ("perl-doc", lambda: pod_sentences(package_files(["perl-doc"], lambda p: p.endswith(".pod")))),
] + [(package, lambda package=package: man_sentences(package_man_pages(package)))
     for package in ("manpages-de", "manpages-fr", "manpages-es", "manpages-pl", "manpages-ru", "manpages-zh")]

sentences = []
for name, produce in sources:
    before = len(sentences)
    for s in produce():
        sentences.append(s)
        if len(sentences) == TARGET:
            break
    print(f"{name}: {len(sentences) - before} sentences", file=sys.stderr)
    if len(sentences) == TARGET:
        break
if len(sentences) < TARGET:
    print(f"note: the sources hold only {len(sentences)} sentences", file=sys.stderr)

def write(name, lines):
    with open(os.path.join(out, name), "w", encoding="utf-8", newline="\n") as f:
        for s in lines:
            f.write(s + "\n")
    units = sum(len(s.encode("utf-16-le")) for s in lines) // 2
    seen = set()
    repeated = 0
    for s in lines:
        if s in seen:
            repeated += 1
        seen.add(s)
    print(f"{name}: {len(lines)} sentences, {units} UTF-16 units ({2 * units / 1048576:.1f} MB), "
          f"{repeated} equal to an earlier line ({100 * repeated / max(1, len(lines)):.1f} %)", file=sys.stderr)

write("million.txt", sentences)
for size in CUTS:
    write(f"million-{size}.txt", sentences[:size])
PY
ls -l "$out"/million*.txt
