"""kvtool's subcommands that read or write files: the EEPROM block and the correction of a raw
frame into a PNG file, with and without calibration files."""

from __future__ import annotations

import json
import random
import struct
import sys
from pathlib import Path
from typing import Any

import pytest

from conftest import REPOSITORY
from expectations import Has, Json, Prefix
from png import decode

sys.path.insert(0, str(REPOSITORY / "python" / "tests"))
import calibration  # noqa: E402  the calibration-file writer of the Python package's tests

import numpy as np  # noqa: E402

SIGNATURE = slice(2, 7)


def test_eeprom_read_write(kit: Any, kvtool: Any, folders: Any) -> None:
    block = folders.work / "block.bin"
    result = kvtool("eeprom", "0", "read", kit.path(block))
    assert result.code == 0, result.text
    # A read hands out 504 bytes of the camera's 512; the file holds what was read, no padding.
    Has("504 bytes read").check(result, kit)
    assert len(block.read_bytes()) == 504
    assert block.read_bytes()[SIGNATURE] == b"VINF\0"
    result = kvtool("eeprom", "0", "write", kit.path(block))
    assert result.code == 2 and "add --yes" in result.text, result.text
    result = kvtool("eeprom", "0", "write", kit.path(block), "--yes", "--json")
    assert result.code == 0, result.text
    Json({"bytesProgrammed": 504, "file": kit.path(block)}).check(result, kit)


@pytest.mark.parametrize("content, message", [
    (None, "cannot open "),
    (b"\0" * 513, "is longer than the 512-byte information block"),
    # Checked before anything is sent: the driver would only say the port cannot be used.
    (b"\x20\0XINF\0" + bytes(505), "bytes 2-6 are 58 49 4E 46 00, not \"VINF\" and 0: not an information block"),
    (b"\x20\0", "holds 2 bytes: too short for the information block's signature"),
    (b"", "the block to program is empty"),
])
def test_eeprom_write_refused(kit: Any, kvtool: Any, folders: Any, content: bytes | None, message: str) -> None:
    block = folders.work / "block.bin"
    if content is not None:
        block.write_bytes(content)
    result = kvtool("eeprom", "0", "write", kit.path(block), "--yes")
    assert result.code == 1, result.text
    assert message in result.text


@pytest.fixture
def frame(folders: Any) -> Path:
    """A raw frame of a 64 x 16 window of a variant-2 sensor."""
    path = folders.work / "frame.raw"
    path.write_bytes(random.Random(5).randbytes(64 * 16))
    return path


def correct(kit: Any, kvtool: Any, camera: int, raw: Path, out: Path, *options: str) -> Any:
    return kvtool("correct", str(camera), "2", kit.path(raw), kit.path(out), "--window", "0,0,64,16", *options)


def test_without_calibration_file_the_frame_passes_unchanged(kit: Any, kvtool: Any, folders: Any, frame: Path) -> None:
    out = folders.work / "out.png"
    result = correct(kit, kvtool, 4711, frame, out, "--flags", "offset")
    assert result.code == 0, result.text
    Has("warning: no calibration file ").check(result, kit)
    Has("{sep}vemto_tq_00004711.dat").check(result, kit)
    # The search order of the running platform, and no other.
    search = {"linux": "$ZORCOMMON/CameraFiles", "windows": "%ZORCOMMON%\\CameraFiles"}
    assert search[kit.name] in result.text and ("registry" in result.text) == (kit.name == "windows")
    Has("wrote the uncalibrated 64x16 window").check(result, kit)
    assert decode(out.read_bytes()) == (64, 16, frame.read_bytes())
    result = correct(kit, kvtool, 4711, frame, out, "--json", "--replace")
    assert result.code == 0, result.text
    # No map came from a file: no calibration file is named, and the warning is in the result.
    Json({"output": kit.path(out), "width": 64, "height": 16, "flags": 3, "calibrated": False,
          "offsetMap": None, "gainMap": None, "calibrationFile": None}).check(result, kit)
    warnings = json.loads(result.stdout)["warnings"]
    assert isinstance(warnings, list) and len(warnings) == 1 and "no calibration file" in warnings[0], warnings


def test_a_whole_frame_is_compressed(kit: Any, kvtool: Any, folders: Any) -> None:
    """A variant-1 frame with flat areas, a gradient and noise: decoded exactly, and compressed."""
    noise = random.Random(7)
    rows = [bytes((x + y) % 256 if y < 300 else 40 if y < 700 else noise.randrange(256) for x in range(1280))
            for y in range(1024)]
    raw, out = folders.work / "full.raw", folders.work / "full.png"
    raw.write_bytes(b"".join(rows))
    result = kvtool("correct", "4711", "1", kit.path(raw), kit.path(out))
    assert result.code == 0, result.text
    Has("wrote the uncalibrated 1280x1024 window").check(result, kit)
    png = out.read_bytes()
    assert decode(png) == (1280, 1024, raw.read_bytes())
    assert len(png) < 0.5 * len(raw.read_bytes())


