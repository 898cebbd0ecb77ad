"""kvtool doctor: the serial folder and every serial library in it explained, each port probed as
discovery probes it; and what enum says of a folder where the driver can find nothing."""

from __future__ import annotations

import shutil
import subprocess
from pathlib import Path
from typing import Any

import pytest

from expectations import Has, difference

ELF32_HEADER = b"\x7fELF\x01\x01\x01" + bytes(9) + b"\x03\x00\x03\x00" + bytes(1000)


def ini_name(library: str) -> str:
    """The simulated camera reads the .ini named like itself."""
    return library.rsplit(".", 1)[0] + ".ini"


def library_by_file(document: dict[str, Any]) -> dict[str, Any]:
    return {entry["file"]: entry for entry in document["dlls"]}


@pytest.fixture
def odd_libraries(kit: Any, folders: Any) -> Path:
    """A folder of what is named like a serial library but cannot serve: a 32-bit library, a text
    file, a library the driver excludes; under Linux also a Windows DLL and a library without the
    serial API."""
    folder = folders.work / "doctor"
    folder.mkdir()
    shutil.copy(kit.bin / kit.simulated, folder / kit.simulated_library_name("zor"))
    (folder / kit.simulated_library_name("text")).write_text("not a library\n")
    if kit.name == "linux":
        (folder / "libclser32.so").write_bytes(ELF32_HEADER)
        shutil.copy(kit.bin / "libkvcore.so", folder / "clsernone.so")
        windows_dll = kit.bin.parents[2] / "dist" / "x64" / "clsersim.dll"
        if windows_dll.exists():
            shutil.copy(windows_dll, folder / "libclserwin.so")
    elif shutil.which("i686-w64-mingw32-gcc"):
        subprocess.run(["i686-w64-mingw32-gcc", "-shared", "-o", str(folder / "clser32.dll"), "-x", "c", "-"],
                       input=b"int unused;\n", check=True)
    return folder


def test_libraries_that_cannot_serve(kit: Any, kvtool: Any, odd_libraries: Path) -> None:
    result = kvtool("doctor", "--dir", kit.path(odd_libraries))
    assert result.code == 0, result.text
    zor = kit.simulated_library_name("zor")
    for text in [f"{zor} (64-bit {'Linux shared object' if kit.name == 'linux' else 'Windows DLL'})",
                 "excluded: the driver never loads this",
                 "a 32-bit library cannot load into a 64-bit program",
                 f"{kit.simulated_library_name('text')} (neither a Windows DLL nor a Linux shared object)"]:
        Has(text).check(result, kit)
    if kit.name == "linux":
        Has("libclser32.so (32-bit Linux shared object)").check(result, kit)
        Has("wrong ELF class").check(result, kit)  # the loader's own reason
        Has("no clSerialInit: the driver cannot open its ports").check(result, kit)
        if (odd_libraries / "libclserwin.so").exists():
            Has("a 64-bit Windows DLL cannot load into this program").check(result, kit)
    result = kvtool("doctor", "--json", "--dir", kit.path(odd_libraries))
    assert result.code == 0, result.text
    entries = library_by_file(result.json())
    assert entries[zor]["excluded"] is True and entries[zor]["manufacturer"] == "Torvik Simulated Grabber"
    assert entries[kit.simulated_library_name("text")]["loads"] is False


PORTS_INI = """[device]
manufacturer = "Bench; grabber"   ; quoted: keeps its ';'
[port0]
camera = class2       ; a section without a camera is an empty port
[port1]
faults = no_answer    ; a camera that never replies
[port2]
faults = wrong_signature
[port3]
faults = init_fails
[port4]
faults = null_reference
[port6]
camera = class1
camera_number = 4711  ; a comment, not part of the number
"""


@pytest.fixture
def ports(kit: Any, folders: Any) -> Path:
    """The simulated camera with a port of each kind, and a copy whose .ini has a mistake."""
    folder = folders.work / "ports"
    folder.mkdir()
    shutil.copy(kit.bin / kit.simulated, folder / kit.simulated)
    (folder / ini_name(kit.simulated)).write_text(PORTS_INI)
    bad = kit.simulated_library_name("bad")
    shutil.copy(kit.bin / kit.simulated, folder / bad)
    (folder / ini_name(bad)).write_text("[port0]\nfirmware_version = lots\n")
    return folder


