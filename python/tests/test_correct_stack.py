"""Stacks of frames: correct_stack gives every frame as correct does, on one thread or several,
into a new array or out=; recordings open as read-only memmaps of whole frames; bad stacks are
refused before anything is written."""

from __future__ import annotations

import os
import sys
import threading
import warnings
from pathlib import Path
from typing import Any, Callable

import numpy as np
import pytest

import calibration
import kvcore
from kvcore import _native

F = kvcore.CorrectionFlag
GEOMETRY = {2: (2320, 1728, 0), 3: (2288, 1728, 32)}
WINDOW = (64, 40, 400, 96)
OPTIONS: dict[str, Any] = dict(flags=F.OFFSET | F.GAIN | F.REPAIR_ROW, window=WINDOW, offset_index=1, gain_index=0,
                               repair_row=30, lower_rows_offset=-9)


def camera_number(variant: int) -> int:
    return 4_400_000 + variant  # no other test writes these files


@pytest.fixture(scope="module", autouse=True)
def calibration_files(driver_environment: Path) -> None:
    for variant, (width, height, _) in GEOMETRY.items():
        random = np.random.default_rng(variant)
        offsets = [random.integers(0, 64, (height, width), dtype=np.uint8) for _ in range(2)]
        gains = [random.integers(700, 1500, (height, width), dtype=np.uint16)]
        calibration.write(Path(os.environ["ZORCOMMON"]) / "CameraFiles", camera_number(variant), offsets, gains)


def stack(variant: int, frames: int = 7, window: tuple[int, int, int, int] = WINDOW) -> np.ndarray:
    _, _, width, height = window
    columns = GEOMETRY[variant][2]
    random = np.random.default_rng(50 + variant)
    raw = random.integers(0, 256, (frames, height, columns + width), dtype=np.uint8)
    raw[:, :, :columns] = random.integers(14, 20, (frames, height, columns), dtype=np.uint8)
    return raw


def frame_by_frame(correction: kvcore.Correction, raw: np.ndarray) -> np.ndarray:
    return np.stack([correction.correct(np.ascontiguousarray(frame), **OPTIONS) for frame in raw])


@pytest.mark.parametrize("threads", [1, 2, 5])
@pytest.mark.parametrize("variant", GEOMETRY)
def test_every_frame_is_corrected_as_correct_does(variant: int, threads: int) -> None:
    raw = stack(variant)
    with kvcore.Correction(camera_number(variant), variant) as correction:
        expected = frame_by_frame(correction, raw)
        ours = correction.correct_stack(raw, threads=threads, **OPTIONS)
        assert ours.shape == expected.shape
        assert np.array_equal(ours, expected)
        # Every other frame of the stack: frames need not follow one another.
        assert np.array_equal(correction.correct_stack(raw[::2], threads=threads, **OPTIONS), expected[::2])


def test_out_is_filled_and_returned_itself(tmp_path: Path) -> None:
    raw = stack(3)
    with kvcore.Correction(camera_number(3), 3) as correction:
        expected = frame_by_frame(correction, raw)
        out = np.lib.format.open_memmap(tmp_path / "out.npy", mode="w+", dtype=np.uint8, shape=expected.shape)
        assert correction.correct_stack(raw, out=out, threads=3, **OPTIONS) is out
        out.flush()
    assert np.array_equal(np.load(tmp_path / "out.npy"), expected)


def test_a_recording_corrects_through_its_memmap(tmp_path: Path) -> None:
    raw = stack(2, frames=5)
    (tmp_path / "recording.raw").write_bytes(raw.tobytes())
    recording = kvcore.open_recording(tmp_path / "recording.raw", camera_number(2), 2, window=WINDOW)
    assert isinstance(recording, np.memmap) and not recording.flags.writeable
    assert recording.shape == raw.shape and np.array_equal(recording, raw)
    with kvcore.Correction(camera_number(2), 2) as correction:
        assert np.array_equal(correction.correct_stack(recording, threads=2, **OPTIONS),
                              frame_by_frame(correction, raw))


