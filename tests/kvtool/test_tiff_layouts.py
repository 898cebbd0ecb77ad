"""kvtool sequence's TIFF files by size: one page per frame while a classic TIFF fits in 4 GiB,
past it one directory and the frames contiguous after it as ImageJ writes a large stack, and
BigTIFF when asked; the description names the first frame and the recording whatever its name.
The large files come from sparse recordings and are written sparse: no gigabytes reach the disk;
ImageJ itself opens the large stack.
The frames pass uncorrected here (no calibration map asked for): the corrected frames equal
`kvtool correct`'s in test_recordings, whose writer is the one these files come from."""

from __future__ import annotations

import json
import os
import subprocess
from pathlib import Path
from typing import Any

import pytest

import numpy as np
import tifffile

from tiffs import directories

CAMERA = 4799  # no calibration file: with --flags 0 each frame is written as it came


def read_description(tiff: tifffile.TiffFile, big: bool) -> dict[str, Any]:
    """The description's keys; the paths in ImageJ's key=value lines are JSON strings."""
    if big:
        assert tiff.is_shaped and not tiff.is_imagej
        return dict(tiff.shaped_metadata[0])
    assert tiff.is_imagej
    found = dict(tiff.imagej_metadata)
    for key in ("source", "calibration"):
        found[key] = json.loads(found[key])
    return found


def tiffinfo_pages(path: Path, width: int, height: int) -> int:
    info = subprocess.run(["tiffinfo", str(path)], capture_output=True, text=True, check=False)
    assert info.returncode == 0 and info.stderr == "", info.stderr
    return info.stdout.count(f"Image Width: {width} Image Length: {height}")


# the recording's name (in the work folder; "/" a folder on the way), the name typed for it
SOURCES = [
    pytest.param("rec.raw", "rec.raw", id="plain"),
    pytest.param('a "quoted"\nline=two\\back.raw', 'a "quoted"\nline=two\\back.raw', id="quote-newline-equals"),
    pytest.param("récit é.raw", "récit é.raw", id="beyond-ascii"),
    pytest.param("rec.raw", "sub/./../rec.raw", id="dot-segments"),
]


@pytest.mark.parametrize("big", [False, True], ids=["tiff", "bigtiff"])
@pytest.mark.parametrize("name, typed", SOURCES)
def test_the_description_names_the_first_frame_and_the_recording(kit: Any, kvtool: Any, folders: Any, name: str,
                                                                  typed: str, big: bool) -> None:
    if "\n" in name and kit.name != "linux":
        pytest.skip("Windows file names hold no newline nor quote")
    width, height, frames = 32, 8, 5
    data = np.random.default_rng(4).integers(0, 256, (frames, height, width), dtype=np.uint8)
    (folders.work / "sub").mkdir()
    recording = folders.work / name
    recording.write_bytes(data.tobytes())
    out = folders.work / "out.tif"
    options = ["--format", "bigtiff"] if big else []
    result = kvtool("sequence", str(CAMERA), "2", kit.path(folders.work) + kit.separator +
                    typed.replace("/", kit.separator), kit.path(out), "--window", f"0,0,{width},{height}",
                    "--flags", "0", "--frames", "1:3", *options)
    assert result.code == 0, result.text
    assert out.read_bytes()[:4] == (b"II+\0" if big else b"II*\0")
    assert tiffinfo_pages(out, width, height) == 3
    with tifffile.TiffFile(out) as tiff:
        description = read_description(tiff, big)
        assert tiff.series[0].shape == (3, height, width)
        assert (tiff.asarray() == data[1:4]).all()
    assert description["first_frame"] == 1 and description["camera"] == CAMERA
    assert description["source"] == kit.path(recording) and description["calibration"] == ""
    # The newline stayed inside its value: no line of ImageJ's description is broken off it.
    assert "line" not in description and "two\\back.raw" not in description


GIB4 = 1 << 32
# Frames of a window whose TIFF of one page per frame, the texts included, ends a few hundred
# bytes below 4 GiB; the recording's name, which the description holds, then brings it to 4 GiB
# exactly and one step (8 bytes: the directories keep their word boundary) past it.
WIDTH, HEIGHT, FITTING = 2221, 1667, 1160
FRAME = WIDTH * HEIGHT
PAST = 1280  # all the recording's frames: 4.7 GB of pixels
# frames that hold data (the others are zeros): the first, the last of the fitting ones, the one
# across the 4 GiB mark in the large stack, the last
MARKED = [0, FITTING - 1, FITTING, PAST - 1]


def padded_link(recording: Path, extra: int) -> Path:
    """A hard link to the recording whose absolute name is `extra` characters longer."""
    folder, name = recording.parent, recording.stem
    while extra > 200:
        folder = folder / ("d" * 199)
        folder.mkdir(exist_ok=True)
        extra -= 200
    link = folder / (name + "x" * extra + recording.suffix)
    if extra or folder != recording.parent:
        os.link(recording, link)
    return link


