"""The scripts in examples/ on copies of real files: what they write vorn-cli check finds clean."""
import csv
import re
import io
import os
import subprocess
import sys

from conftest import SOURCE

import vorn


def run_example(name, *args):
    done = subprocess.run([sys.executable, str(SOURCE / "examples" / name), *map(str, args)],
                          capture_output=True, text=True, env=dict(os.environ))
    return done.returncode, done.stdout, done.stderr


def test_scale_unit_costs(testdata, cli, copy_of, tmp_path):
    source = copy_of(testdata / "scenarios/Custom All.biq")
    out = tmp_path / "scaled.biq"
    status, stdout, stderr = run_example("scale_unit_costs.py", source, out, 1.5)
    assert status == 0, stderr
    before, after = vorn.open(source)["PRTO"], vorn.open(out)["PRTO"]
    assert [max(1, round(u["Cost"] * 1.5)) for u in before] == [u["Cost"] for u in after]
    assert cli("check", out)[0] == 0
    # Only the costs changed.
    status, differences, _ = cli("diff", source, out)
    assert status == 1
    assert all(" Cost: " in line for line in differences.splitlines())


def test_cities_csv(testdata, copy_of):
    save = copy_of(testdata / "saves/COTM162.SAV")
    status, stdout, stderr = run_example("cities_csv.py", save)
    assert status == 0, stderr
    rows = list(csv.DictReader(io.StringIO(stdout)))
    doc = vorn.open(save)
    cities = doc["CITY"]
    assert len(rows) == len(cities) > 0
    first = rows[0]
    assert first["name"] == cities[0].name == "Constantinople"
    assert first["owner"] == doc["LEAD"][int(cities[0]["Owner"])].name
    assert int(first["size"]) == cities[0]["POPD.Count"] > 0
    assert (int(first["x"]), int(first["y"])) == (cities[0]["X"], cities[0]["Y"])


def test_fix_scenarios(testdata, cli, copy_of, tmp_path):
    folder = tmp_path / "in"
    folder.mkdir()
    names = ["Custom All.biq", "James's Mod.biq", "Custom Map Only.biq"]
    for name in names:
        copy_of(testdata / "scenarios" / name, f"in/{name}")
    out = tmp_path / "out"
    status, stdout, stderr = run_example("fix_scenarios.py", folder, out, "TECH[Bronze Working].Cost=40")
    assert status == 0, stderr
    assert "Custom Map Only.biq: skipped" in stdout  # it has no technologies
    written = sorted(p.name for p in out.iterdir())
    assert written == ["Custom All.biq", "James's Mod.biq"]
    for name in written:
        assert vorn.open(out / name).get("TECH[Bronze Working].Cost") == 40
        assert cli("check", out / name)[0] == 0
        assert re.search(rf"{re.escape(name)}: TECH\[Bronze Working\]\.Cost = 40, no errors, \d+ notes", stdout)
