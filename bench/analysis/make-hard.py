#!/usr/bin/env python3
"""Writes hard sentence lists for the comparison engine, one sentence per line (UTF-8, LF).

  hard-vocab-5000.txt, hard-vocab-20000.txt
      Long English-like sentences (150 to 400 characters) made of one vocabulary of 300 invented
      words, so that every sentence holds much the same letters in much the same proportions and
      the character-count bounds can tell few of them apart. About one sentence in ten is an
      earlier sentence with a few words replaced, inserted or deleted (1 to 12 edits: many still
      similar, some past the threshold). The 5,000 list is the start of the 20,000 one.
  hard-equal-5000.txt, hard-equal-20000.txt
      Many near-duplicates of one length range: 500 base sentences of 60 to 90 characters, each
      present N / 500 times with 1 to 12 random character edits (replace, insert, delete), all
      shuffled. Most pairs of copies of one base sit near the threshold.

Usage: bench/analysis/make-hard.py OUTDIR
The seed is fixed: the files are the same on every run.
"""
import os
import random
import sys

ONSETS = ["b", "c", "d", "f", "g", "h", "k", "l", "m", "n", "p", "r", "s", "t", "v", "w",
          "br", "ch", "cl", "dr", "gr", "pl", "sh", "st", "th", "tr"]
VOWELS = ["a", "e", "i", "o", "u", "ai", "ea", "ou", "y"]
CODAS = ["", "", "", "n", "r", "s", "t", "l", "nd", "st", "m"]
LETTERS = "abcdefghijklmnopqrstuvwxyz"


def make_vocabulary(rng, size):
    """size distinct invented words of one to three syllables."""
    words = []
    seen = set()
    while len(words) < size:
        syllables = rng.choice((1, 2, 2, 2, 3, 3))
        word = "".join(rng.choice(ONSETS) + rng.choice(VOWELS) for _ in range(syllables)) + rng.choice(CODAS)
        if word not in seen:
            seen.add(word)
            words.append(word)
    return words


def render(words):
    text = " ".join(words)
    return text[0].upper() + text[1:] + "."


def vocab_sentences(rng, vocabulary, count):
    sentences = []
    word_lists = []
    while len(sentences) < count:
        if word_lists and rng.random() < 0.10:
            # A near-duplicate: an earlier sentence with a few word edits.
            words = list(rng.choice(word_lists))
            for _ in range(rng.randint(1, 12)):
                op = rng.randrange(3)
                pos = rng.randrange(len(words))
                if op == 0:
                    words[pos] = rng.choice(vocabulary)
                elif op == 1:
                    words.insert(pos, rng.choice(vocabulary))
                elif len(words) > 2:
                    del words[pos]
            if not 150 <= len(render(words)) <= 400:
                continue
        else:
            target = rng.randint(150, 400)
            words = [rng.choice(vocabulary)]
            while True:
                word = rng.choice(vocabulary)
                if len(render(words + [word])) > target:
                    break
                words.append(word)
            if len(render(words)) < 150:
                continue
        word_lists.append(words)
        sentences.append(render(words))
    return sentences


def edit_characters(rng, text, edits):
    chars = list(text)
    for _ in range(edits):
        op = rng.randrange(3)
        if op == 0:
            chars[rng.randrange(len(chars))] = rng.choice(LETTERS)
        elif op == 1:
            chars.insert(rng.randrange(len(chars) + 1), rng.choice(LETTERS))
        elif len(chars) > 2:
            del chars[rng.randrange(len(chars))]
    return "".join(chars)


def equal_sentences(rng, vocabulary, count, bases=500):
    base_texts = []
    while len(base_texts) < bases:
        target = rng.randint(60, 90)
        words = []
        while True:
            word = rng.choice(vocabulary)
            if len(render(words + [word])) > target:
                break
            words.append(word)
        text = render(words)
        if len(text) >= 60:
            base_texts.append(text)
    copies = count // bases
    sentences = [edit_characters(rng, base, rng.randint(1, 12)) for base in base_texts for _ in range(copies)]
    rng.shuffle(sentences)
    return sentences


def write(out, name, sentences):
    with open(os.path.join(out, name), "w", encoding="utf-8", newline="\n") as f:
        for s in sentences:
            f.write(s + "\n")
    print(f"{name}: {len(sentences)} sentences, {sum(len(s) for s in sentences) * 2} bytes in UTF-16")


def main():
    if len(sys.argv) != 2:
        print("usage: make-hard.py OUTDIR", file=sys.stderr)
        return 2
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    rng = random.Random(20260115)
    vocabulary = make_vocabulary(rng, 300)
    vocab = vocab_sentences(rng, vocabulary, 20000)
    write(out, "hard-vocab-5000.txt", vocab[:5000])
    write(out, "hard-vocab-20000.txt", vocab)
    for count in (5000, 20000):
        write(out, f"hard-equal-{count}.txt", equal_sentences(random.Random(20260116 + count), vocabulary, count))
    return 0


if __name__ == "__main__":
    sys.exit(main())
