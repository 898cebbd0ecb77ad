"""A recording corrected in Python (kvcore.open_recording, Correction.correct_stack) and written
with tifffile holds the same frames as the TIFF of `kvtool sequence`, the same options given to
both. The Python package drives the Linux kit's driver, so this runs against the Linux kit."""

from __future__ import annotations

import sys
from typing import Any

import pytest

from conftest import REPOSITORY

sys.path.insert(0, str(REPOSITORY / "python" / "tests"))
sys.path.insert(0, str(REPOSITORY / "python"))
import calibration  # noqa: E402  the calibration-file writer of the Python package's tests

import numpy as np  # noqa: E402
import tifffile  # noqa: E402

CAMERA = 4731
SENSOR = (1728, 2288)  # variant 3: 32 reference columns in front of every raw row
LEFT, TOP, WIDTH, HEIGHT, FRAMES = 8, 4, 96, 12, 5


@pytest.mark.parametrize("streamed", [False, True], ids=["whole", "streamed"])
@pytest.mark.parametrize("kit", ["linux"], indirect=True)
def test_a_python_stack_written_by_tifffile_equals_kvtools_tiff(kit: Any, kvtool: Any, folders: Any,
                                                                 monkeypatch: pytest.MonkeyPatch, streamed: bool) -> None:
    """Whole: the stack corrected on two threads, then written. Streamed, as a recording larger than
    memory is written: one frame at a time on the calling thread into one buffer, which tifffile
    writes before the next frame overwrites it."""
    maps = np.random.default_rng(5)
    calibration.write(kit.calibration, CAMERA, [maps.integers(0, 40, SENSOR, dtype=np.uint8) for _ in range(2)],
                      [maps.integers(700, 1500, SENSOR, dtype=np.uint16)])
    data = np.random.default_rng(6).integers(0, 256, (FRAMES, HEIGHT, 32 + WIDTH), dtype=np.uint8)
    data[:, :, :32] //= 16  # reference samples near the dark level
    recording = folders.work / "rec.raw"
    recording.write_bytes(data.tobytes())

    ours = folders.work / "kvtool.tif"
    result = kvtool("sequence", str(CAMERA), "3", kit.path(recording), kit.path(ours), "--window",
                    f"{LEFT},{TOP},{WIDTH},{HEIGHT}", "--flags", "7", "--repair-row", "5", "--lower-rows-offset=-3",
                    "--offset-index", "1", "--threads", "2", "--quiet")
    assert result.code == 0, result.text

    monkeypatch.setenv("KVCORE_LIBRARY", str(kit.bin / kit.driver))
    monkeypatch.setenv("ZORCOMMON", kit.environment["ZORCOMMON"])
    import kvcore

    raw = kvcore.open_recording(recording, CAMERA, 3, window=(LEFT, TOP, WIDTH, HEIGHT))
    options = dict(flags=7, window=(LEFT, TOP, WIDTH, HEIGHT), repair_row=5, lower_rows_offset=-3, offset_index=1)
    theirs = folders.work / "python.tif"
    with kvcore.Correction(CAMERA, 3) as correction:
        if streamed:
            buffer = np.empty((1, HEIGHT, WIDTH), np.uint8)
            frames = (correction.correct_stack(raw[i:i + 1], out=buffer, threads=1, **options)[0]
                      for i in range(len(raw)))
            tifffile.imwrite(theirs, frames, shape=(FRAMES, HEIGHT, WIDTH), dtype=np.uint8, imagej=True,
                             metadata={"axes": "TYX"})
        else:
            tifffile.imwrite(theirs, correction.correct_stack(raw, threads=2, **options), imagej=True,
                             metadata={"axes": "TYX"})

    with tifffile.TiffFile(ours) as kvtool_tiff, tifffile.TiffFile(theirs) as python_tiff:
        assert kvtool_tiff.series[0].shape == python_tiff.series[0].shape == (FRAMES, HEIGHT, WIDTH)
        for frame, (a, b) in enumerate(zip(kvtool_tiff.pages, python_tiff.pages)):
            assert np.array_equal(a.asarray(), b.asarray()), f"frame {frame}"