@pytest.mark.parametrize("extra, frames", [(0, 3), (100, 3), (-1, 0)], ids=["whole", "short-last", "under-one"])
def test_a_recording_maps_its_whole_frames(tmp_path: Path, extra: int, frames: int) -> None:
    raw = stack(3, frames=3)
    frame_bytes = raw[0].nbytes
    data = raw.tobytes() + bytes(extra) if extra >= 0 else raw.tobytes()[: frame_bytes - 1]
    (tmp_path / "recording.raw").write_bytes(data)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        recording = kvcore.open_recording(tmp_path / "recording.raw", camera_number(3), 3, window=WINDOW)
    assert recording.shape == (frames, *raw.shape[1:])
    assert not recording.flags.writeable
    assert np.array_equal(recording, raw[:frames])
    short = {0: None, 100: "short frame 3 of 100 bytes", -1: f"short frame 0 of {frame_bytes - 1} bytes"}[extra]
    assert [w.category for w in caught] == ([kvcore.TruncatedRecordingWarning] if short else [])
    assert short is None or short in str(caught[0].message)


@pytest.mark.parametrize("variant, window, match", [
    (4, None, "sensor variant"),
    (2, (2000, 0, 400, 8), "does not lie on"),
    (3, (0, 1700, 64, 29), "does not lie on"),
    (2, (0, 0, 8), "window is"),
])
def test_open_recording_refuses_what_no_camera_records(tmp_path: Path, variant: int, window: Any, match: str) -> None:
    (tmp_path / "recording.raw").write_bytes(bytes(4096))
    with pytest.raises(ValueError, match=match):
        kvcore.open_recording(tmp_path / "recording.raw", 7, variant, window=window)


BAD_STACKS: list[tuple[str, Callable[[np.ndarray, np.ndarray], dict[str, Any]], type[Exception], str]] = [
    ("2-d", lambda raw, out: dict(raw=raw[0]), ValueError, r"shape \(frames, 96, 432\)"),
    ("rows", lambda raw, out: dict(raw=raw[:, :95]), ValueError, r"shape \(frames, 96, 432\)"),
    ("dtype", lambda raw, out: dict(raw=raw.astype(np.uint16)), TypeError, "dtype uint8"),
    ("list", lambda raw, out: dict(raw=raw.tolist()), TypeError, "numpy array"),
    ("gaps", lambda raw, out: dict(raw=np.repeat(raw, 2, axis=2)[:, :, ::2]), ValueError, "C-contiguous"),
    ("out-frames", lambda raw, out: dict(out=out[:2]), ValueError, r"shape \(3, 96, 400\)"),
    ("out-gaps", lambda raw, out: dict(out=np.repeat(out, 2, axis=2)[:, :, ::2]), ValueError, "C-contiguous"),
    ("threads", lambda raw, out: dict(threads=0), ValueError, "threads"),
    ("progress", lambda raw, out: dict(progress="bar"), ValueError, "progress"),
    ("flags", lambda raw, out: dict(flags=F.GAIN), ValueError, "gain stage"),
]


@pytest.mark.parametrize("change, error, match", [c[1:] for c in BAD_STACKS], ids=[c[0] for c in BAD_STACKS])
def test_bad_stacks_are_refused_before_anything_is_written(change: Callable[[np.ndarray, np.ndarray], dict[str, Any]],
                                                           error: type[Exception], match: str) -> None:
    raw = stack(3, frames=3)
    out = np.full((3, 96, 400), 0xEE, np.uint8)
    arguments: dict[str, Any] = {**OPTIONS, "raw": raw, "out": out, **change(raw, out)}
    with kvcore.Correction(camera_number(3), 3) as correction:
        with pytest.raises(error, match=match):
            correction.correct_stack(arguments.pop("raw"), **arguments)
    assert (out == 0xEE).all()


