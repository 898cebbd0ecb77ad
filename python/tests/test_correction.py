"""Image correction: the package's bytes against the same call from C, on every sensor variant
with a calibration file written here; out= without a copy; arrays refused before the call."""

from __future__ import annotations

import os
import subprocess
from pathlib import Path
from typing import Any, Callable, Optional

import numpy as np
import pytest

import calibration
import kvcore

F = kvcore.CorrectionFlag
VARIANTS = {1: (1280, 1024, 0), 2: (2320, 1728, 0), 3: (2288, 1728, 32)}


def camera_number(variant: int) -> int:
    return 4_200_000 + variant  # from one million on the file has the long name form


def maps(variant: int) -> tuple[list[np.ndarray], list[np.ndarray]]:
    """Two offset and two gain items of random values in their working ranges."""
    width, height, _ = VARIANTS[variant]
    random = np.random.default_rng(variant)
    offsets = [random.integers(0, 64, (height, width), dtype=np.uint8) for _ in range(2)]
    gains = [random.integers(700, 1500, (height, width), dtype=np.uint16) for _ in range(2)]
    return offsets, gains


@pytest.fixture(scope="module", autouse=True)
def calibration_files(driver_environment: Path) -> None:
    for variant in VARIANTS:
        offsets, gains = maps(variant)
        calibration.write(Path(os.environ["ZORCOMMON"]) / "CameraFiles", camera_number(variant), offsets, gains)


def raw_frame(variant: int, window: tuple[int, int, int, int]) -> np.ndarray:
    _, _, width, height = window
    random = np.random.default_rng(100 + variant)
    raw = random.integers(0, 256, (height, VARIANTS[variant][2] + width), dtype=np.uint8)
    raw[:, : VARIANTS[variant][2]] = random.integers(14, 20, (height, VARIANTS[variant][2]), dtype=np.uint8)
    return raw


def corrected_by_c(bin_dir: Path, tmp_path: Path, variant: int, raw: np.ndarray, flags: int,
                   window: tuple[int, int, int, int], offset_index: int, gain_index: int, repair_row: int,
                   lower_rows_offset: int) -> np.ndarray:
    (tmp_path / "raw").write_bytes(raw.tobytes())
    arguments = [camera_number(variant), variant, int(flags), offset_index, gain_index, repair_row, *window,
                 lower_rows_offset]
    subprocess.run([str(bin_dir / "kvcore_correct_frame"), *map(str, arguments), str(tmp_path / "raw"),
                    str(tmp_path / "out")], check=True)
    return np.frombuffer((tmp_path / "out").read_bytes(), np.uint8).reshape(window[3], window[2])


@pytest.mark.parametrize("variant", VARIANTS)
@pytest.mark.parametrize(
    "flags, window, offset_index, gain_index, repair_row, lower_rows_offset",
    [
        (F.OFFSET | F.GAIN, None, 0, 0, 0, 0),
        (F.OFFSET, None, 1, 0, 0, 0),
        (F.NONE, None, 0, 0, 0, 0),  # the reference stage alone on variant 3, a copy elsewhere
        (F.OFFSET | F.GAIN | F.REPAIR_ROW, None, 0, 1, 300, -7),  # the row stage of class-2 sensors
        (F.OFFSET | F.GAIN, (17, 9, 301, 123), 1, 1, 0, 0),
        (F.OFFSET | F.GAIN | F.REPAIR_ROW, (64, 200, 512, 256), 0, 0, 100, 12),
    ],
    ids=["full", "offset-item-1", "no-stage", "repair-row", "window", "window-repair"],
)
def test_correction_matches_the_c_call(bin_dir: Path, tmp_path: Path, variant: int, flags: int,
                                       window: Optional[tuple[int, int, int, int]], offset_index: int,
                                       gain_index: int, repair_row: int, lower_rows_offset: int) -> None:
    full = window or (0, 0, VARIANTS[variant][0], VARIANTS[variant][1])
    raw = raw_frame(variant, full)
    with kvcore.Correction(camera_number(variant), variant) as correction:
        ours = correction.correct(raw, flags=flags, window=window, offset_index=offset_index, gain_index=gain_index,
                                  repair_row=repair_row, lower_rows_offset=lower_rows_offset)
    theirs = corrected_by_c(bin_dir, tmp_path, variant, raw, flags, full, offset_index, gain_index, repair_row,
                            lower_rows_offset)
    assert ours.shape == theirs.shape and ours.dtype == np.uint8
    assert ours.tobytes() == theirs.tobytes()


@pytest.mark.parametrize("variant", VARIANTS)
@pytest.mark.parametrize("index", [0, 1])
def test_maps_are_the_calibration_files_items(variant: int, index: int) -> None:
    offsets, gains = maps(variant)
    with kvcore.Correction(camera_number(variant), variant) as correction:
        offset_map, gain_map = correction.offset_map(index), correction.gain_map(index)
    assert offset_map.dtype == np.uint8 and np.array_equal(offset_map, offsets[index])
    assert gain_map.dtype == np.uint16 and np.array_equal(gain_map, gains[index])


@pytest.mark.parametrize("window", [None, (5, 6, 100, 50)])
def test_out_is_written_in_place(window: Optional[tuple[int, int, int, int]]) -> None:
    with kvcore.Correction(camera_number(1), 1) as correction:
        raw = raw_frame(1, window or (0, 0, 1280, 1024))
        expected = correction.correct(raw, window=window)
        out = np.full(expected.shape, 0xAB, np.uint8)
        result = correction.correct(raw, window=window, out=out)
    assert result is out
    assert np.array_equal(out, expected)


