"""Opening, reading and changing documents through the module, checked against vorn-cli."""
import json
import struct

import pytest

import vorn
from conftest import errors



def dump(cli, path, *args):
    status, out, err = cli("dump", "--json", path, *args)
    assert status == 0, err
    return json.loads(out)


# (file, kind): every kind of file the module opens; a compressed one reads as its expanded bytes.
KINDS = [
    ("scenarios/Long Winded Changes v0.01 (BIC 2.05).bic", vorn.Scenario),
    ("scenarios/TETurkhan Test of Time (World Map & Cities).bix", vorn.Scenario),
    ("scenarios/5 Mesoamerica.biq", vorn.Scenario),
    ("scenarios/Custom All.biq", vorn.Scenario),
    ("saves/COTM162.SAV", vorn.Save),
    ("saves/unc-test.sav", vorn.Save),
    ("saves/20111102-005808.SAV", vorn.Save),
]


@pytest.mark.parametrize("name,kind", KINDS, ids=[k[0] for k in KINDS])
def test_each_kind_of_file_opens_and_writes_back_its_bytes(testdata, name, kind):
    path = testdata / name
    doc = vorn.open(str(path), rules_dir=str(testdata / "rules"))
    assert isinstance(doc, kind)
    expanded = testdata / "expanded" / path.name
    assert doc.bytes() == (expanded if expanded.exists() else path).read_bytes()
    if kind is vorn.Save:
        assert doc.compressed == expanded.exists()
        assert doc.sections[:1] == ["LEAD"] and "PRTO" in doc.sections
    assert not doc.dirty and doc.path == path


def test_to_dict_is_the_dump_and_references_name_its_records(testdata, cli):
    scenario = testdata / "scenarios/5 Mesoamerica.biq"
    doc = vorn.open(scenario)
    expected = dump(cli, scenario)
    assert doc.to_dict() == expected
    prto = next(s for s in expected["sections"] if s["tag"] == "PRTO")
    assert len(doc["PRTO"]) == prto["count"] > 0
    for unit, record in zip(doc["PRTO"], prto["records"]):
        assert unit.name == record["name"]
        field = next(f for f in record["fields"] if f["name"] == "prerequire")
        ref = unit["prerequire"]
        assert ref == field["value"]
        assert (ref.target.name if ref.target else None) == field.get("ref", {}).get("name")

    save = testdata / "saves/20111102-005808.SAV"
    doc = vorn.open(save, codepage=936)
    expected = dump(cli, save, "--codepage", "936")
    assert doc.to_dict() == expected
    units = next(f for f in expected["fields"] if f["name"] == "UNIT")["fields"]
    assert len(doc["UNIT"]) == len(units) > 0
    for unit, record in zip(doc["UNIT"], units):
        field = next(f for f in record["fields"] if f["name"] == record["name"] + ".PrototypeID")
        ref = unit["PrototypeID"]
        assert isinstance(ref, vorn.Reference) and ref.section == "PRTO"
        assert ref.target == doc["PRTO"][int(ref)]
        assert ref.target.name == field["ref"]["name"]


def test_texts_are_str_in_the_files_code_page(testdata):
    doc = vorn.open(testdata / "saves/20111102-005808.SAV", codepage=936)
    names = [player.name for player in doc["LEAD"]]
    assert "中国" in names, names
    assert doc["LEAD"][names.index("中国")].to_dict()  # the record reads whole
    # A reference to no record leads to none.
    scenario = vorn.open(testdata / "scenarios/Custom All.biq")
    none = [u for u in scenario["PRTO"] if u["upgradeto"] == -1]
    assert none and none[0]["upgradeto"].target is None


def test_paths_name_records_by_index_or_name(testdata):
    doc = vorn.open(testdata / "scenarios/Custom All.biq")
    bronze = doc.record("TECH[Bronze Working]")
    assert doc.get(f"TECH[{bronze.index}].Cost") == doc.get("TECH[Bronze Working].Cost") == bronze["Cost"]
    with pytest.raises(KeyError, match="no field Nonsense"):
        bronze["Nonsense"]
    with pytest.raises(ValueError, match="is not TAG"):
        doc.get("TECH3.Cost")
    # A save without rules of its own names the records of the default rules.
    save = vorn.open(testdata / "saves/unc-test.sav", rules_dir=testdata / "rules")
    names = [unit.name for unit in save["PRTO"]]
    assert save.record("PRTO[Warrior]") == save["PRTO"][names.index("Warrior")]
    assert save.get("PRTO[Warrior].Cost") == vorn.open(testdata / "rules/conquests.biq").get("PRTO[Warrior].Cost")
    with pytest.raises(vorn.EditRefused, match="PRTO"):  # they are no part of the save
        save.set("PRTO[Warrior].Cost", 1)


