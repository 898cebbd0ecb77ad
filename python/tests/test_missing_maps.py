"""A correction that asks for a map the calibration file does not give is refused before the call,
naming the file and what it holds; allow_missing_maps=True gets the driver's own behaviour.
Calibration files of a class-1 sensor (1280 x 1024) are written here."""

from __future__ import annotations

import os
from pathlib import Path
from typing import Any

import numpy as np
import pytest

import calibration
import kvcore

F = kvcore.CorrectionFlag
WIDTH, HEIGHT = 1280, 1024
OFFSETS_ONLY, FULL, NO_FILE, NOT_A_CALIBRATION_FILE, SMALL_GAIN = 4_300_001, 4_300_002, 4_300_003, 4_300_004, 4_300_005


def offset_map(seed: int) -> np.ndarray:
    return np.random.default_rng(seed).integers(0, 64, (HEIGHT, WIDTH), dtype=np.uint8)


def gain_map(seed: int, rows: int = HEIGHT) -> np.ndarray:
    return np.random.default_rng(seed).integers(700, 1500, (rows, WIDTH), dtype=np.uint16)


@pytest.fixture(scope="module", autouse=True)
def calibration_files(driver_environment: Path) -> None:
    folder = Path(os.environ["ZORCOMMON"]) / "CameraFiles"
    calibration.write(folder, OFFSETS_ONLY, [offset_map(1), offset_map(2)], [])
    calibration.write(folder, FULL, [offset_map(3)], [gain_map(4)])
    calibration.write(folder, SMALL_GAIN, [offset_map(5)], [gain_map(6, rows=HEIGHT // 2)])  # another sensor's
    calibration.write_records(folder, NOT_A_CALIBRATION_FILE,
                              [calibration.record(calibration.OFFSET_RECORD, [offset_map(7)], 8)], b"XOR-CCF\0")


def raw_frame() -> np.ndarray:
    return np.random.default_rng(0).integers(0, 256, (HEIGHT, WIDTH), dtype=np.uint8)


@pytest.mark.parametrize(
    "camera_number, arguments, expected",
    [
        (OFFSETS_ONLY, {}, ["gain map 0 asked for", "holds no gain map 0", "(it holds offset maps 0-1 and no gain map)",
                            "blackens the frame"]),
        (FULL, dict(gain_index=5), ["holds no gain map 5", "offset map 0 and gain map 0"]),
        (FULL, dict(flags=F.OFFSET, offset_index=1), ["holds no offset map 1"]),
        (FULL, dict(flags=F.OFFSET | F.REPAIR_ROW, offset_index=1), ["holds no offset map 1"]),
        (SMALL_GAIN, {}, ["holds gain map 0 for another sensor: it fills 1310720 of the 2621440 bytes"]),
        (NO_FILE, dict(flags=F.OFFSET), ["does not exist (the driver looks in $ZORCOMMON/CameraFiles, else "
                                         "/usr/local/share/ZOR/CameraFiles)"]),
        (NOT_A_CALIBRATION_FILE, {}, ["is not a calibration file"]),
    ],
    ids=["no-gain-map", "gain-index-beyond", "offset-index-beyond", "offset-with-repair", "gain-map-too-small",
         "no-file", "not-a-calibration-file"],
)
def test_a_missing_map_is_refused_before_the_call(camera_number: int, arguments: dict[str, Any],
                                                  expected: list[str]) -> None:
    out = np.full((HEIGHT, WIDTH), 0xAB, np.uint8)
    with kvcore.Correction(camera_number, 1) as correction:
        with pytest.raises(kvcore.MissingMapError) as raised:
            correction.correct(raw_frame(), out=out, **arguments)
    message = str(raised.value)
    path = str(Path(os.environ["ZORCOMMON"]) / "CameraFiles" / calibration.file_name(camera_number))
    assert raised.value.path == path and f"the calibration file {path} " in message
    for text in expected + ["allow_missing_maps=True"]:
        assert text in message
    assert isinstance(raised.value, ValueError)
    assert (out == 0xAB).all()


def test_allow_missing_maps_gives_the_drivers_behaviour() -> None:
    raw = raw_frame()
    with kvcore.Correction(OFFSETS_ONLY, 1) as correction:
        # The driver multiplies by the empty gain map it holds: the black frame the refusal prevents.
        assert not correction.correct(raw, allow_missing_maps=True).any()
        offset_only = correction.correct(raw, flags=F.OFFSET)
        assert offset_only.any() and np.array_equal(offset_only, correction.correct(raw, flags=F.OFFSET, offset_index=0))
    with kvcore.Correction(NO_FILE, 1) as correction:
        # Without a file the driver subtracts nothing and leaves the gain stage out.
        assert np.array_equal(correction.correct(raw, allow_missing_maps=True), raw)
        assert np.array_equal(correction.correct(raw, flags=F.NONE), raw)


@pytest.mark.parametrize(
    "camera_number, indexes, stages",
    [
        (FULL, (0, 0), F.OFFSET | F.GAIN),
        (FULL, (0, 1), F.OFFSET),
        (FULL, (1, 0), F.NONE),
        (OFFSETS_ONLY, (1, 0), F.OFFSET),
        (SMALL_GAIN, (0, 0), F.OFFSET),
        (NO_FILE, (0, 0), F.NONE),
    ],
)
def test_available_stages_are_those_the_file_gives_maps_for(camera_number: int, indexes: tuple[int, int],
                                                            stages: kvcore.CorrectionFlag) -> None:
    with kvcore.Correction(camera_number, 1) as correction:
        assert correction.available_stages(*indexes) == stages
        correction.correct(raw_frame(), flags=stages, offset_index=indexes[0], gain_index=indexes[1])


def test_a_map_the_file_does_not_hold_is_refused_unless_allowed() -> None:
    with kvcore.Correction(OFFSETS_ONLY, 1) as correction:
        assert np.array_equal(correction.offset_map(1), offset_map(2))
        with pytest.raises(kvcore.MissingMapError, match="holds no gain map 0"):
            correction.gain_map(0)
        with pytest.raises(kvcore.MissingMapError, match="holds no offset map 2"):
            correction.offset_map(2)
        # The driver's answer: the map as it was, here item 1 loaded before.
        assert np.array_equal(correction.offset_map(2, allow_missing_maps=True), offset_map(2))
        assert not correction.gain_map(0, allow_missing_maps=True).any()
