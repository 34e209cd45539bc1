#!/usr/bin/env python3
"""Writes a Campaigns.itm of the given number of nodes, as players keep one, scaled up: names of
two or three German words (Windows-1252, with umlauts) and a number, nested up to eight levels
by leading tabs (a node is at most one level below the node before it), lines ending in CR LF.
The same file for the same count on every run.
Usage: make-catalogue.py LINES FILE"""
import random
import sys

WORDS = ["Kampagne", "Mission", "Wikinger", "Römer", "Nubier", "Japaner", "Insel", "Gebirge",
         "Schätze", "Handel", "Straße", "Burg", "Festung", "Grenzland", "Küste", "Wüste",
         "Sümpfe", "Eroberung", "Rückkehr", "Frieden", "Krieg", "Siedler", "Königreich",
         "Erzminen", "Goldader", "Nordmark", "Südhafen", "Tal", "Fluss", "Ebene"]


def catalogue(lines: int) -> bytes:
    chance = random.Random(20261216)
    out = []
    level = 0
    for line in range(lines):
        if line > 0:
            step = chance.randrange(100)
            if step < 35 and level < 7:
                level += 1
            elif step >= 85:
                level = chance.randrange(level + 1)
        words = [chance.choice(WORDS) for _ in range(chance.choice((2, 3)))]
        name = " ".join(words) + " " + str(chance.randint(1, 9999))
        out.append("\t" * level + name + "\r\n")
    return "".join(out).encode("cp1252")


def main() -> int:
    lines, path = int(sys.argv[1]), sys.argv[2]
    with open(path, "wb") as file:
        file.write(catalogue(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
