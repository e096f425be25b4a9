"""Fixtures of the Python module's tests: the players' sample files, read in place, and vorn-cli,
whose output the module must agree with."""
import os
import pathlib
import shutil
import subprocess

import pytest

SOURCE = pathlib.Path(os.environ.get("VORN_SOURCE", pathlib.Path(__file__).resolve().parents[2]))


def errors(doc):
    """The errors of the document's check: notes are values the game's own files carry."""
    return [f for f in doc.check() if f.severity == "error"]


@pytest.fixture(scope="session")
def testdata():
    folder = pathlib.Path(os.environ.get("VORN_TESTDATA", SOURCE.parent / "shared" / "testdata"))
    if not (folder / "scenarios").is_dir():
        pytest.skip(f"no sample files in {folder}")
    return folder


@pytest.fixture(scope="session")
def cli():
    """Runs vorn-cli; returns (exit status, stdout, stderr)."""
    program = os.environ.get("VORN_CLI", str(SOURCE / "build" / "cli" / "vorn-cli"))

    def run(*args):
        done = subprocess.run([program, *map(str, args)], capture_output=True, text=True)
        return done.returncode, done.stdout, done.stderr

    return run


@pytest.fixture
def copy_of(tmp_path):
    """A copy of a sample file in the test's own folder (the samples are read-only)."""

    def copy(path, name=None):
        target = tmp_path / (name or path.name)
        shutil.copyfile(path, target)
        return target

    return copy
