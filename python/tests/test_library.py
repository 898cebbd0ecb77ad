"""Finding the driver library: the order of the places tried, and one clear error naming them."""

from __future__ import annotations

import os
import struct
import subprocess
import sys
from pathlib import Path
from typing import Optional

import pytest

from kvcore import LibraryNotFoundError, _library

PACKAGE_ROOT = Path(__file__).resolve().parents[1]


class FakeLoader:
    """Loads only the given paths and records every attempt."""

    def __init__(self, *loadable: str) -> None:
        self.loadable, self.attempts = set(loadable), []  # type: ignore[var-annotated]

    def __call__(self, path: str) -> str:
        self.attempts.append(path)
        if path not in self.loadable:
            raise OSError(f"{path}: cannot open shared object file")
        return path


@pytest.mark.parametrize(
    "environ, packaged, loadable, platform, loaded, attempts",
    [
        ({"KVCORE_LIBRARY": "/opt/k.so"}, True, ["/opt/k.so"], "linux", "/opt/k.so", ["/opt/k.so"]),
        ({}, True, ["PKG/libkvcore.so", "libkvcore.so"], "linux", "PKG/libkvcore.so", ["PKG/libkvcore.so"]),
        ({}, False, ["libkvcore.so.1"], "linux", "libkvcore.so.1", ["libkvcore.so", "libkvcore.so.1"]),
        ({}, True, ["Kvcore.dll"], "win32", "Kvcore.dll", ["PKG/Kvcore.dll", "Kvcore.dll"]),
        ({"KVCORE_LIBRARY": ""}, False, ["libkvcore.so"], "linux", "libkvcore.so", ["libkvcore.so"]),
    ],
    ids=["variable-first", "package-copy-next", "system-search-last", "windows-names", "empty-variable-ignored"],
)
def test_places_are_tried_in_order(tmp_path: Path, environ: dict, packaged: bool, loadable: list[str], platform: str,
                                   loaded: str, attempts: list[str]) -> None:
    name = _library.library_file_name(platform)
    if packaged:
        (tmp_path / name).write_bytes(b"")
    resolve = lambda path: path.replace("PKG", str(tmp_path))  # noqa: E731
    load = FakeLoader(*map(resolve, loadable))
    assert load_with(load, environ, tmp_path, platform) == resolve(loaded)
    assert load.attempts == list(map(resolve, attempts))


def load_with(load: FakeLoader, environ: dict, folder: Path, platform: str) -> str:
    return _library.load_library(load, lambda name: name, environ, folder, platform)


def test_a_named_library_that_fails_is_not_replaced_by_another(tmp_path: Path) -> None:
    (tmp_path / "libkvcore.so").write_bytes(b"")
    load = FakeLoader(str(tmp_path / "libkvcore.so"), "libkvcore.so")
    with pytest.raises(LibraryNotFoundError) as raised:
        load_with(load, {"KVCORE_LIBRARY": "/nowhere/libkvcore.so"}, tmp_path, "linux")
    assert raised.value.tried == [("KVCORE_LIBRARY=/nowhere/libkvcore.so", "/nowhere/libkvcore.so: cannot open shared object file")]


def elf32_header() -> bytes:
    """The header of a 32-bit x86 shared object: enough for the loader to name the wrong class."""
    ident = b"\x7fELF" + bytes([1, 1, 1]) + bytes(9)
    header = ident + struct.pack("<HHIIIIIHHHHHH", 3, 3, 1, 0, 0, 0, 0, 52, 0, 0, 0, 0, 0)
    return header.ljust(1024, b"\0")  # the loader refuses shorter files before it looks at the class


def run_version(environ: dict[str, str]) -> subprocess.CompletedProcess[str]:
    env = {k: v for k, v in os.environ.items() if k not in ("KVCORE_LIBRARY", "LD_LIBRARY_PATH")}
    env.update(environ, PYTHONPATH=str(PACKAGE_ROOT))
    return subprocess.run([sys.executable, "-c", "import kvcore; kvcore.version()"], env=env, capture_output=True,
                          text=True)


@pytest.mark.parametrize(
    "library, expected",
    [
        (None, ["no copy inside the package", "system search for libkvcore.so:", "system search for libkvcore.so.1:"]),
        ("missing", ["KVCORE_LIBRARY=", "No such file"]),
        ("elf32", ["KVCORE_LIBRARY=", "wrong ELF class: ELFCLASS32"]),
        ("not-a-library", ["KVCORE_LIBRARY=", "invalid ELF header"]),
        ("serial-library", ["does not export KvGetVersion: not the Kvcore driver"]),
    ],
)
def test_no_usable_library_gives_one_error_naming_the_tries(tmp_path: Path, bin_dir: Path, library: Optional[str],
                                                            expected: list[str]) -> None:
    files = {"missing": tmp_path / "libkvcore.so", "elf32": tmp_path / "elf32.so",
             "not-a-library": tmp_path / "text.so", "serial-library": bin_dir / "libclsersim.so"}
    (tmp_path / "elf32.so").write_bytes(elf32_header())
    (tmp_path / "text.so").write_text("not a library\n" * 100)
    result = run_version({} if library is None else {"KVCORE_LIBRARY": str(files[library])})
    assert result.returncode != 0
    message = result.stderr[result.stderr.find("kvcore.errors.LibraryNotFoundError"):]
    assert "the Kvcore driver library could not be loaded; tried:" in message, result.stderr
    for text in expected + ["Set the environment variable KVCORE_LIBRARY to the full path of the driver library"]:
        assert text in message


@pytest.mark.parametrize("variable, value", [("LD_LIBRARY_PATH", "BIN"), ("KVCORE_LIBRARY", "./libkvcore.so")],
                         ids=["system-search", "relative-name"])
def test_library_path_is_the_absolute_path_of_the_loaded_file(bin_dir: Path, variable: str, value: str) -> None:
    env = {k: v for k, v in os.environ.items() if k not in ("KVCORE_LIBRARY", "LD_LIBRARY_PATH")}
    env.update({variable: value.replace("BIN", str(bin_dir))}, PYTHONPATH=str(PACKAGE_ROOT))
    result = subprocess.run([sys.executable, "-c", "import kvcore; print(kvcore.library_path())"], env=env,
                            cwd=bin_dir, capture_output=True, text=True, check=True)
    assert result.stdout.strip() == str(bin_dir / "libkvcore.so")
