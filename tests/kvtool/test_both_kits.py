"""The same cameras seen through both kits: each kit's kvtool on its own simulated camera, with
fresh configuration folders, prints the same documents and leaves the same configuration file."""

from __future__ import annotations

import shutil
from pathlib import Path
from typing import Any

import pytest

from conftest import LinuxKit, WindowsKit, kit_selected, wine_runs


@pytest.fixture(scope="module")
def both(pytestconfig: pytest.Config, tmp_path_factory: pytest.TempPathFactory) -> tuple[Any, Any]:
    # Run with the Windows half: the Windows programs share the Wine prefix with the Windows tests.
    if not kit_selected(pytestconfig, "windows"):
        pytest.skip("the windows kit is not among --kits")
    linux_bin = Path(pytestconfig.getoption("--linux-kit")).resolve()
    windows_bin = Path(pytestconfig.getoption("--windows-kit")).resolve()
    if not (windows_bin / "kvtool.exe").exists() or not wine_runs():
        pytest.skip("the Windows kit is not built, or Wine cannot run here")
    return (LinuxKit(linux_bin, tmp_path_factory.mktemp("both-linux")),
            WindowsKit(windows_bin, tmp_path_factory.mktemp("both-windows")))


def run_both(both: tuple[Any, Any], tmp_path: Path, *args: str) -> list[Any]:
    documents = []
    for kit in both:
        serial, config = tmp_path / kit.name / "serial", tmp_path / kit.name / "config"
        serial.mkdir(parents=True, exist_ok=True)
        config.mkdir(exist_ok=True)
        shutil.copy(kit.bin / kit.simulated, serial / kit.simulated)
        result = kit.run(*args, "--dir", kit.path(serial), "--json", KVCORE_CONFIG_DIR=config)
        assert result.code == 0, f"{kit.name}: {result.text}"
        documents.append(result.json())
    return documents


@pytest.mark.parametrize("args", ["enum", "info 0", "info 1", "get 0", "get 1"])
def test_the_same_documents(both: tuple[Any, Any], tmp_path: Path, args: str) -> None:
    linux, windows = run_both(both, tmp_path, *args.split())
    assert linux == windows


def test_the_same_configuration_file(both: tuple[Any, Any], tmp_path: Path) -> None:
    run_both(both, tmp_path, "set", "0", "Gain=2", "ROI-Y0=100")
    files = [(tmp_path / kit.name / "config" / "0000200001.xml").read_bytes() for kit in both]
    assert files[0] == files[1]
