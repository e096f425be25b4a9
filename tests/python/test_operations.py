"""The named operations of vorn-cli edit, run through the module: the same file as the command line
writes, every one undone back to the original bytes."""
import re

import pytest

import vorn
from conftest import errors



def cli_edit(cli, tmp_path, source, *ops, rules=None):
    out = tmp_path / "cli.out"
    args = ["edit", source, "--out", out, *ops]
    if rules:
        args += ["--rules-dir", rules]
    status, _, err = cli(*args)
    assert status == 0, err
    return out.read_bytes()


def undo_all(doc):
    while doc.undo():
        pass


def test_scenario_operations_write_what_vorn_cli_writes(testdata, cli, tmp_path):
    source = testdata / "scenarios/Custom All.biq"
    doc = vorn.open(source)
    original = doc.bytes()
    galley = doc.record("PRTO[Galley]")
    copy = doc.copy(galley, name="Trireme")
    assert copy.name == "Trireme" and copy.tag == "PRTO" and copy["Cost"] == galley["Cost"]
    doc.swap("BLDG[1]", "BLDG[Temple]")
    doc.remove(doc["TECH"][5])
    expected = cli_edit(cli, tmp_path, source, "--copy", "PRTO[Galley]", "--name", "Trireme",
                        "--swap", "BLDG[1],BLDG[Temple]", "--remove", "TECH[5]")
    assert doc.bytes() == expected
    assert errors(doc) == []
    # A record taken out is no longer read through an old handle.
    last = doc["TECH"][-1]
    doc.remove(last)
    with pytest.raises(IndexError, match=re.escape(last.path)):
        last["Cost"]
    undo_all(doc)
    assert doc.bytes() == original and not doc.dirty
    assert last["Cost"] == vorn.open(source)["TECH"][last.index]["Cost"]  # reads again once there


def test_save_operations_write_what_vorn_cli_writes(testdata, cli, tmp_path):
    source = testdata / "saves/COTM162.SAV"
    doc = vorn.open(source)
    original = doc.bytes()
    owner = doc["UNIT"][0]["OwnerID"]
    changed = doc.batch(f"OwnerID={int(owner)}", "Damage=0")
    assert changed == sum(1 for u in doc["UNIT"] if u["OwnerID"] == owner) > 0
    unit = doc.add_unit(int(owner), 5, doc["UNIT"][0]["X"], doc["UNIT"][0]["Y"])
    assert unit.tag == "UNIT" and unit["PrototypeID"] == 5 and unit["OwnerID"] == owner
    doc.delete_unit(3)
    doc.delete_city(2)
    doc.reveal_map()
    doc.remove_huts()
    expected = cli_edit(cli, tmp_path, source, "--batch", f"OwnerID={int(owner)}", "Damage=0",
                        "--add-unit", f"{int(owner)},5,{doc['UNIT'][0]['X']},{doc['UNIT'][0]['Y']}",
                        "--delete-unit", "3", "--delete-city", "2", "--reveal-map", "--remove-huts")
    assert doc.bytes() == expected
    assert errors(doc) == []
    undo_all(doc)
    assert doc.bytes() == original and not doc.dirty


def test_refused_operations_raise_and_change_nothing(testdata):
    save = vorn.open(testdata / "saves/COTM162.SAV")
    before = save.bytes()
    for refused in (lambda: save.add_unit(1, 99_999, 0, 0),
                    lambda: save.move_unit(0, 10_000, 10_000),
                    lambda: save.delete_city(len(save["CITY"])),
                    lambda: save.batch("OwnerID=1", "")):
        with pytest.raises(vorn.EditRefused):
            refused()
    assert save.bytes() == before and not save.dirty

    scenario = vorn.open(testdata / "scenarios/Custom All.biq")
    with pytest.raises(vorn.EditRefused, match="ERAS"):
        scenario.remove("ERAS[0]")  # every technology names its era
    with pytest.raises(vorn.EditRefused, match="two sections"):
        scenario.swap("BLDG[1]", "TECH[1]")
    assert not scenario.dirty


def test_move_unit_and_the_map_between_files(testdata, cli, tmp_path):
    save = vorn.open(testdata / "saves/COTM162.SAV")
    unit = save["UNIT"][7]
    x, y = unit["X"], unit["Y"]
    # East of it is the sea, where a land unit no ship carries cannot stand.
    with pytest.raises(vorn.EditRefused, match="is water"):
        save.move_unit(7, x + 2, y)
    assert not save.dirty
    save.move_unit(7, x - 2, y)
    assert (unit["X"], unit["Y"]) == (x - 2, y)
    save.undo()
    assert (unit["X"], unit["Y"]) == (x, y)

    exported = tmp_path / "map.biq"
    save.export_map(exported)
    scenario = vorn.open(exported)
    world = scenario["WMAP"][0]
    assert len(scenario["TILE"]) == world["Width"] * world["Height"] // 2 > 0
    assert errors(scenario) == []
    before = save.bytes()
    save.import_map(exported)
    assert errors(save) == []
    save.undo()
    assert save.bytes() == before

    rules = testdata / "scenarios/Custom Rules Only.biq"
    other = testdata / "scenarios/Custom Map Only.biq"
    doc = vorn.open(rules)
    doc.import_map(other)
    assert len(doc["TILE"]) == len(vorn.open(other)["TILE"])
    out = tmp_path / "cli.biq"
    status, _, err = cli("map", "import", rules, "--from", other, "--out", out)
    assert status == 0, err
    assert doc.bytes() == out.read_bytes()


def test_a_scenario_city_moves_by_x_and_y_together_with_its_tile(testdata, cli, tmp_path):
    source = testdata / "scenarios/Manhattan.biq"
    doc = vorn.open(source)
    before = doc.bytes()
    for path, value in (("CITY[0].X", 44), ("CITY[0].X", 41), ("UNIT[0].X", 38), ("CLNY[0].Y", 3)):
        with pytest.raises(vorn.EditRefused, match="X and Y are set together"):
            doc.set(path, value)
    assert doc.bytes() == before and not doc.dirty

    half = doc["WMAP"][0]["Width"] // 2
    city = doc["CITY"][0]
    start = city["Y"] * half + city["X"] // 2
    # Coast, sea and ocean are 11 to 13 in a Conquests file.
    tile = next(i for i, t in enumerate(doc["TILE"])
                if t["CityID"] == -1 and t["CLNYID"] == -1 and t["ConquestsTerrain"] >> 4 < 11)
    x, y = 2 * (tile % half) + (tile // half) % 2, tile // half
    doc.move(city, x, y)
    assert (city["X"], city["Y"]) == (x, y)
    assert doc["TILE"][tile]["CityID"] == 0 and doc["TILE"][start]["CityID"] == -1
    assert errors(doc) == []
    assert doc.bytes() == cli_edit(cli, tmp_path, source, "--set", f"CITY[0].X={x},Y={y}")
    with pytest.raises(vorn.EditRefused, match="no tile"):
        doc.move("CITY[0]", x + 1, y)
    undo_all(doc)
    assert doc.bytes() == before