def test_a_file_that_is_no_calibration_file(kit: Any, kvtool: Any, folders: Any, frame: Path) -> None:
    (kit.calibration / "vemto_tq_00004712.dat").write_bytes(b"not a calibration file")
    result = correct(kit, kvtool, 4712, frame, folders.work / "out.png")
    assert result.code == 0, result.text
    Has("{sep}vemto_tq_00004712.dat is not a calibration file").check(result, kit)


SENSOR = (1728, 2320)  # variant 2


def offsets(*values: int) -> list[Any]:
    return [np.full(SENSOR, value, dtype=np.uint8) for value in values]


def gains(*values: int) -> list[Any]:
    return [np.full(SENSOR, value, dtype=np.uint16) for value in values]


# camera number, offset maps, gain maps, options, exit code, expectation, output pixels (None: no file)
MAP_CASES = [
    # Only an offset map, only the offset stage asked for: no word about a gain map.
    pytest.param(4720, offsets(0), [], ["--flags", "offset", "--json"], 0,
                 Json({"calibrated": True, "offsetMap": 0, "gainMap": None}), "same", id="offset-only"),
    # The gain map asked for is missing: the driver would blacken the frame, kvtool refuses.
    pytest.param(4721, offsets(0), [], [], 1,
                 Has("holds no gain map 0 (it holds offset map 0 and no gain map)"), None, id="no-gain-map"),
    pytest.param(4722, offsets(0, 0), gains(1024), ["--gain-index", "5"], 1,
                 Has("holds no gain map 5 (it holds offset maps 0-1 and gain map 0)"), None, id="gain-index-5"),
    pytest.param(4723, [], gains(1024), [], 1, Has("holds no offset map 0"), None, id="no-offset-map"),
    # Asked for explicitly, the driver's behaviour: an empty gain map, zeros, and said so.
    pytest.param(4724, offsets(0), [], ["--allow-missing-maps"], 0,
                 Has("an empty gain map (no gain map 0): zeros of "), "black", id="allowed"),
    pytest.param(4725, offsets(0), [], ["--allow-missing-maps", "--json"], 0,
                 Json({"calibrated": False, "offsetMap": 0, "gainMap": None, "applied": Prefix("offset map 0, an empty")}),
                 "black", id="allowed-json"),
    pytest.param(4726, offsets(0), gains(1024), [], 0,
                 Has("offset map 0, gain map 0 of "), "same", id="complete"),
]


@pytest.mark.parametrize("number, offset_maps, gain_maps, options, code, expect, pixels", MAP_CASES)
def test_calibration_maps(kit: Any, kvtool: Any, folders: Any, frame: Path, number: int, offset_maps: list[Any],
                          gain_maps: list[Any], options: list[str], code: int, expect: Any, pixels: str | None) -> None:
    write_calibration(kit.calibration, number, offset_maps, gain_maps)
    out = folders.work / "out.png"
    result = correct(kit, kvtool, number, frame, out, *options)
    assert result.code == code, result.text
    expect.check(result, kit)
    if "gain" not in ",".join(options) and "--flags" in options:
        assert "gain map" not in result.stderr, "a warning about a map that was not asked for"
    if pixels is None:
        assert not out.exists(), "a refused correction wrote its output"
    else:
        expected = frame.read_bytes() if pixels == "same" else bytes(64 * 16)
        assert decode(out.read_bytes())[2] == expected


def write_calibration(folder: Path, number: int, offset_maps: list[Any], gain_maps: list[Any]) -> None:
    """calibration.write, also for files without one of the two records."""
    header = b"ZOR-CCF\0" + struct.pack("<II", 0x00010002, 0)
    records = b""
    if offset_maps:
        records += calibration.record(calibration.OFFSET_RECORD, offset_maps, 8)
    if gain_maps:
        records += calibration.record(calibration.GAIN_RECORD, gain_maps, 16)
    (folder / calibration.file_name(number)).write_bytes(header + records)


FILE_ERRORS = [
    ("correct 4711 2 {work}frame.raw {work}o.png", 1, "does not hold one raw frame"),
    ("correct 4711 2 {work}nothing.raw {work}o.png", 1, "cannot open "),
]


@pytest.mark.parametrize("line, code, text", FILE_ERRORS, ids=[line for line, _, _ in FILE_ERRORS])
def test_file_errors(kit: Any, kvtool: Any, folders: Any, frame: Path, line: str, code: int, text: str) -> None:
    work = kit.path(folders.work) + kit.separator
    result = kvtool(*line.format(work=work).split())
    assert result.code == code, result.text
    assert text in result.text
    # The reason the system gave is named.
    if text == "cannot open ":
        assert "nothing.raw: " in result.text
