#!/usr/bin/env python3
"""Writes ordinarywords.txt and givennames.txt, the word lists the description parser reads.

ordinarywords.txt: every word Debian's wamerican (SCOWL) lists in lower case ("sun", "mass",
"baby", "bill"): a word of the language, which a capital alone does not make a name.
givennames.txt: the first names of Debian's miscfiles list, less the entries that are only
ordinary words there ("The", "List"): a name there must be one the dictionary writes with a
capital, or one it does not know as an ordinary word.
One folded word a line, sorted. Usage: make_wordlists.py (writes both files beside itself).
"""
import gzip
import os
import unicodedata

WORDS = "/usr/share/dict/american-english"
FIRST_NAMES = "/usr/share/dict/propernames.gz"


def fold(word):
    decomposed = unicodedata.normalize("NFD", word)
    return "".join(c for c in decomposed if not unicodedata.combining(c)).casefold()


def write(path, source, words):
    with open(path, "w", encoding="utf-8") as out:
        out.write("# made by make_wordlists.py from Debian's " + source + "\n")
        for word in sorted(words):
            out.write(word + "\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    with open(WORDS, encoding="utf-8") as source:
        words = [line.strip() for line in source if line.strip()]
    ordinary = {fold(w) for w in words if w[0].islower() and not w.endswith("'s")}
    capitalised = {fold(w) for w in words if w[0].isupper()}
    with gzip.open(FIRST_NAMES, "rt", encoding="utf-8") as source:
        names = {fold(line.strip()) for line in source if line.strip()}
    given = {n for n in names if n.isalpha() and (n in capitalised or n not in ordinary)}
    write(os.path.join(here, "ordinarywords.txt"), "wamerican (SCOWL)", ordinary)
    write(os.path.join(here, "givennames.txt"), "miscfiles and wamerican (SCOWL)", given)


main()
