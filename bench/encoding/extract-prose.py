#!/usr/bin/env python3
"""Extracts plain prose paragraphs from installed documentation, one paragraph a line (UTF-8).

Usage: extract-prose.py ja|en|fr OUTPUT
  ja: Japanese manual pages (manpages-ja) and the Japanese Debian Reference (debian-reference-ja)
  en: the English Debian Reference (debian-reference-en)
  fr: the French Debian Reference (debian-reference-fr), paragraphs with letters outside ASCII
"""
import glob
import gzip
import html.parser
import re
import sys


class ParagraphText(html.parser.HTMLParser):
    """Collects the text of <p> and <li> elements."""

    def __init__(self):
        super().__init__()
        self.depth = 0
        self.current = []
        self.paragraphs = []

    def handle_starttag(self, tag, attrs):
        if tag in ("p", "li"):
            self.depth += 1

    def handle_endtag(self, tag):
        if tag in ("p", "li") and self.depth:
            self.depth -= 1
            if not self.depth:
                text = re.sub(r"\s+", " ", "".join(self.current)).strip()
                if text:
                    self.paragraphs.append(text)
                self.current = []

    def handle_data(self, data):
        if self.depth:
            self.current.append(data)


def html_paragraphs(pattern):
    for path in sorted(glob.glob(pattern)):
        parser = ParagraphText()
        with open(path, encoding="utf-8", errors="replace") as f:
            parser.feed(f.read())
        yield from parser.paragraphs


ROFF_ESCAPE = re.compile(r"\\f[BIRP]|\\f\(..|\\\(..|\\[-&e|^ ]|\\s[-+]?\d|\\\*.")


def man_paragraphs(pattern):
    for path in sorted(glob.glob(pattern)):
        try:
            with gzip.open(path, "rt", encoding="utf-8") as f:
                lines = f.read().splitlines()
        except (OSError, UnicodeDecodeError):
            continue
        paragraph = []
        for line in lines + [".PP"]:
            if line.startswith((".", "'")):
                if paragraph:
                    yield " ".join(paragraph)
                    paragraph = []
                continue
            text = ROFF_ESCAPE.sub("", line).strip()
            if text:
                paragraph.append(text)


def main():
    language, output = sys.argv[1], sys.argv[2]
    if language == "ja":
        sources = [man_paragraphs("/usr/share/man/ja/man*/*.gz"),
                   html_paragraphs("/usr/share/debian-reference/*.ja.html")]
        keep = lambda p: re.search(r"[\u3040-\u30ff]", p) and len(p) >= 20
    elif language == "fr":
        sources = [html_paragraphs("/usr/share/debian-reference/*.fr.html")]
        # Text that windows-1252 holds, with at least one accented letter.
        keep = lambda p: len(p) >= 40 and not p.isascii() and all(ord(c) < 0x100 for c in p)
    else:
        sources = [html_paragraphs("/usr/share/debian-reference/*.en.html")]
        keep = lambda p: len(p) >= 40 and p.isascii()
    count = 0
    with open(output, "w", encoding="utf-8") as out:
        for source in sources:
            for paragraph in source:
                if keep(paragraph):
                    out.write(paragraph + "\n")
                    count += 1
    print(f"{output}: {count} paragraphs", file=sys.stderr)


if __name__ == "__main__":
    main()
