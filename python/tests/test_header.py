"""The package's copies of the header's numbers and layout against Kvcore.h itself, so that a
change on either side is seen: status codes, parameters, information items, commands,
correction flags, baud rates, the system parameter, the descriptor's fields and the exports."""

from __future__ import annotations

import ctypes
import enum
import re

import pytest

import kvcore
from kvcore import _native, enums
from conftest import REPOSITORY


def header_text() -> str:
    # Found wherever the driver's sources keep it inside Kvcore/.
    (path,) = [p for p in REPOSITORY.glob("Kvcore/**/Kvcore.h")]
    return path.read_text()


def defines(prefix: str) -> dict[str, int]:
    return {name: int(value) for name, value in re.findall(rf"^#define ({prefix}\w*) (\d+)", header_text(), re.M)}


@pytest.mark.parametrize(
    "cls, prefix",
    [
        (kvcore.Parameter, "KV_PARAM_"),
        (kvcore.InfoItem, "KV_INFO_"),
        (kvcore.Command, "KV_CMD_"),
        (kvcore.CorrectionFlag, "KV_CORRECT_"),  # NONE is the package's own: no stage at all
        (enums.SystemParameter, "KV_SYSPARAM_"),
    ],
    ids=["parameters", "information-items", "commands", "correction-flags", "system-parameters"],
)
def test_numbers_match_the_header(cls: type[enum.IntEnum], prefix: str) -> None:
    ours = {prefix + str(m.name): int(m) for m in cls if m.name != "NONE"}
    assert ours == {k: v for k, v in defines(prefix).items() if k != "KV_PARAM_COUNT"}


def test_parameter_count_matches_the_header() -> None:
    assert len(kvcore.Parameter) == defines("KV_PARAM_COUNT")["KV_PARAM_COUNT"]


def test_status_codes_match_the_header() -> None:
    assert {s.c_name: int(s) for s in kvcore.Status} == defines("KV_SUCCESS") | defines("KV_ERROR_")


def test_baud_rates_match_the_header() -> None:
    assert {"KV_BAUD_" + b.name[1:]: int(b) for b in kvcore.BaudRate if b.name != "NONE"} == defines("KV_BAUD_")


def test_descriptor_layout_matches_the_header() -> None:
    body = re.search(r"typedef struct KvCameraDescriptor \{(.*?)\} KvCameraDescriptor;", header_text(), re.S)
    assert body is not None
    fields = re.findall(r"^\s*(?:uint32_t|char) (\w+)(?:\[(\d+)\])?;", body.group(1), re.M)
    ours = [(name, getattr(kind, "_length_", None)) for name, kind in _native.CameraDescriptorStruct._fields_]
    assert ours == [(name, int(size) if size else None) for name, size in fields]
    assert ctypes.sizeof(_native.CameraDescriptorStruct) == defines("KV_CAMERA_DESCRIPTOR_SIZE")[
        "KV_CAMERA_DESCRIPTOR_SIZE"]


def test_reference_columns_match_the_header() -> None:
    with kvcore.Correction(999_999_999, 3) as correction:
        assert correction.reference_columns == defines("KV_REFERENCE_COLUMNS")["KV_REFERENCE_COLUMNS"]


def test_the_package_binds_every_export_of_the_header() -> None:
    exports = re.findall(r"^KV_API KvStatus KV_CALL (Kv\w+)\(", header_text(), re.M)
    assert len(exports) == 19 and sorted(exports) == sorted(_native._PROTOTYPES)