def test_the_layout_on_each_side_of_4_gib(kit: Any, kvtool: Any, folders: Any) -> None:
    if kit.name != "linux":
        pytest.skip("the gigabyte files are written by the Linux kit (the writer is the same code in both)")
    probe = folders.work / "probe"
    with probe.open("wb") as file:
        file.truncate(64 << 20)
    if probe.stat().st_blocks * 512 > 1 << 20:
        pytest.skip(f"the file system of {folders.work} keeps no sparse files")
    probe.unlink()
    recording = folders.work / "rec.raw"
    marked = np.random.default_rng(5).integers(1, 256, (len(MARKED), FRAME), dtype=np.uint8)
    marked[:, 100 * WIDTH:120 * WIDTH] = 0  # dark rows inside a frame: holes between written runs
    with recording.open("wb") as file:
        file.truncate(PAST * FRAME)
        for index, frame in zip(MARKED, marked):
            file.seek(index * FRAME)
            file.write(frame.tobytes())
    assert recording.stat().st_blocks * 512 < 64 << 20
    expected = dict(zip(MARKED, marked))

    def export(source: Path, out: Path, frames: int) -> None:
        result = kvtool("sequence", str(CAMERA), "2", str(source), str(out), "--window", f"0,0,{WIDTH},{HEIGHT}",
                        "--flags", "0", "--frames", f"0:{frames - 1}", "--threads", "4", "--json")
        assert result.code == 0, result.text
        assert json.loads(result.stdout)["bytesWritten"] == out.stat().st_size
        assert out.stat().st_blocks * 512 < 64 << 20, "the zero frames reached the disk"

    def check(out: Path, frames: int, pages: int) -> None:
        with out.open("rb") as file:
            assert file.read(4) == b"II*\0"  # classic TIFF in every case
        found = directories(out)
        assert len(found) == pages and all(d.offset % 2 == 0 and d.offset < GIB4 for d in found)
        assert tiffinfo_pages(out, WIDTH, HEIGHT) == pages
        with tifffile.TiffFile(out) as tiff:
            assert tiff.is_imagej and tiff.imagej_metadata["images"] == frames
            assert tiff.series[0].shape == (frames, HEIGHT, WIDTH)
        stack = tifffile.memmap(out, mode="r")
        assert stack.shape == (frames, HEIGHT, WIDTH)
        for index in MARKED:
            if index < frames:
                assert (stack[index].reshape(-1) == expected[index]).all(), f"frame {index}"
        assert not stack[1].any() and not stack[frames - 2].any()
        del stack

    # the short name: one page per frame, below 4 GiB by the room the name is given
    below = folders.work / "below.tif"
    export(recording, below, FITTING)
    check(below, FITTING, FITTING)
    room = GIB4 - below.stat().st_size
    assert 0 <= room < 2000 and room % 8 == 0, f"the first file ends {room} bytes below 4 GiB: choose the window again"
    below.unlink()

    # characters added to the name, the layout and the file's size
    for extra, pages, size in [
        (room, FITTING, GIB4),  # 4 GiB exactly: still one page per frame
        (room + 8, 1, None),  # one step past: the large stack's single directory
    ]:
        out = folders.work / f"plus{extra}.tif"
        export(padded_link(recording, extra), out, FITTING)
        check(out, FITTING, pages)
        assert size is None or out.stat().st_size == size
        out.unlink()

    # Over 4 GiB of pixels: frames beyond the 4 GiB mark, where no TIFF offset reaches.
    large = folders.work / "large.tif"
    export(recording, large, PAST)
    check(large, PAST, 1)
    assert large.stat().st_size > GIB4 + (PAST - FITTING - 1) * FRAME
    (stack_directory,) = directories(large)
    assert stack_directory.entries[273][2] + PAST * FRAME == large.stat().st_size  # the pixels end the file
    assert imagej_reads(folders.work, large) == [str(PAST), f"{WIDTH}x{HEIGHT}"] + \
        [str(expected[index][PIXEL[1] * WIDTH + PIXEL[0]]) for index in MARKED]


PIXEL = (WIDTH - 3, HEIGHT - 2)  # x, y: near each frame's end, where a frame shifted by a row would differ
IMAGEJ = Path("/usr/share/java/ij.jar")  # Debian's imagej


def imagej_reads(work: Path, tiff: Path) -> list[str]:
    """What ImageJ itself reads from the file, as a virtual stack (the frames stay on disk): the
    slice count, the size, and PIXEL of each marked frame. ImageJ's menus need a display: Xvfb's."""
    assert IMAGEJ.exists(), "ImageJ is missing: scripts/install-deps.sh installs Debian's imagej"
    macro = work / "read.ijm"
    macro.write_text('run("TIFF Virtual Stack...", "open=[" + getArgument() + "]");\n'
                     'line = "" + nSlices + " " + getWidth() + "x" + getHeight();\n' +
                     "".join(f"setSlice({index + 1}); line = line + \" \" + getPixel({PIXEL[0]}, {PIXEL[1]});\n"
                             for index in MARKED) + "print(line);\n")
    done = subprocess.run(["xvfb-run", "-a", "java", "-jar", str(IMAGEJ), "-batch", str(macro), str(tiff)],
                          capture_output=True, text=True, timeout=120, check=False)
    assert done.returncode == 0, done.stderr
    return done.stdout.split()