PORT_LINES = [
    'manufacturer "Bench; grabber", Camera Link version 3, 7 port(s)',
    "port 0: camera 200001 (class 2, variant 2, firmware 20), key 0 at 57600 baud",
    "port 1: no answer at 57600 baud: CL_ERR_TIMEOUT (-10004)",
    "port 2: answered at 57600 baud without the VINF signature",
    "port 3: clSerialInit failed: CL_ERR_PORT_IN_USE (-10003)",
    "port 4: clSerialInit succeeded but gave no serial reference",
    "port 5: no answer",
    "port 6: camera 4711 (class 1, variant 1, firmware 8), key 6",
    "line 2: firmware_version must be a number from 0 to 255; the configuration file is ignored",
]


def test_every_port_explained(kit: Any, kvtool: Any, ports: Path) -> None:
    result = kvtool("doctor", "--dir", kit.path(ports))
    assert result.code == 0, result.text
    for line in PORT_LINES:
        Has(line).check(result, kit)
    result = kvtool("doctor", "--baud", "2", "--dir", kit.path(ports))
    Has("port 0: camera 200001 (class 2, variant 2, firmware 20), key 0 at 19200 baud").check(result, kit)
    result = kvtool("doctor", "--json", "--dir", kit.path(ports))
    assert result.code == 0, result.text
    entries = library_by_file(result.json())
    assert difference(entries[kit.simulated]["ports"], [
        {"index": 0, "result": "camera", "baudRate": 8, "cameraKey": 0, "cameraNumber": 200001},
        {"index": 1, "result": "noAnswer", "baudRate": 8, "status": -10004},
        {"index": 2, "result": "wrongSignature"},
        {"index": 3, "result": "initFailed", "status": -10003},
        {"index": 4, "result": "noReference"},
        {"index": 5, "result": "noAnswer"},
        {"index": 6, "result": "camera", "cameraNumber": 4711},
    ], "$") is None, result.stdout
    message = entries[kit.simulated_library_name("bad")]["configurationMessage"]
    assert "line 2: firmware_version must be a number from 0 to 255" in message
    result = kvtool("enum", "--dir", kit.path(ports))
    assert result.code == 0 and any(line.split()[:3] == ["6", "4711", "1"] for line in result.stdout.splitlines())


def folder_cases() -> list[Any]:
    # The driver lists no folder whose search pattern passes 255 characters.
    return [pytest.param("missing", "no such folder", id="missing"),
            pytest.param("long", "characters long: longer than the driver takes", id="too-long")]


@pytest.mark.parametrize("kind, reason", folder_cases())
def test_a_folder_the_driver_cannot_list(kit: Any, kvtool: Any, folders: Any, kind: str, reason: str) -> None:
    if kind == "missing":
        folder = kit.path(folders.work / "no-such-folder")
    else:
        folder = kit.path(folders.work)
        folder += kit.separator + "d" * (250 - len(folder))
    result = kvtool("doctor", "--dir", folder)
    assert result.code == 0, result.text
    Has(reason).check(result, kit)
    assert "No clser" not in result.text and "neither a Windows DLL" not in result.text
    result = kvtool("doctor", "--json", "--dir", folder)
    assert reason in result.json()["problem"]
    result = kvtool("enum", "--dir", folder)
    assert result.code == 0, result.text
    Has("No camera found: the serial folder ").check(result, kit)
    Has(reason).check(result, kit)


def test_json_is_utf8_whatever_the_folder_name(kit: Any, kvtool: Any, folders: Any) -> None:
    """A folder named in the system's encoding (Latin-1 bytes under Linux, where they are not
    UTF-8; the ANSI code page under Windows) still gives JSON that parsers accept."""
    name = "Kameras-\u00e9t\u00e9"
    if kit.name == "linux":
        folder = Path(bytes(folders.work).decode("utf-8") + "/" + name.encode("latin-1").decode("utf-8", "surrogateescape"))
    else:
        folder = folders.work / name
    folder.mkdir()
    shutil.copy(kit.bin / kit.simulated, folder / kit.simulated)
    for args in (["doctor", "--json"], ["enum", "--json"], ["info", "7", "--json"]):
        result = kvtool(*args, "--dir", kit.path(folder) if kit.name == "windows" else str(folder))
        document = result.json()  # would raise on bytes that are not UTF-8
        assert document is not None
    serial = kvtool("doctor", "--json", "--dir", kit.path(folder)).json()["serialDirectory"]
    if kit.name == "windows":
        assert serial.endswith(name), serial
    else:
        assert serial.endswith("Kameras-\ufffdt\ufffd"), serial