def _strided(shape: tuple[int, int]) -> np.ndarray:
    return np.zeros((shape[0], shape[1] * 2), np.uint8)[:, ::2]


RAW = (1024, 1280)  # variant 1, whole sensor
BAD_ARRAYS: list[tuple[str, Callable[[], Any], Callable[[], Any], type]] = [
    ("raw-uint16", lambda: np.zeros(RAW, np.uint16), lambda: None, TypeError),
    ("raw-list", lambda: [[0] * RAW[1]] * RAW[0], lambda: None, TypeError),
    ("raw-1-D", lambda: np.zeros(RAW[0] * RAW[1], np.uint8), lambda: None, ValueError),
    ("raw-transposed-shape", lambda: np.zeros(RAW[::-1], np.uint8), lambda: None, ValueError),
    ("raw-one-row-short", lambda: np.zeros((RAW[0] - 1, RAW[1]), np.uint8), lambda: None, ValueError),
    ("raw-strided", lambda: _strided(RAW), lambda: None, ValueError),
    ("raw-fortran", lambda: np.asfortranarray(np.zeros(RAW, np.uint8)), lambda: None, ValueError),
    ("out-int8", lambda: np.zeros(RAW, np.uint8), lambda: np.zeros(RAW, np.int8), TypeError),
    ("out-wrong-shape", lambda: np.zeros(RAW, np.uint8), lambda: np.zeros((RAW[0], RAW[1] - 1), np.uint8), ValueError),
    ("out-strided", lambda: np.zeros(RAW, np.uint8), lambda: _strided(RAW), ValueError),
    ("out-read-only", lambda: np.zeros(RAW, np.uint8),
     lambda: np.lib.stride_tricks.as_strided(np.zeros(RAW, np.uint8), writeable=False), ValueError),
]


@pytest.mark.parametrize("make_raw, make_out, error", [case[1:] for case in BAD_ARRAYS],
                         ids=[case[0] for case in BAD_ARRAYS])
def test_bad_arrays_are_refused_before_the_call(make_raw: Callable[[], Any], make_out: Callable[[], Any],
                                                error: type) -> None:
    raw, out = make_raw(), make_out()
    before = None if out is None else out.copy()
    with kvcore.Correction(camera_number(1), 1) as correction:
        with pytest.raises(error):
            correction.correct(raw, out=out)
    if out is not None:
        assert np.array_equal(out, before)


def test_variant_3_raw_rows_carry_the_reference_columns() -> None:
    with kvcore.Correction(camera_number(3), 3) as correction:
        assert correction.raw_shape() == (1728, 2320)
        with pytest.raises(ValueError, match=r"\(1728, 2320\)"):
            correction.correct(np.zeros((1728, 2288), np.uint8))


@pytest.mark.parametrize(
    "arguments, error",
    [
        (dict(window=(-1, 0, 8, 8)), ValueError),
        (dict(window=(0, 0, 8)), ValueError),
        (dict(offset_index=2**32), ValueError),  # would reach the driver as item 0 if cut to 32 bits
        (dict(lower_rows_offset=2**31), ValueError),
        (dict(window=(1280, 0, 8, 8)), kvcore.InvalidArg),  # beyond the sensor: the driver refuses
        (dict(flags=F.GAIN), ValueError),  # the driver would drop the gain stage without a word
        (dict(flags=F.GAIN | F.REPAIR_ROW), ValueError),
        (dict(flags=8), ValueError),  # a bit the driver would ignore
        (dict(flags=F.OFFSET | 16), ValueError),
        (dict(flags=-1), ValueError),
    ],
)
def test_bad_arguments_leave_out_untouched(arguments: dict, error: type) -> None:
    window = arguments.get("window")
    shape = (8, 8) if window and len(window) == 4 else (1024, 1280)
    out = np.full(shape, 0xAB, np.uint8)
    with kvcore.Correction(camera_number(1), 1) as correction:
        with pytest.raises(error):
            correction.correct(np.zeros(shape, np.uint8), out=out, **arguments)
    assert (out == 0xAB).all()


@pytest.mark.parametrize("window", [(-1, 0, 8, 8), (0, -1, 8, 8), (0, 0, -8, 8), (0, 0, 8, -8), (0, 0, 8),
                                    (0, 0, 8, 8, 8), (0, 0, 8.0, 8)])
def test_raw_shape_refuses_what_correct_refuses(window: tuple) -> None:
    with kvcore.Correction(camera_number(3), 3) as correction:
        with pytest.raises(ValueError, match="window is"):
            correction.raw_shape(window)
        assert correction.raw_shape((0, 0, 8, 4)) == (4, 40)  # the reference columns in front of each row


@pytest.mark.parametrize("flags, message", [(F.GAIN, "only together with the offset stage"),
                                            (8, "flags 8 hold bits the correction does not know")])
def test_flags_the_driver_would_not_honour_are_named(flags: int, message: str) -> None:
    with kvcore.Correction(camera_number(1), 1) as correction:
        with pytest.raises(ValueError, match=message):
            correction.correct(raw_frame(1, (0, 0, 1280, 1024)), flags=flags)


def test_unknown_variant_is_refused() -> None:
    with pytest.raises(ValueError, match="1, 2 or 3"):
        kvcore.Correction(1, 4)


def test_every_call_after_close_raises() -> None:
    correction = kvcore.Correction(camera_number(1), 1)
    correction.close()
    correction.close()  # closing again does nothing
    for call in (lambda: correction.correct(np.zeros((1024, 1280), np.uint8)), lambda: correction.offset_map(0),
                 lambda: correction.gain_map(0)):
        with pytest.raises(kvcore.ClosedError):
            call()
