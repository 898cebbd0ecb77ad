"""kvtool sequence: a recording corrected frame by frame into a TIFF stack, a BigTIFF, raw frames
with a sidecar or PNG files. Every frame written equals the frame `kvtool correct` makes alone
through the driver; outputs are read by independent readers (tifffile, tiffinfo, the PNG decoder
of these tests); failures leave nothing that looks complete."""

from __future__ import annotations

import json
import os
import pty
import re
import resource
import signal
import subprocess
import sys
import time
from pathlib import Path
from typing import Any

import pytest

from conftest import REPOSITORY
from expectations import Has, Json
from png import decode
from tiffs import directories

sys.path.insert(0, str(REPOSITORY / "python" / "tests"))
import calibration  # noqa: E402  the calibration-file writer of the Python package's tests

import numpy as np  # noqa: E402
import tifffile  # noqa: E402

CAMERA = 4730  # has maps that change every pixel
WIDTH, HEIGHT, FRAMES = 64, 16, 4
WINDOW = f"0,0,{WIDTH},{HEIGHT}"
# Every stage: offset, gain, the repair row and the lower rows' offset.
CORRECTION = ["--window", WINDOW, "--flags", "7", "--repair-row", "5", "--lower-rows-offset=-3", "--offset-index", "1"]
SENSOR = (1728, 2320)  # variant 2


@pytest.fixture
def recording(kit: Any, folders: Any) -> Path:
    """FRAMES raw frames of the window back to back, and the camera's calibration file."""
    maps = np.random.default_rng(1)
    calibration.write(kit.calibration, CAMERA,
                      [maps.integers(0, 40, SENSOR, dtype=np.uint8) for _ in range(2)],
                      [maps.integers(700, 1500, SENSOR, dtype=np.uint16)])
    path = folders.work / "rec.raw"
    path.write_bytes(np.random.default_rng(2).integers(0, 256, FRAMES * WIDTH * HEIGHT, dtype=np.uint8).tobytes())
    return path


_REFERENCE: dict[str, list[bytes]] = {}


def reference(kit: Any, kvtool: Any, folders: Any, recording: Path) -> list[bytes]:
    """The frames as `kvtool correct` corrects each one alone (once per kit: the data is fixed)."""
    if kit.name not in _REFERENCE:
        data, frames = recording.read_bytes(), []
        for i in range(FRAMES):
            raw, png = folders.work / f"one{i}.raw", folders.work / f"one{i}.png"
            raw.write_bytes(data[i * WIDTH * HEIGHT:(i + 1) * WIDTH * HEIGHT])
            result = kvtool("correct", str(CAMERA), "2", kit.path(raw), kit.path(png), *CORRECTION)
            assert result.code == 0, result.text
            frames.append(decode(png.read_bytes())[2])
            raw.unlink()
            png.unlink()
        _REFERENCE[kit.name] = frames
    return _REFERENCE[kit.name]


def tiff_frames(path: Path, big: bool) -> list[bytes]:
    assert path.read_bytes()[:4] == (b"II+\0" if big else b"II*\0")
    info = subprocess.run(["tiffinfo", str(path)], capture_output=True, text=True, check=False)
    assert info.returncode == 0 and info.stderr == "", info.stderr
    assert info.stdout.count("Image Width: 64 Image Length: 16") == FRAMES, info.stdout
    # One directory per frame, each on the boundary TIFF asks for (a word; BigTIFF's 8 bytes).
    pages = directories(path)
    assert len(pages) == FRAMES and all(page.offset % (8 if big else 2) == 0 for page in pages)
    with tifffile.TiffFile(path) as tiff:
        # ImageJ's description in a classic TIFF; tifffile's JSON one in a BigTIFF, which ImageJ
        # does not read.
        assert tiff.is_bigtiff == big and tiff.is_imagej == (not big) and tiff.is_shaped == big
        assert tiff.series[0].shape == (FRAMES, HEIGHT, WIDTH)
        metadata = tiff.shaped_metadata[0] if big else tiff.imagej_metadata
        assert metadata["camera"] == CAMERA and metadata["flags"] == 7
        stack = tiff.asarray()
    # Contiguous pixels: the whole stack maps straight from the file.
    assert (tifffile.memmap(path) == stack).all()
    return [frame.tobytes() for frame in stack]


