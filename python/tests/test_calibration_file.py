"""The package's reading of calibration files: which maps the driver would take from a file, and
where the driver looks for it on each platform. No driver is loaded here."""

from __future__ import annotations

from pathlib import Path
from typing import Optional

import pytest

import calibration
from kvcore import CalibrationFile, CorrectionFlag
from kvcore.calibration import calibration_directory

R = calibration.raw_record
OFFSET, GAIN = calibration.OFFSET_RECORD, calibration.GAIN_RECORD


@pytest.mark.parametrize(
    "records, magic, problem, held",
    [
        ([R(OFFSET, bytes(8), 2, 4, 8), R(GAIN, bytes(8), 1, 8, 16)], b"ZOR-CCF\0", "",
         "offset maps 0-1 and gain map 0"),
        # Item n comes from the first record with more than n items: the second one adds 2 and 3.
        ([R(OFFSET, bytes(8), 2, 4, 8), R(OFFSET, bytes(16), 4, 4, 8)], b"ZOR-CCF\0", "",
         "offset maps 0-3 and no gain map"),
        ([R(OFFSET, bytes(4), 3, 4, 8)], b"ZOR-CCF\0", "", "offset map 0 and no gain map"),  # 2 items lie outside
        # Records of other types are stepped over, even behind a record the count would stop at.
        ([R(OFFSET, bytes(4), 1, 4, 8), R(22, b"", 0, 0, 0), R(GAIN, bytes(8), 1, 8, 16)], b"ZOR-CCF\0", "",
         "offset map 0 and gain map 0"),
        ([R(OFFSET, bytes(4), 1, 4, 8), R(GAIN, bytes(8), 1, 8, 16, data_length=-1)], b"ZOR-CCF\0", "",
         "offset map 0 and no gain map"),
        ([R(OFFSET, bytes(4), 1, 4, 8)], b"zor-ccf\0", "", "offset map 0 and no gain map"),
        ([R(0, b"", 0, 0, 0), R(OFFSET, bytes(4), 1, 4, 8)], b"ZOR-CCF\0", "holds no record the driver reads",
         "no maps"),
        ([R(OFFSET, bytes(4), 1, 4, 8, data_length=100)], b"ZOR-CCF\0", "holds no record the driver reads",
         "no maps"),
        ([], b"ZOR-CCF\0", "holds no record the driver reads", "no maps"),
        ([R(OFFSET, bytes(4), 1, 4, 8)], b"ZOR-CCFX", "is not a calibration file", "no maps"),
        ([], b"ZOR", "is not a calibration file", "no maps"),
    ],
    ids=["both-kinds", "second-record-extends", "items-outside-data", "other-types-stepped-over",
         "negative-length-ends", "lower-case-magic", "first-record-unknown", "first-record-past-end", "no-records",
         "magic-without-zero", "short-file"],
)
def test_contents_are_what_the_driver_reads(tmp_path: Path, records: list[bytes], magic: bytes, problem: str,
                                            held: str) -> None:
    path = calibration.write_records(tmp_path, 7, records, magic)
    contents = CalibrationFile.read(path)
    assert (contents.path, contents.describe()) == (str(path), held)
    assert contents.problem.startswith(problem) and bool(contents.problem) == bool(problem)


@pytest.mark.parametrize(
    "path, problem",
    [("missing.dat", "does not exist"), ("/" + "d" * 300 + ".dat", "is a path longer than the 259 bytes")],
)
def test_a_file_the_driver_cannot_open_holds_nothing(tmp_path: Path, path: str, problem: str) -> None:
    contents = CalibrationFile.read(tmp_path / path)
    assert contents.problem.startswith(problem) and contents.describe() == "no maps"
    assert contents.map_problem(CorrectionFlag.OFFSET, 0, 4).startswith(problem)


