"""The kits kvtool ships in, as the tests run them: the Linux kit's programs directly, the Windows
kit's under Wine (scripts/wine-run, the project's prefix). Every test runs once per kit; the
Windows kit is skipped when it is not built.

Each test gets folders of its own: a serial folder holding the kit's simulated camera, a
configuration folder (so cameras start from their defaults) and a work folder. Calibration files
come from one folder per session: $ZORCOMMON/CameraFiles under Linux; under Windows the registry
value that comes first in the driver's search points at it for the session.
"""

from __future__ import annotations

import json
import os
import shutil
import subprocess
from collections.abc import Iterator
from dataclasses import dataclass
from pathlib import Path
from typing import Any

import pytest

REPOSITORY = Path(__file__).resolve().parents[2]
WINE_RUN = REPOSITORY / "scripts" / "wine-run"
CALIBRATION_KEY = r"HKLM\Software\ZOR\Halvex"


def pytest_addoption(parser: pytest.Parser) -> None:
    parser.addoption("--linux-kit", default=str(REPOSITORY / "build" / "linux" / "bin"),
                     help="folder of the Linux kit's kvtool, kvdemo, libkvcore.so and libclsersim.so")
    parser.addoption("--windows-kit", default=str(REPOSITORY / "dist" / "x64"),
                     help="folder of the Windows kit's kvtool.exe, kvdemo.exe, Kvcore.dll and clsersim.dll")
    parser.addoption("--kits", default="linux,windows",
                     help="the kits to run the cases against, comma-separated (the Linux half needs no Wine "
                          "and can run beside the Windows tests)")


def kit_selected(config: pytest.Config, name: str) -> bool:
    return name in config.getoption("--kits").split(",")


@dataclass
class Result:
    code: int
    stdout: str
    stderr: str

    @property
    def text(self) -> str:
        return self.stdout + self.stderr

    def json(self) -> Any:
        return json.loads(self.stdout)


class Kit:
    """One kit's programs and the names that differ between the platforms."""

    name: str
    bin: Path
    exe = ""
    driver = ""  # the driver library's file name
    simulated = ""  # the simulated camera library's file name
    separator = "/"

    def __init__(self, bin_dir: Path, root: Path) -> None:
        self.bin = bin_dir
        self.root = root  # the session's folder: calibration files
        self.calibration = root / "calibration"
        self.environment: dict[str, str] = {}

    def path(self, path: Path | str) -> str:
        return str(path)

    def command(self, program: str) -> list[str]:
        return [str(self.bin / (program + self.exe))]

    def simulated_library_name(self, stem: str) -> str:
        """clser<stem>.dll, libclser<stem>.so: the name a serial library of this platform takes."""
        return f"clser{stem}.dll"

    def run(self, *args: str, program: str = "kvtool", timeout: float = 120, **env: Path | str) -> Result:
        environment = dict(os.environ)
        environment.update(self.environment)
        environment.update({name: self.path(value) for name, value in env.items()})
        done = subprocess.run(self.command(program) + list(args), capture_output=True, env=environment,
                              timeout=timeout, check=False)
        # Bytes that are not UTF-8 stay visible as escapes: the JSON tests decode stdout themselves.
        decode = lambda data: data.decode("utf-8", "backslashreplace").replace("\r\n", "\n")  # noqa: E731
        return Result(done.returncode, decode(done.stdout), decode(done.stderr))


class LinuxKit(Kit):
    name = "linux"
    driver = "libkvcore.so"
    simulated = "libclsersim.so"

    def __init__(self, bin_dir: Path, root: Path) -> None:
        super().__init__(bin_dir, root)
        (root / "common").mkdir()
        self.calibration = root / "common" / "CameraFiles"
        self.calibration.mkdir()
        self.environment["ZORCOMMON"] = str(root / "common")

    def simulated_library_name(self, stem: str) -> str:
        return f"libclser{stem}.so"


class WindowsKit(Kit):
    name = "windows"
    exe = ".exe"
    driver = "Kvcore.dll"
    simulated = "clsersim.dll"
    separator = "\\"

    def __init__(self, bin_dir: Path, root: Path) -> None:
        super().__init__(bin_dir, root)
        self.calibration.mkdir()

    def path(self, path: Path | str) -> str:
        text = str(path)
        return "Z:" + text.replace("/", "\\") if text.startswith("/") else text

    def command(self, program: str) -> list[str]:
        return [str(WINE_RUN), str(self.bin / (program + self.exe))]

    def registry(self, *args: str) -> None:
        subprocess.run([str(WINE_RUN), "reg", *args], capture_output=True, check=False, timeout=120)


def wine_runs() -> bool:
    try:
        return subprocess.run([str(WINE_RUN), "cmd", "/c", "exit"], capture_output=True, timeout=120).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


@pytest.fixture(scope="session", params=["linux", "windows"])
def kit(request: pytest.FixtureRequest, tmp_path_factory: pytest.TempPathFactory) -> Iterator[Kit]:
    if not kit_selected(request.config, request.param):
        pytest.skip(f"the {request.param} kit is not among --kits")
    root = tmp_path_factory.mktemp(request.param)
    if request.param == "linux":
        bin_dir = Path(request.config.getoption("--linux-kit")).resolve()
        if not (bin_dir / "kvtool").exists():
            pytest.fail(f"the Linux kit is not built: no kvtool in {bin_dir} (make linux)")
        yield LinuxKit(bin_dir, root)
        return
    bin_dir = Path(request.config.getoption("--windows-kit")).resolve()
    if not (bin_dir / "kvtool.exe").exists():
        pytest.skip(f"the Windows kit is not built: no kvtool.exe in {bin_dir}")
    if not wine_runs():
        pytest.skip("Wine cannot run Windows programs here")
    windows = WindowsKit(bin_dir, root)
    windows.registry("add", CALIBRATION_KEY, "/v", "CalibrationFileDirectory", "/d",
                     windows.path(windows.calibration), "/f")
    yield windows
    windows.registry("delete", CALIBRATION_KEY, "/f")


@dataclass
class Folders:
    serial: Path  # the kit's simulated camera alone
    config: Path  # the cameras' configuration files
    work: Path  # everything else the test writes


@pytest.fixture
def folders(kit: Kit, tmp_path: Path) -> Folders:
    found = Folders(tmp_path / "serial", tmp_path / "config", tmp_path / "work")
    for folder in (found.serial, found.config, found.work):
        folder.mkdir()
    shutil.copy(kit.bin / kit.simulated, found.serial / kit.simulated)
    return found


@pytest.fixture
def kvtool(kit: Kit, folders: Folders):  # -> Callable[..., Result]
    """kvtool of the kit on the test's folders: `kvtool("get", "0", "--json")`. The serial folder
    is given with --dir unless the arguments name one."""

    def run(*args: str, program: str = "kvtool", **env: Path | str) -> Result:
        arguments = list(args)
        if program == "kvtool" and "--dir" not in arguments and arguments and not arguments[0].startswith("-"):
            arguments += ["--dir", kit.path(folders.serial)]
        # mypy cannot tell that env (names of variables) never holds run's timeout.
        return kit.run(*arguments, program=program, KVCORE_CONFIG_DIR=folders.config, **env)  # type: ignore[arg-type]

    return run
