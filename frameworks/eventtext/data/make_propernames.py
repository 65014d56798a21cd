#!/usr/bin/env python3
"""Writes propernames.txt: the words an English dictionary writes only with a capital.

Needs Debian's wamerican (the SCOWL word list). A word listed capitalised ("Marge", "Eddie",
"Stan") and not also in lower case is a proper noun: a given name, a surname, a place, a people
or a brand. Plural and possessive forms are left out. One folded word a line, sorted.
"""
import sys
import unicodedata

WORDS = "/usr/share/dict/american-english"


def fold(word):
    decomposed = unicodedata.normalize("NFD", word)
    return "".join(c for c in decomposed if not unicodedata.combining(c)).casefold()


def main():
    with open(WORDS, encoding="utf-8") as source:
        words = [line.strip() for line in source if line.strip()]
    lower = {fold(w) for w in words if w[0].islower()}
    capitalised = {w for w in words if w[0].isupper() and w.isalpha() and w[1:].islower()}
    proper = {fold(w) for w in capitalised if fold(w) not in lower and len(w) > 1}
    plurals = {w for w in proper if w.endswith("s") and w[:-1] in proper}
    out = sys.stdout
    out.write("# made by make_propernames.py from Debian's wamerican (SCOWL)\n")
    for word in sorted(proper - plurals):
        out.write(word + "\n")


main()
