#!/usr/bin/env python3
"""Apply one change to every scenario in a folder and report what the integrity check finds.

    PYTHONPATH=build/python python3 examples/fix_scenarios.py FOLDER OUT_FOLDER 'TECH[Bronze Working].Cost=40'

Each scenario (.bic, .bix, .biq) that has the record gets the change and is written under the same
name into OUT_FOLDER; one that lacks it, or refuses the value, is reported and left out. Exit status
1 when any file written has findings.
"""
import pathlib
import sys

import vorn


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__)
    folder, out = pathlib.Path(argv[1]), pathlib.Path(argv[2])
    path, _, value = argv[3].partition("=")
    out.mkdir(parents=True, exist_ok=True)
    unsound = 0
    for file in sorted(folder.iterdir()):
        if file.suffix.lower() not in (".bic", ".bix", ".biq"):
            continue
        try:
            doc = vorn.open(file)
            doc.set(path, value)
        except (KeyError, vorn.FormatError, vorn.EditRefused) as e:
            print(f"{file.name}: skipped: {e}")
            continue
        doc.save(out / file.name)
        findings = doc.check()
        # Notes are values the game's own files carry; only errors make a file unsound.
        errors = [f for f in findings if f.severity == "error"]
        unsound += bool(errors)
        print(f"{file.name}: {path} = {doc.get(path)}, {len(errors) or 'no'} errors, {len(findings) - len(errors)} notes")
        for finding in findings:
            print(f"  {finding.severity}: {finding}")
    return 1 if unsound else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
