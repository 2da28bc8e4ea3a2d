#!/usr/bin/env python3
"""Builds the search benchmark's trees from Debian documentation installed on this machine.

  make-tree.py OUT [MEGABYTES]

OUT/tree: English kernel documentation as it is (UTF-8) and Japanese manual pages and reference
pages, each Japanese file in turn converted to Shift_JIS (CP932), EUC-JP or UTF-16LE with byte
order mark. OUT/utf8: the same files, all in UTF-8, for a search tool that reads one encoding.
English text fills the tree up to MEGABYTES (default 100) of UTF-8 in all.
"""
import gzip
import pathlib
import sys

ENGLISH = [pathlib.Path('/usr/share/doc/linux-doc-6.1/Documentation'), pathlib.Path('/usr/share/doc/linux-doc-6.1/html')]
JAPANESE = [pathlib.Path('/usr/share/man/ja'), pathlib.Path('/usr/share/doc/debian-reference-ja')]
JAPANESE_ENCODINGS = [('cp932', b''), ('euc_jp', b''), ('utf-16-le', b'\xff\xfe')]


def text_files(root):
    for path in sorted(root.rglob('*')):
        if not path.is_file() or path.is_symlink():
            continue
        raw = gzip.open(path).read() if path.suffix == '.gz' else path.read_bytes()
        if path.suffix == '.gz':
            path = path.with_suffix('')
        if path.suffix not in ('.txt', '.html', '.rst', '') and not path.suffix[1:].isdigit():
            continue
        try:
            text = raw.decode('utf-8')
        except UnicodeDecodeError:
            continue
        if '\0' in text:
            continue
        yield root, path, text


def write(base, relative, data):
    target = base / relative
    target.parent.mkdir(parents=True, exist_ok=True)
    target.write_bytes(data)


def main():
    out = pathlib.Path(sys.argv[1])
    budget = float(sys.argv[2]) * 1e6 if len(sys.argv) > 2 else 100e6
    total = 0
    counts = {}
    index = 0
    for root in JAPANESE:
        for top, path, text in text_files(root):
            encoding, mark = JAPANESE_ENCODINGS[index % len(JAPANESE_ENCODINGS)]
            try:
                encoded = mark + text.encode(encoding)
            except UnicodeEncodeError:
                continue  # a character the target cannot hold: the trees must hold the same text
            index += 1
            relative = pathlib.Path('ja') / top.name / path.relative_to(top)
            write(out / 'tree', relative, encoded)
            write(out / 'utf8', relative, text.encode('utf-8'))
            total += len(text.encode('utf-8'))
            counts[encoding] = counts.get(encoding, 0) + 1
    for top, path, text in (entry for root in ENGLISH for entry in text_files(root)):
        if total >= budget:
            break
        data = text.encode('utf-8')
        relative = pathlib.Path('en') / top.name / path.relative_to(top)
        write(out / 'tree', relative, data)
        write(out / 'utf8', relative, data)
        total += len(data)
        counts['utf-8'] = counts.get('utf-8', 0) + 1
    print(f'{out}: {total / 1e6:.1f} MB of UTF-8 text;', ', '.join(f'{n} {e}' for e, n in sorted(counts.items())))


if __name__ == '__main__':
    main()
