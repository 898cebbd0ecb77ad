"""What users install: the two wheels of make dist, an install from the source folder, the
annotations under mypy, and the example."""

from __future__ import annotations

import os
import subprocess
import sys
import zipfile
import zlib
from pathlib import Path

import numpy as np
import pytest

import calibration
import kvcore
from conftest import REPOSITORY

MODULES = ["__init__", "_library", "_native", "_owner", "_version", "calibration", "camera", "correction", "driver",
           "enums", "errors", "progress", "recording"]


def wheel(dist_dir: Path, platform: str) -> Path:
    path = dist_dir / "python" / f"kvcore-{kvcore.__version__}-py3-none-{platform}.whl"
    assert path.is_file(), f"{path} is missing: make dist builds it"
    return path


@pytest.mark.parametrize(
    "platform, library, shipped, simulated, shipped_simulated",
    [("linux_x86_64", "libkvcore.so", "linux-x64/lib/libkvcore.so", "libclsersim.so", "linux-x64/lib/libclsersim.so"),
     ("win_amd64", "Kvcore.dll", "x64/Kvcore.dll", "clsersim.dll", "x64/clsersim.dll")],
)
def test_wheel_carries_its_platforms_libraries(dist_dir: Path, platform: str, library: str, shipped: str,
                                               simulated: str, shipped_simulated: str) -> None:
    with zipfile.ZipFile(wheel(dist_dir, platform)) as archive:
        names = set(archive.namelist())
        info = archive.read(f"kvcore-{kvcore.__version__}.dist-info/WHEEL").decode()
        bundled = archive.read(f"kvcore/_lib/{library}")
        bundled_simulated = archive.read(f"kvcore/_lib/simulated/{simulated}")
        assert archive.testzip() is None
    assert {f"kvcore/{m}.py" for m in MODULES} | {"kvcore/py.typed"} <= names
    assert sorted(n for n in names if n.startswith("kvcore/_lib/")) == [f"kvcore/_lib/{library}",
                                                                        f"kvcore/_lib/simulated/{simulated}"]
    # A native library inside: installed to platlib, tagged for its platform, any Python 3.
    assert "Root-Is-Purelib: false" in info and f"Tag: py3-none-{platform}" in info
    assert bundled == (dist_dir / shipped).resolve().read_bytes()
    assert bundled_simulated == (dist_dir / shipped_simulated).resolve().read_bytes()


def test_linux_wheel_alone_runs_the_simulated_cameras(dist_dir: Path, tmp_path: Path) -> None:
    target = tmp_path / "site"
    subprocess.run([sys.executable, "-m", "pip", "install", "-q", "--no-deps", "--no-index", "--target", str(target),
                    str(wheel(dist_dir, "linux_x86_64"))], check=True)
    env = {k: v for k, v in os.environ.items() if k not in ("KVCORE_LIBRARY", "LD_LIBRARY_PATH")}
    env.update(PYTHONPATH=str(target), KVCORE_CONFIG_DIR=str(tmp_path))
    # Nothing of the build tree: the driver and the simulated camera both come from the wheel.
    script = ("import kvcore; print(kvcore.library_path()); print(kvcore.simulated_serial_dir())\n"
              "found = kvcore.discover(kvcore.simulated_serial_dir())\n"
              "with kvcore.Camera(found[1]) as cam: print(len(found), cam.info('camera-number'))")
    result = subprocess.run([sys.executable, "-c", script], env=env, capture_output=True, text=True, check=True,
                            cwd=tmp_path)
    library = target / "kvcore" / "_lib"
    assert result.stdout.split() == [str(library / "libkvcore.so"), str(library / "simulated"), "2", "100001"]


def test_a_copy_without_the_simulated_camera_says_where_to_find_one() -> None:
    with pytest.raises(FileNotFoundError, match="carries no simulated camera .* pass the kit's folder"):
        kvcore.simulated_serial_dir()  # the source folder's copy carries no libraries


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


@pytest.mark.parametrize(
    "maps, applied",
    [
        ((), "no map (the frame as the reference stage leaves it)"),
        (("offset",), "offset map 0 only"),  # the file that blackened the example's frame
        (("offset", "gain"), "offset map 0 and gain map 0"),
    ],
    ids=["no-calibration-file", "offset-map-only", "both-maps"],
)
def test_example_writes_a_png(bin_dir: Path, tmp_path: Path, maps: tuple[str, ...], applied: str) -> None:
    (tmp_path / "CameraFiles").mkdir()
    if maps:  # for the first camera, 200001, a 2320 x 1728 sensor; gains of 1 leave the frame as it is
        calibration.write(tmp_path / "CameraFiles", 200001, [np.full((1728, 2320), 4, np.uint8)],
                          [np.full((1728, 2320), 1024, np.uint16)] if "gain" in maps else [])
    env = dict(os.environ, PYTHONPATH=str(REPOSITORY / "python"), KVCORE_CONFIG_DIR=str(tmp_path),
               ZORCOMMON=str(tmp_path))
    out = tmp_path / "corrected.png"
    result = subprocess.run([sys.executable, str(REPOSITORY / "examples" / "python" / "discover_and_correct.py"),
                             str(bin_dir), str(out)], env=env, capture_output=True, text=True, check=True)
    assert "2 camera(s) found" in result.stdout
    assert f"2320x1728 frame corrected with {applied} written to" in result.stdout
    png = out.read_bytes()
    assert png[:8] == b"\x89PNG\r\n\x1a\n" and png[12:16] == b"IHDR"
    width, height = int.from_bytes(png[16:20], "big"), int.from_bytes(png[20:24], "big")
    assert (width, height) == (2320, 1728)  # the first camera's sensor
    idat_length = int.from_bytes(png[33:37], "big")
    rows = np.frombuffer(zlib.decompress(png[41:41 + idat_length]), np.uint8).reshape(height, 1 + width)
    # The example's gradient runs from 0 to 254 across the row; a stage without its map would blacken it.
    assert rows[:, 1:].max() >= 240