# (file, options, path, new value)
CHANGES = [
    ("scenarios/Custom All.biq", {}, "TECH[3].Cost", 41),
    ("scenarios/Custom All.biq", {}, "PRTO[3].Name", "Pathfinder"),
    ("saves/COTM162.SAV", {}, "UNIT[10].Damage", 2),
    ("saves/COTM162.SAV", {}, "CITY[0].Name", "Nova Roma"),  # the name of the city's CITY5 part
    ("saves/COTM162.SAV", {}, "PRTO[3].Cost", 77),  # a record of the save's own rules
]


@pytest.mark.parametrize("name,options,path,value", CHANGES, ids=[c[2] for c in CHANGES])
def test_a_set_and_its_undo_give_back_the_same_bytes(testdata, cli, tmp_path, name, options, path, value):
    doc = vorn.open(testdata / name, **options)
    before = doc.bytes()
    assert not doc.dirty
    doc.set(path, value)
    assert doc.get(path) == value and doc.dirty
    changed = doc.bytes()
    assert changed != before
    # The same change through vorn-cli gives the same file.
    out = tmp_path / "cli.out"
    status, _, err = cli("edit", testdata / name, "--out", out, "--set", f"{path}={value}")
    assert status == 0, err
    assert out.read_bytes() == changed
    assert doc.undo()
    assert doc.bytes() == before and not doc.dirty
    assert doc.get(path) != value
    assert doc.redo()
    assert doc.bytes() == changed
    assert not doc.redo()


# (file, path, value): each refused by vorn-cli edit --set too.
REFUSED = [
    ("scenarios/Custom All.biq", "RACE[1].Name", "日本"),  # not in code page 1252
    ("scenarios/Custom All.biq", "TECH[3].Cost", "cheap"),
    ("scenarios/Custom All.biq", "TECH[500].Cost", 1),
    ("saves/COTM162.SAV", "UNIT[0].Nonsense", 1),
    ("saves/COTM162.SAV", "CITY[0].Name", "x" * 40),  # longer than the field
]


@pytest.mark.parametrize("name,path,value", REFUSED, ids=[r[1] + "=" + str(r[2])[:8] for r in REFUSED])
def test_a_refused_set_says_what_vorn_cli_says_and_changes_nothing(testdata, cli, tmp_path, name, path, value):
    file = testdata / name
    doc = vorn.open(str(file))
    before = doc.bytes()
    with pytest.raises(vorn.EditRefused) as refused:
        doc.set(path, value)
    status, _, err = cli("edit", file, "--out", tmp_path / "out", "--set", f"{path}={value}")
    assert status == 2
    assert err.strip() == "vorn-cli: " + str(refused.value)
    assert doc.bytes() == before and not doc.dirty
    assert not doc.undo()


def test_a_file_that_does_not_read_raises_format_error_with_the_cli_message(testdata, cli, tmp_path):
    for file in (testdata / "damaged/writes-unreadable.sav", testdata / "README.md"):
        with pytest.raises(vorn.FormatError) as failed:
            vorn.open(file, rules_dir=testdata / "rules")
        status, _, err = cli("edit", file, "--out", tmp_path / "out", "--set", "TECH[0].Cost=1",
                             "--rules-dir", testdata / "rules")
        assert status == 2
        assert err.strip() == "vorn-cli: " + str(failed.value)


def test_save_writes_through_a_backup_and_marks_the_document_clean(testdata, copy_of):
    file = copy_of(testdata / "scenarios/Custom All.biq")
    original = file.read_bytes()
    doc = vorn.open(file)
    doc["TECH"][3]["Cost"] = 55
    doc.save()
    assert not doc.dirty
    assert vorn.open(file).get("TECH[3].Cost") == 55
    backups = [p for p in file.parent.iterdir() if p != file]
    assert [p.read_bytes() for p in backups] == [original]
    other = file.parent / "elsewhere.biq"
    doc.save(other)
    assert doc.path == other and other.read_bytes() == file.read_bytes()
    doc.set("TECH[3].Cost", 56)
    with pytest.raises(vorn.FormatError, match="no-such-folder"):
        doc.save(file.parent / "no-such-folder" / "x.biq")
    assert doc.dirty and doc.path == other


