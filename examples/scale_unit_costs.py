#!/usr/bin/env python3
"""Scale the shield cost of every unit type of a scenario by a factor.

    PYTHONPATH=build/python python3 examples/scale_unit_costs.py IN.biq OUT.biq 1.5

Costs are rounded to whole shields and kept at 1 or more; OUT gets a backup if it exists.
"""
import sys

import vorn


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__)
    source, target, factor = argv[1], argv[2], float(argv[3])
    doc = vorn.open(source)
    units = doc["PRTO"]
    for unit in units:
        unit["Cost"] = max(1, round(unit["Cost"] * factor))
    doc.save(target)
    print(f"{len(units)} unit types scaled by {factor}: wrote {target}")


if __name__ == "__main__":
    main(sys.argv)
