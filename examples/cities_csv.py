#!/usr/bin/env python3
"""List the cities of a saved game as CSV: name, owner, size and position.

    PYTHONPATH=build/python python3 examples/cities_csv.py GAME.SAV [RULES_DIR] > cities.csv

RULES_DIR is the folder of the game's default rules, for saves that carry no rules of their own.
"""
import csv
import sys

import vorn


def main(argv):
    if len(argv) not in (2, 3):
        sys.exit(__doc__)
    save = vorn.open(argv[1], rules_dir=argv[2] if len(argv) == 3 else None)
    out = csv.writer(sys.stdout, lineterminator="\n")
    out.writerow(["name", "owner", "size", "x", "y"])
    for city in save["CITY"]:
        owner = city["Owner"].target
        out.writerow([city.name, owner.name if owner else "", city["POPD.Count"], city["X"], city["Y"]])


if __name__ == "__main__":
    main(sys.argv)