def patched(copy_of, path, section, record, field, value):
    """A copy of a scenario with one field's bytes overwritten where the dump says they are."""
    doc = vorn.open(path).to_dict()
    sec = next(s for s in doc["sections"] if s["tag"] == section)
    f = next(f for f in sec["records"][record]["fields"] if f["name"] == field)
    copy = copy_of(path)
    data = bytearray(copy.read_bytes())
    data[f["offset"]:f["offset"] + f["size"]] = struct.pack("<i", value)[: f["size"]]
    copy.write_bytes(bytes(data))
    return copy


def test_check_finds_what_vorn_cli_check_finds(testdata, cli, copy_of):
    clean = vorn.open(testdata / "saves/COTM162.SAV")
    assert errors(clean) == []
    broken = patched(copy_of, testdata / "scenarios/Custom All.biq", "PRTO", 3, "upgradeto", 5000)
    findings = vorn.open(broken).check()
    status, out, _ = cli("check", "--json", broken)
    assert status == 1
    expected = json.loads(out)["findings"]
    assert [(f.section, f.record, f.field, f.message, f.severity) for f in findings] == [
        (e["section"], e["record"], e["field"], e["message"], e["severity"]) for e in expected
    ]
    assert any(f.section == "PRTO" and f.record == 3 and f.field == "upgradeto" and f.severity == "error"
               for f in findings)
    assert {f.severity for f in findings} == {"error", "note"}


def test_check_names_the_technologies_of_a_prerequisite_cycle(testdata, cli, copy_of):
    rules = testdata / "rules/conquests.biq"
    doc = vorn.open(rules)
    # Currency needs the first of its prerequisites; that one made to need Currency closes a cycle.
    currency = doc.record("TECH[Currency]")
    needed = currency["prerequisite[0]"].target
    with pytest.raises(vorn.EditRefused, match="cycle"):
        doc.set(f"{needed.path}.prerequisite[0]", currency.index)
    assert not doc.dirty
    # The bytes of the first entry of its prerequisite list, where the dump says they are.
    record = next(s for s in doc.to_dict()["sections"] if s["tag"] == "TECH")["records"][needed.index]
    entry = next(f for f in record["fields"] if f["name"] == "prerequisite")["fields"][0]
    broken = copy_of(rules)
    data = bytearray(broken.read_bytes())
    data[entry["offset"]:entry["offset"] + 4] = struct.pack("<i", currency.index)
    broken.write_bytes(bytes(data))
    found = errors(vorn.open(broken))
    first = min(needed.index, currency.index)
    assert [(f.section, f.record, f.field) for f in found] == [("TECH", first, "prerequisite[0]")]
    assert f"{needed.name} needs" in found[0].message and "Currency needs" in found[0].message
    status, out, _ = cli("check", broken)
    assert status == 1 and str(found[0]) in out


def test_diff_lists_what_vorn_cli_diff_lists(testdata, cli, tmp_path):
    a = testdata / "saves/COTM162.SAV"
    doc = vorn.open(a)
    assert vorn.diff(str(a), doc) == []
    doc.set("UNIT[5].Damage", 3)
    doc.set("CITY[1].Name", "Neu-Berlin")
    b = tmp_path / "b.sav"
    doc.save(b)
    differences = vorn.diff(a, b)
    status, out, _ = cli("diff", "--json", a, b)
    assert status == 1
    expected = json.loads(out)["differences"]
    assert [(d.change, d.section, d.record, d.name, d.field, d.old, d.new) for d in differences] == [
        (e["change"], e["section"], e.get("record", -1), e.get("name", ""), e.get("field", ""), e.get("old"), e.get("new"))
        for e in expected
    ]
    assert len(differences) >= 2
    with pytest.raises(vorn.FormatError, match="is a scenario"):
        vorn.diff(a, testdata / "scenarios/Custom All.biq")
