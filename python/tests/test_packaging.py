"""What users install: the two wheels of make dist, an install from the source folder, the
annotations under mypy, and the example."""

from __future__ import annotations

import os
import subprocess
import sys
import zipfile
import zlib
from pathlib import Path

import pytest

import kvcore
from conftest import REPOSITORY

MODULES = ["__init__", "_library", "_native", "_version", "camera", "correction", "driver", "enums", "errors"]


def wheel(dist_dir: Path, platform: str) -> Path:
    path = dist_dir / "python" / f"kvcore-{kvcore.__version__}-py3-none-{platform}.whl"
    assert path.is_file(), f"{path} is missing: make dist builds it"
    return path


@pytest.mark.parametrize(
    "platform, library, shipped",
    [("linux_x86_64", "libkvcore.so", "linux-x64/lib/libkvcore.so"), ("win_amd64", "Kvcore.dll", "x64/Kvcore.dll")],
)
def test_wheel_carries_its_platforms_library(dist_dir: Path, platform: str, library: str, shipped: str) -> None:
    with zipfile.ZipFile(wheel(dist_dir, platform)) as archive:
        names = set(archive.namelist())
        info = archive.read(f"kvcore-{kvcore.__version__}.dist-info/WHEEL").decode()
        bundled = archive.read(f"kvcore/_lib/{library}")
        assert archive.testzip() is None
    assert {f"kvcore/{m}.py" for m in MODULES} | {"kvcore/py.typed"} <= names
    assert [n for n in names if n.startswith("kvcore/_lib/")] == [f"kvcore/_lib/{library}"]
    # A native library inside: installed to platlib, tagged for its platform, any Python 3.
    assert "Root-Is-Purelib: false" in info and f"Tag: py3-none-{platform}" in info
    assert bundled == (dist_dir / shipped).resolve().read_bytes()


def test_linux_wheel_loads_its_own_library(dist_dir: Path, bin_dir: Path, tmp_path: Path) -> None:
    target = tmp_path / "site"
    subprocess.run([sys.executable, "-m", "pip", "install", "-q", "--no-deps", "--no-index", "--target", str(target),
                    str(wheel(dist_dir, "linux_x86_64"))], check=True)
    env = {k: v for k, v in os.environ.items() if k not in ("KVCORE_LIBRARY", "LD_LIBRARY_PATH")}
    env["PYTHONPATH"] = str(target)
    script = "import kvcore; print(kvcore.library_path()); print(len(kvcore.discover(%r)))" % str(bin_dir)
    result = subprocess.run([sys.executable, "-c", script], env=env, capture_output=True, text=True, check=True)
    assert result.stdout.split() == [str(target / "kvcore" / "_lib" / "libkvcore.so"), "2"]


def test_source_folder_installs_offline(tmp_path: Path) -> None:
    # What the README says, into a folder of the test instead of the machine's site-packages.
    subprocess.run([sys.executable, "-m", "pip", "install", "-q", "--no-build-isolation", "--no-index", "--no-deps",
                    "--target", str(tmp_path / "site"), str(REPOSITORY / "python")], check=True,
                   env=dict(os.environ, PIP_NO_CACHE_DIR="1"))
    installed = tmp_path / "site" / "kvcore"
    assert {p.stem for p in installed.glob("*.py")} == set(MODULES) and (installed / "py.typed").is_file()


def test_annotations_pass_mypy() -> None:
    result = subprocess.run([sys.executable, "-m", "mypy", "--strict", "--no-incremental", "--cache-dir", os.devnull,
                             "kvcore", str(REPOSITORY / "examples" / "python" / "discover_and_correct.py")],
                            cwd=REPOSITORY / "python", capture_output=True, text=True)
    assert result.returncode == 0, result.stdout


def test_example_writes_a_png(bin_dir: Path, tmp_path: Path) -> None:
    env = dict(os.environ, PYTHONPATH=str(REPOSITORY / "python"), KVCORE_CONFIG_DIR=str(tmp_path))
    out = tmp_path / "corrected.png"
    result = subprocess.run([sys.executable, str(REPOSITORY / "examples" / "python" / "discover_and_correct.py"),
                             str(bin_dir), str(out)], env=env, capture_output=True, text=True, check=True)
    assert "2 camera(s) found" in result.stdout
    png = out.read_bytes()
    assert png[:8] == b"\x89PNG\r\n\x1a\n" and png[12:16] == b"IHDR"
    width, height = int.from_bytes(png[16:20], "big"), int.from_bytes(png[20:24], "big")
    assert (width, height) == (2320, 1728)  # the first camera's sensor
    idat_length = int.from_bytes(png[33:37], "big")
    assert len(zlib.decompress(png[41:41 + idat_length])) == height * (1 + width)