def test_out_read_only_or_overlapping_raw_is_refused() -> None:
    raw = stack(2, frames=3)
    read_only = np.zeros((3, 96, 400), np.uint8)
    read_only.flags.writeable = False
    with kvcore.Correction(camera_number(2), 2) as correction:
        with pytest.raises(ValueError, match="read only"):
            correction.correct_stack(raw, out=read_only, **OPTIONS)
        with pytest.raises(ValueError, match="overlap"):
            correction.correct_stack(raw, out=raw, **OPTIONS)
    assert np.array_equal(raw, stack(2, frames=3))


@pytest.mark.parametrize("threads", [1, 3])
def test_an_error_of_the_driver_stops_the_threads_and_is_raised(threads: int) -> None:
    raw = np.zeros((6, 8, 64), np.uint8)
    with kvcore.Correction(camera_number(2), 2) as correction:
        with pytest.raises(kvcore.InvalidArg):  # a window reaching beyond the sensor
            correction.correct_stack(raw, threads=threads, window=(2300, 0, 64, 8), flags=F.NONE)
        assert correction.correct_stack(raw, threads=threads, window=(0, 0, 64, 8), flags=F.NONE).shape == (6, 8, 64)


@pytest.mark.parametrize("threads", [1, 2])
def test_progress_reaches_the_total_in_the_calling_thread(threads: int) -> None:
    calls: list[tuple[int, int, str]] = []
    raw = stack(2, frames=9)
    with kvcore.Correction(camera_number(2), 2) as correction:
        correction.correct_stack(raw, threads=threads, progress=lambda done, total: calls.append(
            (done, total, threading.current_thread().name)), **OPTIONS)
    assert calls[-1][:2] == (9, 9)
    assert [c[0] for c in calls] == sorted({c[0] for c in calls}), "each count once, rising"
    assert {c[2] for c in calls} == {threading.current_thread().name}


def test_progress_by_tqdm(monkeypatch: pytest.MonkeyPatch, capsys: pytest.CaptureFixture[str]) -> None:
    raw = stack(2, frames=4)
    with kvcore.Correction(camera_number(2), 2) as correction:
        expected = correction.correct_stack(raw, threads=2, **OPTIONS)
        assert np.array_equal(correction.correct_stack(raw, threads=2, progress="tqdm", **OPTIONS), expected)
        assert "4/4" in capsys.readouterr().err
        monkeypatch.setitem(sys.modules, "tqdm", None)  # as if it were not installed
        with pytest.raises(ImportError, match="python3-tqdm"):
            correction.correct_stack(raw, progress="tqdm", **OPTIONS)


def test_corrections_do_not_wait_for_the_package_lock() -> None:
    """The package lock serialises the camera calls only: distinct correction handles run while
    another thread holds it."""
    raw = stack(2, frames=4)
    finished = threading.Event()
    with kvcore.Correction(camera_number(2), 2) as correction:
        def run() -> None:
            correction.correct_stack(raw, threads=2, **OPTIONS)
            correction.correct(np.ascontiguousarray(raw[0]), **OPTIONS)
            finished.set()

        with _native.LOCK:
            worker = threading.Thread(target=run)
            worker.start()
            assert finished.wait(20), "a correction waited for the package lock"
        worker.join()


def test_the_other_threads_handles_are_kept_for_the_next_stack_until_close() -> None:
    raw = stack(2, frames=6)
    with kvcore.Correction(camera_number(2), 2) as correction:
        first = correction.correct_stack(raw, threads=3, **OPTIONS)
        kept = sorted(correction._spares)
        assert len(kept) == 2
        assert np.array_equal(correction.correct_stack(raw, threads=3, **OPTIONS), first)
        assert sorted(correction._spares) == kept, "the same handles, none opened again"
    assert correction._spares == []
