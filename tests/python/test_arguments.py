"""What the module does with files it must not write over and with values of the wrong kind: the
command line's refusals, each with a message that names what was wrong."""
import os

import pytest

import vorn


def listing(folder):
    return sorted(p.name for p in folder.iterdir())


# (file, how export_map is called): a save and a scenario, each written only to a new name.
EXPORTS = [
    ("saves/COTM162.SAV", lambda doc, out: doc.export_map(out)),
    ("saves/COTM162.SAV", lambda doc, out: doc.export_map(out, with_rules=True)),
    ("scenarios/Custom All.biq", lambda doc, out: doc.export_map(out)),
]


@pytest.mark.parametrize("name,export", EXPORTS, ids=["save", "save with rules", "scenario"])
def test_export_map_refuses_its_own_file_by_any_name_and_a_folder(testdata, copy_of, tmp_path, name, export):
    file = copy_of(testdata / name)
    original = file.read_bytes()
    doc = vorn.open(file)
    (tmp_path / "folder").mkdir()
    os.symlink(file, tmp_path / "link")
    os.link(file, tmp_path / "second-name")
    present = listing(tmp_path)
    for out, says in ((file, "is the input"), (tmp_path / "link", "is the input"),
                      (tmp_path / "second-name", "is the input"), (tmp_path / "folder", "is a folder")):
        with pytest.raises(vorn.FormatError, match=says):
            export(doc, out)
        assert file.read_bytes() == original
        assert listing(tmp_path) == present and listing(tmp_path / "folder") == []
    # A new name is written, the input left as it was.
    export(doc, tmp_path / "map.biq")
    assert file.read_bytes() == original
    assert vorn.open(tmp_path / "map.biq")["TILE"]


def test_save_into_a_folder_says_it_is_a_folder(testdata, copy_of, tmp_path):
    doc = vorn.open(copy_of(testdata / "scenarios/Custom All.biq"))
    doc.set("TECH[3].Cost", 55)
    (tmp_path / "folder").mkdir()
    with pytest.raises(vorn.FormatError, match="is a folder") as refused:
        doc.save(tmp_path / "folder")
    assert "backup" not in str(refused.value)
    assert listing(tmp_path / "folder") == [] and doc.dirty


def test_arguments_of_the_wrong_type_raise_type_error_naming_them(testdata):
    doc = vorn.open(testdata / "scenarios/Custom All.biq")
    for call, says in ((lambda: doc.copy(None), "NoneType"),
                       (lambda: doc.remove(None), "NoneType"),
                       (lambda: doc.swap("BLDG[1]", 3), "int"),
                       (lambda: vorn.diff(None, 1), "NoneType")):
        with pytest.raises(TypeError, match=says) as raised:
            call()
        assert "Unable to cast" not in str(raised.value)
    assert not doc.dirty


def test_values_a_field_cannot_hold_are_refused_naming_the_field(testdata):
    doc = vorn.open(testdata / "scenarios/Custom All.biq")
    before = doc.bytes()
    name = doc.get("TECH[1].Name")
    for path, value, raised, says in (
        ("TECH[1].Cost", float("nan"), vorn.EditRefused, r"TECH\[1\]\.Cost .*finite"),
        ("TECH[1].Cost", float("inf"), vorn.EditRefused, r"TECH\[1\]\.Cost .*finite"),
        ("TECH[1].Name", b"\x01\x02", TypeError, r"TECH\[1\]\.Name .*str.*bytes"),
        ("TECH[1].Name", 42, TypeError, r"TECH\[1\]\.Name .*str.*int"),
        ("TECH[1].Name", "Bronze\ud800", vorn.EditRefused, "surrogate"),
        ("TECH[\udc00].Cost", 1, vorn.EditRefused, "surrogate"),
    ):
        with pytest.raises(raised, match=says):
            doc.set(path, value)
    with pytest.raises(vorn.EditRefused, match="surrogate"):
        doc.copy("PRTO[Galley]", name="Tri\ud800reme")
    with pytest.raises(vorn.EditRefused, match="surrogate"):
        doc.remove("TECH[\ud800]")
    assert doc.bytes() == before and not doc.dirty and doc.get("TECH[1].Name") == name
    # A str of digits is a name all the same.
    doc.set("TECH[1].Name", "42")
    assert doc.get("TECH[1].Name") == "42"