def raw_frames(path: Path, big: bool) -> list[bytes]:
    sidecar = json.loads(Path(str(path) + ".json").read_text())
    assert {k: sidecar[k] for k in ("frameCount", "width", "height", "dtype", "cameraNumber", "flags")} == \
        {"frameCount": FRAMES, "width": WIDTH, "height": HEIGHT, "dtype": "uint8", "cameraNumber": CAMERA, "flags": 7}
    assert sidecar["window"] == {"left": 0, "top": 0, "width": WIDTH, "height": HEIGHT}
    assert sidecar["calibrationFile"].endswith(calibration.file_name(CAMERA)) and sidecar["kitVersion"]
    data = path.read_bytes()
    return [data[i * WIDTH * HEIGHT:(i + 1) * WIDTH * HEIGHT] for i in range(len(data) // (WIDTH * HEIGHT))]


def png_frames(path: Path, big: bool) -> list[bytes]:
    return [decode(png.read_bytes())[2] for png in sorted(path.iterdir())]


# output name, options, reader, whether the input is a folder of frame files
OUTPUTS = [
    pytest.param("out.tif", ["--threads", "3"], tiff_frames, False, False, id="tiff"),
    pytest.param("out.tiff", ["--format", "bigtiff", "--threads", "1"], tiff_frames, True, True, id="bigtiff-from-folder"),
    pytest.param("out.raw", [], raw_frames, False, False, id="raw"),
    pytest.param("frames", ["--threads", "2"], png_frames, False, True, id="png-from-folder"),
    pytest.param("frames", ["--png-level", "9", "--threads", "4"], png_frames, False, False, id="png-level-9"),
    pytest.param("frames", ["--png-level", "1"], png_frames, False, False, id="png-level-1"),
]


@pytest.mark.parametrize("name, options, read, big, from_folder", OUTPUTS)
def test_every_frame_equals_the_frame_corrected_alone(kit: Any, kvtool: Any, folders: Any, recording: Path,
                                                       name: str, options: list[str], read: Any, big: bool,
                                                       from_folder: bool) -> None:
    expected = reference(kit, kvtool, folders, recording)
    source = recording
    if from_folder:
        source = folders.work / "frames-in"
        source.mkdir()
        data = recording.read_bytes()
        for i in range(FRAMES):
            (source / f"f{i:03d}.raw").write_bytes(data[i * WIDTH * HEIGHT:(i + 1) * WIDTH * HEIGHT])
    out = folders.work / name
    result = kvtool("sequence", str(CAMERA), "2", kit.path(source), kit.path(out), *CORRECTION, *options)
    assert result.code == 0, result.text
    Has(f"wrote {FRAMES} frames of 64x16 (flags 7) into").check(result, kit)
    Has("offset map 1, gain map 0 of ").check(result, kit)
    assert read(out, big) == expected
    assert not list(folders.work.glob("*.part")), "a temporary name was left"


# processors the export may run on, options, the threads it runs
THREADS = [
    pytest.param(1, [], 1, id="one-processor"),
    pytest.param(3, [], 2, id="default-two"),
    pytest.param(1, ["--threads", "3"], 3, id="asked-for"),
]


@pytest.mark.parametrize("processors, options, threads", THREADS)
def test_the_default_threads_follow_the_processors_allowed(kit: Any, kvtool: Any, folders: Any, recording: Path,
                                                           processors: int, options: list[str],
                                                           threads: int) -> None:
    """The default is at most the processors of the process's affinity (taskset, a container's
    limit), never the machine's count; the child inherits this thread's affinity."""
    allowed = sorted(os.sched_getaffinity(0))
    if len(allowed) < processors:
        pytest.skip(f"{processors} processors are needed, {len(allowed)} are allowed")
    os.sched_setaffinity(0, allowed[:processors])
    try:
        result = kvtool("sequence", str(CAMERA), "2", kit.path(recording), kit.path(folders.work / "out.tif"),
                        *CORRECTION, *options, "--json")
    finally:
        os.sched_setaffinity(0, allowed)
    assert result.code == 0, result.text
    Json({"threads": threads, "framesWritten": FRAMES}).check(result, kit)
    assert tiff_frames(folders.work / "out.tif", False) == reference(kit, kvtool, folders, recording)


def test_a_range_of_frames(kit: Any, kvtool: Any, folders: Any, recording: Path) -> None:
    expected = reference(kit, kvtool, folders, recording)
    out = folders.work / "part.raw"
    out.write_bytes(b"an earlier output, replaced as asked")
    result = kvtool("sequence", str(CAMERA), "2", kit.path(recording), kit.path(out), *CORRECTION,
                    "--frames", "1:2", "--json", "--replace")
    assert result.code == 0, result.text
    Json({"output": kit.path(out), "framesWritten": 2, "framesTotal": 2, "format": "raw", "calibrated": True,
          "exitCode": 0, "error": None, "firstFrame": 1, "warnings": []}).check(result, kit)
    assert out.read_bytes() == expected[1] + expected[2]
    sidecar = json.loads(Path(str(out) + ".json").read_text())
    # The sidecar says which frames of which recording, wherever it is read from.
    assert sidecar["frameCount"] == 2 and sidecar["firstFrame"] == 1, sidecar
    assert sidecar["source"] == kit.path(recording), sidecar


def test_a_recording_cut_short(kit: Any, kvtool: Any, folders: Any) -> None:
    """Without --window the recording's frames are the sensor's: the whole ones are written and the
    one cut short is named."""
    frame = 1280 * 1024  # variant 1
    data = np.random.default_rng(3).integers(0, 256, 4 * frame + 100, dtype=np.uint8).tobytes()
    recording, out = folders.work / "cut.raw", folders.work / "out.raw"
    recording.write_bytes(data)
    result = kvtool("sequence", "1", "1", kit.path(recording), kit.path(out), "--flags", "0")
    assert result.code == 1, result.text
    Has("frame 4 holds 100 of 1310720 bytes; the 4 whole frames before it were written").check(result, kit)
    assert out.read_bytes() == data[:4 * frame]


# A window given that does not divide the recording: its layout is not the window's (exit 1).
@pytest.mark.parametrize("tail", [100, 1023])
def test_a_window_that_does_not_fit_the_recording(kit: Any, kvtool: Any, folders: Any, recording: Path,
                                                 tail: int) -> None:
    with recording.open("ab") as file:
        file.write(bytes(tail))
    result = kvtool("sequence", str(CAMERA), "2", kit.path(recording), kit.path(folders.work / "out.tif"), *CORRECTION)
    assert result.code == 1, result.text
    Has(f"holds {4 * 1024 + tail} bytes, not a whole number of raw frames of the window 64x16 at 0,0").check(
        result, kit)
    assert not (folders.work / "out.tif").exists() and not (folders.work / "out.tif.part").exists()


def test_without_calibration_file_the_frames_pass_unchanged(kit: Any, kvtool: Any, folders: Any,
                                                           recording: Path) -> None:
    out = folders.work / "out.raw"
    result = kvtool("sequence", "4799", "2", kit.path(recording), kit.path(out), "--window", WINDOW,
                    "--flags", "offset", "--quiet")
    assert result.code == 0, result.text
    Has("warning: no calibration file ").check(result, kit)
    Has("vemto_tq_00004799.dat").check(result, kit)
    assert result.stdout == "", "--quiet printed a summary"
    assert out.read_bytes() == recording.read_bytes()


# arguments after CAMERA VARIANT RAW ({work}: the work folder), exit code, message
REFUSALS = [
    ("{work}out.tif --window 2300,0,64,16", 2, "must be non-empty and lie within the 2320x1728 sensor"),
    ("{work}out.gif --window " + WINDOW, 2, "cannot tell the output's format"),
    ("{work}out.tif --format gif", 2, "--format takes tiff, bigtiff, raw or png"),
    ("{work}out.tif --frames 3", 2, "--frames takes FIRST:LAST"),
    ("{work}out.tif --window " + WINDOW + " --frames 2:4", 1, "frames are numbered 0 to 3"),
    ("{work}out.tif --window " + WINDOW + " --gain-index 3", 1, "holds no gain map 3"),
    ("{work}missing{sep}out.tif --window " + WINDOW, 1, "cannot write "),
    ("{work}pngs --png-level 0 --window " + WINDOW, 2, "--png-level takes zlib's level from 1"),
    ("{work}pngs --png-level 10 --window " + WINDOW, 2, "--png-level takes zlib's level from 1"),
    ("{work}out.tif --png-level 9 --window " + WINDOW, 2, "--png-level applies to PNG files only"),
    # The PNG files go into a folder of their own, never among someone's files.
    ("{work} --format png --window " + WINDOW, 1, "exists and is not an empty folder"),
]


@pytest.mark.parametrize("line, code, message", REFUSALS, ids=[line.split(" ", 1)[1] for line, _, _ in REFUSALS])
def test_refused_before_any_work(kit: Any, kvtool: Any, folders: Any, recording: Path, line: str, code: int,
                                 message: str) -> None:
    before = sorted(folders.work.iterdir())
    arguments = line.format(work=kit.path(folders.work) + kit.separator, sep=kit.separator).split()
    result = kvtool("sequence", str(CAMERA), "2", kit.path(recording), *arguments)
    assert result.code == code, result.text
    assert message in result.text
    assert sorted(folders.work.iterdir()) == before, "a refused run left files"


def run_linux_kit(kit: Any, folders: Any, *args: str, **popen: Any) -> subprocess.Popen[bytes]:
    environment = dict(os.environ, **kit.environment, KVCORE_CONFIG_DIR=str(folders.config))
    streams: dict[str, Any] = {"stdout": subprocess.PIPE, "stderr": subprocess.PIPE, **popen}
    return subprocess.Popen(kit.command("kvtool") + list(args), env=environment, **streams)


def test_progress_on_a_terminal_only(kit: Any, kvtool: Any, folders: Any, recording: Path) -> None:
    if kit.name != "linux":
        pytest.skip("a terminal is made for the Linux kit's program only")
    main, terminal = pty.openpty()
    process = run_linux_kit(kit, folders, "sequence", "1", "2", str(recording), str(folders.work / "t.tif"),
                            "--window", WINDOW, "--flags", "0", stderr=terminal)
    stdout, _ = process.communicate(timeout=60)
    os.close(terminal)
    shown = os.read(main, 65536).decode()
    os.close(main)
    assert process.returncode == 0, shown
    assert re.search(r"4/4 frames +[\d.]+ frames/s +\d+ MB/s +0:00 left", shown), shown
    assert b"wrote 4 frames" in stdout and b"frames/s" in stdout
    # Into a pipe: no progress, the summary alone.
    result = kvtool("sequence", "1", "2", kit.path(recording), kit.path(folders.work / "p.tif"), "--window", WINDOW,
                    "--flags", "0")
    assert result.code == 0 and result.stderr == "", result.stderr


# Every writer's failure gives the system's reason and leaves nothing: the file that failed.
@pytest.mark.parametrize("name, failed", [("out.tif", "out.tif.part"), ("out.raw", "out.raw.part"),
                                          ("out", "frame_0")], ids=["tiff", "raw", "png"])
def test_a_full_disk_leaves_nothing(kit: Any, folders: Any, name: str, failed: str) -> None:
    if kit.name != "linux":
        pytest.skip("the file size limit stands in for a full disk on Linux only")
    recording, out = folders.work / "rec.raw", folders.work / name
    # Noise: the PNG files of the frames compress little, and each passes the limit.
    recording.write_bytes(np.random.default_rng(6).integers(0, 256, WIDTH * HEIGHT * 300, dtype=np.uint8).tobytes()
                          if name == "out" else bytes(WIDTH * HEIGHT * 300))

    def limit() -> None:  # writes past 200 kB (PNG: 500 bytes) fail as on a full disk, instead of ending the program
        size = 500 if name == "out" else 200_000
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)

    process = run_linux_kit(kit, folders, "sequence", "1", "2", str(recording), str(out), "--window", WINDOW,
                            "--flags", "0", preexec_fn=limit)
    _, stderr = process.communicate(timeout=60)
    assert process.returncode == 1, stderr
    assert re.search(failed.encode() + rb"[^ ]*: File too large", stderr) and b"nothing was kept" in stderr, stderr
    assert sorted(p.name for p in folders.work.iterdir()) == ["rec.raw"]


def test_ctrl_c_keeps_the_frames_written_under_the_temporary_name(kit: Any, folders: Any) -> None:
    if kit.name != "linux":
        pytest.skip("SIGINT is sent to the Linux kit's program only")
    recording, out = folders.work / "long.raw", folders.work / "long.tif"
    frame = 1280 * 1024
    # Sparse but for the first frames, which show in the output's size as soon as they are written
    # (the zero frames after them are left as holes of the output too).
    start = np.random.default_rng(3).integers(1, 256, 8 * frame, dtype=np.uint8)
    with recording.open("wb") as file:
        file.write(start.tobytes())
        file.truncate(frame * 3000)
    process = run_linux_kit(kit, folders, "sequence", "1", "1", str(recording), str(out), "--flags", "0",
                            "--threads", "1")
    part = folders.work / "long.tif.part"
    deadline = time.monotonic() + 30
    while not (part.exists() and part.stat().st_size > 3 * frame) and time.monotonic() < deadline:
        time.sleep(0.01)
    process.send_signal(signal.SIGINT)
    _, stderr = process.communicate(timeout=30)
    assert process.returncode == 130, stderr
    found = re.search(rb"interrupted after (\d+) of 3000 frames: the frames written are kept, complete, in (\S+);",
                      stderr)
    assert found and found.group(2).decode() == str(part), stderr
    assert not out.exists()
    stack = tifffile.imread(part)
    kept = int(found.group(1))
    assert stack.shape == (kept, 1024, 1280)
    assert (stack[:8].reshape(-1) == start[:kept * frame]).all() and not stack[8:].any()


def test_a_folder_of_frames_in_natural_order_with_other_files_skipped(kit: Any, kvtool: Any, folders: Any) -> None:
    source = folders.work / "in"
    source.mkdir()
    # Written out of order; read as img_2, img_10, img_11: numbers compare as numbers.
    names = ["img_10.raw", "img_2.raw", "img_11.raw"]
    for value, name in zip([10, 2, 11], names):
        (source / name).write_bytes(bytes([value]) * (WIDTH * HEIGHT))
    (source / "notes.txt").write_bytes(b"exposure 5 ms")
    out = folders.work / "out.raw"
    result = kvtool("sequence", "1", "2", kit.path(source), kit.path(out), "--window", WINDOW, "--flags", "0",
                    "--json")
    assert result.code == 0, result.text
    assert out.read_bytes() == b"".join(bytes([v]) * (WIDTH * HEIGHT) for v in [2, 10, 11])
    warnings = json.loads(result.stdout)["warnings"]
    assert len(warnings) == 1 and "skipped 1 file" in warnings[0] and "notes.txt (13 bytes)" in warnings[0], warnings
    Has("warning: skipped 1 file of").check(result, kit)


# --frames at the edges of a recording of 4 whole frames of the variant-1 sensor and a fifth cut
# short: the frames written (numbers), or the refusal.
SHORT_RECORDING_FRAMES = [
    ("2:2", 0, [2], None),
    ("3:3", 0, [3], None),
    ("3:4", 1, [3], "frame 4 holds 100 of 1310720 bytes"),
    ("4:", 1, None, "frames are numbered 0 to 3, then frame 4 is cut short (100 bytes); the first frame asked "
                    "for must be a whole one (at most 3)"),
    ("4:4", 1, None, "the first frame asked for must be a whole one"),
    ("0:5", 1, None, "and the last at most 4"),
    ("9:", 1, None, "frames are numbered 0 to 3"),
]


@pytest.mark.parametrize("frames, code, written, message", SHORT_RECORDING_FRAMES,
                         ids=[case[0] for case in SHORT_RECORDING_FRAMES])
def test_frames_at_the_edges_of_a_recording_cut_short(kit: Any, kvtool: Any, folders: Any, frames: str, code: int,
                                                      written: list[int] | None, message: str | None) -> None:
    frame = 1280 * 1024
    data = np.random.default_rng(4).integers(0, 256, 4 * frame + 100, dtype=np.uint8).tobytes()
    recording, out = folders.work / "cut.raw", folders.work / "out.raw"
    recording.write_bytes(data)
    result = kvtool("sequence", "1", "1", kit.path(recording), kit.path(out), "--flags", "0", "--frames", frames)
    assert result.code == code, result.text
    if message is not None:
        assert message in result.text, result.text
    if written is None:
        assert sorted(p.name for p in folders.work.iterdir()) == ["cut.raw"]
        return
    assert out.read_bytes() == b"".join(data[i * frame:(i + 1) * frame] for i in written)
    sidecar = json.loads(Path(str(out) + ".json").read_text())
    assert (sidecar["firstFrame"], sidecar["frameCount"]) == (written[0], len(written)), sidecar
    Has(f"frames {written[0]} to {written[-1]} of the recording").check(result, kit) if code == 0 else None


def test_a_newline_in_the_calibration_path(kit: Any, kvtool: Any, folders: Any, recording: Path) -> None:
    """The path is data: the sidecar and the result carry it whole, as JSON strings."""
    if kit.name != "linux":
        pytest.skip("the calibration folder is chosen by ZORCOMMON on the Linux kit")
    common = folders.work / "cal\nibration"
    (common / "CameraFiles").mkdir(parents=True)
    for source in kit.calibration.glob(f"*{CAMERA}*"):
        (common / "CameraFiles" / source.name).write_bytes(source.read_bytes())
    out = folders.work / "out.raw"
    result = kvtool("sequence", str(CAMERA), "2", kit.path(recording), kit.path(out), *CORRECTION, "--json",
                    ZORCOMMON=common)
    assert result.code == 0, result.text
    expected = reference(kit, kvtool, folders, recording)
    assert out.read_bytes() == b"".join(expected)
    named = json.loads(result.stdout)["calibrationFile"]
    assert named.startswith(str(common) + "/CameraFiles/") and "\n" in named, named
    assert json.loads(Path(str(out) + ".json").read_text())["calibrationFile"] == named


@pytest.mark.parametrize("level, lines", [("1", 0), ("2", 4)])
def test_the_trace_level_on_eight_threads(kit: Any, kvtool: Any, folders: Any, recording: Path, level: str,
                                          lines: int) -> None:
    """Level 2 records one correction per frame, from the export's threads, and changes no frame."""
    trace, out = folders.work / "trace.txt", folders.work / "out.raw"
    result = kvtool("sequence", str(CAMERA), "2", kit.path(recording), kit.path(out), *CORRECTION, "--threads", "8",
                    "--quiet", KVCORE_TRACE=trace, KVCORE_TRACE_LEVEL=level)
    assert result.code == 0, result.text
    assert out.read_bytes() == b"".join(reference(kit, kvtool, folders, recording))
    text = trace.read_text(errors="replace")
    assert sum(1 for line in text.splitlines() if "export KvImageCorrectData(" in line) == lines, text


# What the closing line says of the repair row: only a row the correction did repair.
@pytest.mark.parametrize("options, said", [
    (["--flags", "7", "--repair-row", "5"], "row 5 repaired"),
    (["--flags", "7"], "no row repaired (the repair row 0 is not between 2 and 13: give --repair-row N)"),
    (["--flags", "7", "--repair-row", "14"], "no row repaired (the repair row 14 is not between 2 and 13"),
    (["--flags", "7", "--repair-row", "1"], "no row repaired (the repair row 1 is not between 2 and 13"),
    (["--flags", "7", "--repair-row", "2"], "row 2 repaired"),
    (["--flags", "7", "--repair-row", "13"], "row 13 repaired"),
    (["--flags", "3", "--repair-row", "5"], "gain map 0 of "),
], ids=["asked", "not asked", "past the window", "row 1", "row 2", "row H-3", "flag not set"])
def test_the_repair_row_said_only_when_repaired(kit: Any, kvtool: Any, folders: Any, recording: Path,
                                               options: list[str], said: str) -> None:
    result = kvtool("sequence", str(CAMERA), "2", kit.path(recording), kit.path(folders.work / "o.raw"), "--window",
                    WINDOW, *options)
    assert result.code == 0, result.text
    assert said in result.stdout, result.stdout
    assert (re.search(r"; row \d+ repaired", result.stdout) is not None) == said.startswith("row "), result.stdout


def test_the_sidecar_names_the_source_absolute(kit: Any, kvtool: Any, folders: Any, recording: Path) -> None:
    """A path given relative (to the directory kvtool runs in) is read later from elsewhere."""
    if kit.name != "linux":
        pytest.skip("a path relative to the test's directory is given to the Linux kit")
    out = folders.work / "out.raw"
    result = kvtool("sequence", "1", "2", os.path.relpath(recording), kit.path(out), "--window", WINDOW, "--flags", "0")
    assert result.code == 0, result.text
    assert json.loads(Path(str(out) + ".json").read_text())["source"] == str(recording.resolve())
