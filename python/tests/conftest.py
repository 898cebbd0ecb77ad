"""Fixtures shared by the package's tests: the Linux build of the driver and the simulated
camera, and folders of the test for everything the driver writes or reads from the environment.

The driver is loaded once per test process from --kvcore-bin (libkvcore.so, libclsersim.so and
the C programs the tests compare with); its discovery list is process-wide, so every test that
opens a camera discovers first.
"""

from __future__ import annotations

import os
from collections.abc import Iterator
from pathlib import Path

import pytest

REPOSITORY = Path(__file__).resolve().parents[2]


def pytest_addoption(parser: pytest.Parser) -> None:
    parser.addoption("--kvcore-bin", default=str(REPOSITORY / "build" / "linux" / "bin"),
                     help="folder of libkvcore.so, libclsersim.so and kvcore_correct_frame")
    parser.addoption("--kvcore-dist", default=str(REPOSITORY / "dist"), help="the SDK tree with dist/python")


@pytest.fixture(scope="session")
def bin_dir(pytestconfig: pytest.Config) -> Path:
    return Path(pytestconfig.getoption("--kvcore-bin")).resolve()


@pytest.fixture(scope="session")
def dist_dir(pytestconfig: pytest.Config) -> Path:
    return Path(pytestconfig.getoption("--kvcore-dist")).resolve()


@pytest.fixture(scope="session", autouse=True)
def driver_environment(bin_dir: Path, tmp_path_factory: pytest.TempPathFactory) -> Iterator[Path]:
    """Points the driver at the build and keeps its files inside the test's folders: the cameras'
    configuration files (never the user's ~/.config) and the calibration files ($ZORCOMMON)."""
    root = tmp_path_factory.mktemp("driver")
    values = {
        "KVCORE_LIBRARY": str(bin_dir / "libkvcore.so"),
        "KVCORE_CONFIG_DIR": str(root / "config"),
        "ZORCOMMON": str(root / "common"),
    }
    (root / "config").mkdir()
    (root / "common" / "CameraFiles").mkdir(parents=True)
    saved = {name: os.environ.get(name) for name in values}
    os.environ.update(values)
    yield root
    for name, value in saved.items():
        if value is None:
            os.environ.pop(name, None)
        else:
            os.environ[name] = value


@pytest.fixture
def config_dir(tmp_path: Path, monkeypatch: pytest.MonkeyPatch) -> Path:
    """A fresh configuration folder: a camera opened in this test starts from its defaults."""
    monkeypatch.setenv("KVCORE_CONFIG_DIR", str(tmp_path))
    return tmp_path


@pytest.fixture
def cameras(bin_dir: Path) -> list:  # list[kvcore.CameraDescriptor]
    import kvcore

    found = kvcore.discover(bin_dir)
    assert len(found) == 2, found
    return found


@pytest.fixture(params=[0, 1], ids=["class2", "class1"])
def camera(request: pytest.FixtureRequest, cameras: list, config_dir: Path) -> Iterator:
    """Each default simulated camera in turn, opened with its defaults and closed after the test."""
    import kvcore

    with kvcore.Camera(cameras[request.param]) as cam:
        yield cam