@pytest.mark.parametrize(
    "record, kind, index, pixels, problem",
    [
        (R(OFFSET, bytes(16), 2, 8, 8), CorrectionFlag.OFFSET, 1, 8, ""),
        (R(OFFSET, bytes(16), 2, 8, 8), CorrectionFlag.OFFSET, 2, 8, "holds no offset map 2"),
        (R(OFFSET, bytes(16), 2, 8, 8), CorrectionFlag.GAIN, 0, 4, "holds no gain map 0"),
        (R(OFFSET, bytes(16), 2, 8, 8), CorrectionFlag.OFFSET, 0, 9,
         "holds offset map 0 for another sensor: it fills 8 of the 9 bytes"),
        (R(GAIN, bytes(16), 1, 16, 16), CorrectionFlag.GAIN, 0, 8, ""),
        (R(GAIN, bytes(5), 1, 5, 10), CorrectionFlag.GAIN, 0, 4, ""),  # 4 values of 10 bits in 5 bytes
        (R(GAIN, bytes(5), 1, 5, 10), CorrectionFlag.GAIN, 0, 8, "for another sensor: it fills 8 of the 16 bytes"),
        (R(GAIN, bytes(3), 1, 3, 12), CorrectionFlag.GAIN, 0, 2, ""),  # 2 values of 12 bits in 3 bytes
        (R(GAIN, bytes(16), 1, 16, 11), CorrectionFlag.GAIN, 0, 8, "packed in 11 bits, a form the driver cannot"),
    ],
    ids=["held", "index-beyond", "other-kind", "smaller-than-the-sensor", "gain-stored", "gain-10-bit",
         "gain-10-bit-short", "gain-12-bit", "gain-11-bit"],
)
def test_map_problem(tmp_path: Path, record: bytes, kind: CorrectionFlag, index: int, pixels: int,
                     problem: str) -> None:
    contents = CalibrationFile.read(calibration.write_records(tmp_path, 7, [record]))
    found = contents.map_problem(kind, index, pixels)
    assert problem in found and bool(found) == bool(problem)


WINDOWS_DOCUMENTS = r"C:\Users\Public\Documents"


@pytest.mark.parametrize(
    "platform, environ, registry, existing, expected",
    [
        ("linux", {"ZORCOMMON": "/data"}, {}, [], "/data/CameraFiles"),
        ("linux", {}, {}, [], "/usr/local/share/ZOR/CameraFiles"),
        ("linux", {"ZORCOMMON": ""}, {}, [], "/usr/local/share/ZOR/CameraFiles"),
        ("win32", {"ZORCOMMON": r"C:\Data"}, {"CalibrationFileDirectory": "D:\\Cal\\"}, ["D:\\Cal\\"], r"D:\Cal"),
        ("win32", {"ZORCOMMON": "C:\\Data\\"}, {"CalibrationFileDirectory": r"D:\Gone"}, [], r"C:\Data\CameraFiles"),
        ("win32", {"ZORCOMMON": r"C:\Data"}, {}, [], r"C:\Data\CameraFiles"),
        ("win32", {"SystemRoot": r"C:\Windows"}, {"Common Documents": WINDOWS_DOCUMENTS},
         [WINDOWS_DOCUMENTS + r"\ZOR\CameraFiles"], WINDOWS_DOCUMENTS + r"\ZOR\CameraFiles"),
        ("win32", {"SystemRoot": r"C:\Windows"}, {"Common Documents": WINDOWS_DOCUMENTS}, [],
         r"C:\Windows\System32"),
    ],
    ids=["linux-zorcommon", "linux-default", "linux-empty-zorcommon", "windows-registry", "windows-registry-missing",
         "windows-zorcommon", "windows-documents", "windows-system-directory"],
)
def test_calibration_directory_per_platform(platform: str, environ: dict[str, str], registry: dict[str, str],
                                            existing: list[str], expected: str) -> None:
    def read(key: str, value: str) -> Optional[str]:
        return registry.get(value)

    assert calibration_directory(platform, environ, read, existing.__contains__) == expected
