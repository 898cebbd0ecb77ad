"""What kvtool writes: never an input, never a name the user did not allow to be replaced, never
through a link or over a device, FIFO or folder, and all of it refused before any work (nothing
in the folder changes). Also the one rule for options given twice."""

from __future__ import annotations

import json
import os
import stat
from pathlib import Path
from typing import Any, Callable

import pytest

WIDTH, HEIGHT = 64, 16
WINDOW = f"0,0,{WIDTH},{HEIGHT}"
FRAME = WIDTH * HEIGHT


def snapshot(folder: Path) -> dict[str, Any]:
    """Every name under folder with what it is: a file's bytes, a link's target, a folder."""
    found: dict[str, Any] = {}
    for path in sorted(folder.rglob("*")):
        key = str(path.relative_to(folder))
        if path.is_symlink():
            found[key] = ("link", os.readlink(path))
        elif path.is_file():
            found[key] = path.read_bytes()
        else:
            found[key] = ("folder" if path.is_dir() else "special", stat.S_IFMT(path.lstat().st_mode))
    return found


@pytest.fixture
def work(folders: Any) -> Path:
    """A recording of 4 frames (rec.raw), a folder of 2 frame files (in/), an empty folder (sub.tif/)
    and a file outside the outputs' folder that links may lead to (../outside.txt)."""
    (folders.work / "rec.raw").write_bytes(bytes(range(256)) * (4 * FRAME // 256))
    (folders.work / "in").mkdir()
    for i in range(2):
        (folders.work / "in" / f"f{i}.raw").write_bytes(bytes([i]) * FRAME)
    (folders.work / "sub.tif").mkdir()
    (folders.work.parent / "outside.txt").write_bytes(b"not kvtool's")
    return folders.work


# How each case prepares the folder (on the Linux side), what it runs after CAMERA VARIANT
# ({w}: the work folder and its separator), and what the refusal says. Every case is refused
# with exit 1 and changes nothing. The last field: True when the case needs what only the Linux
# kit has (links, FIFOs, device nodes), "windows" for the Windows kit alone.
Prepare = Callable[[Path], None]


def nothing(_: Path) -> None:
    pass


def existing(name: str, data: bytes = b"someone's file") -> Prepare:
    return lambda w: (w / name).write_bytes(data)


def hard_link(w: Path) -> None:
    os.link(w / "rec.raw", w / "copy.raw")


def link_to_outside(name: str) -> Prepare:
    return lambda w: (w / name).symlink_to(w.parent / "outside.txt")


def fifo(w: Path) -> None:
    os.mkfifo(w / "pipe.tif")


REFUSALS: list[tuple[str, Prepare, str, str, bool | str]] = [
    ("same file", nothing, "{w}rec.raw {w}rec.raw --format raw --replace", "is the input", False),
    ("hard link", hard_link, "{w}rec.raw {w}copy.raw --replace", "is the input", False),
    ("./ spelling", nothing, "{w}rec.raw {w}.{s}rec.raw --format raw --replace", "is the input", False),
    # Windows names ignore case: REC.RAW is rec.raw (the Linux kit takes it as another, new file).
    ("case", nothing, "{w}rec.raw {w}REC.RAW --format raw --replace", "is the input", "windows"),
    ("existing output", existing("out.tif"), "{w}rec.raw {w}out.tif", "out.tif exists: give --replace", False),
    ("existing .part", existing("out.tif.part"), "{w}rec.raw {w}out.tif",
     "out.tif.part exists (kept by an earlier run", False),
    ("existing sidecar", existing("out.raw.json"), "{w}rec.raw {w}out.raw", "out.raw.json exists", False),
    ("sidecar over input", lambda w: (w / "rec.raw").rename(w / "rec.json"), "{w}rec.json {w}rec --format raw --replace",
     "rec.json is the input", False),
    ("output in input folder", nothing, "{w}in {w}in{s}out.tif --replace", "lies in the input folder", False),
    ("output folder", nothing, "{w}rec.raw {w}sub.tif --replace", "sub.tif is a folder", False),
    ("PNG folder with files", nothing, "{w}rec.raw {w}in --format png --replace", "is not an empty folder", False),
    ("missing folder", nothing, "{w}rec.raw {w}none{s}out.tif", "the folder", False),
    ("/dev/null", nothing, "{w}rec.raw /dev/null --format tiff --replace", "is not a regular file", True),
    ("FIFO", fifo, "{w}rec.raw {w}pipe.tif --replace", "is not a regular file", True),
    ("link to a file outside", link_to_outside("out.tif"), "{w}rec.raw {w}out.tif --replace", "is a link", True),
    ("link at OUT.part", link_to_outside("out.tif.part"), "{w}rec.raw {w}out.tif --replace", "is a link", True),
    ("link at the sidecar's .part", link_to_outside("out.raw.json.part"), "{w}rec.raw {w}out.raw",
     "is a link", True),
]


@pytest.mark.parametrize("prepare, line, message, linux_only", [case[1:] for case in REFUSALS],
                         ids=[case[0] for case in REFUSALS])
def test_sequence_refuses_before_any_work(kit: Any, kvtool: Any, work: Path, prepare: Prepare, line: str,
                                          message: str, linux_only: bool | str) -> None:
    if linux_only is True and kit.name != "linux":
        pytest.skip("links, FIFOs and device nodes are made for the Linux kit")
    if linux_only == "windows" and kit.name != "windows":
        pytest.skip("names differ by case on Windows only")
    prepare(work)
    before, outside = snapshot(work), (work.parent / "outside.txt").read_bytes()
    null = os.stat("/dev/null")
    arguments = line.format(w=kit.path(work) + kit.separator, s=kit.separator).split()
    result = kvtool("sequence", "1", "2", *arguments, "--window", WINDOW, "--flags", "0")
    assert result.code == 1, result.text
    assert message in result.text and "nothing was written" in result.text, result.text
    assert snapshot(work) == before, "a refused run changed the folder"
    assert (work.parent / "outside.txt").read_bytes() == outside
    assert stat.S_ISCHR(os.stat("/dev/null").st_mode) and os.stat("/dev/null").st_rdev == null.st_rdev


def test_an_unwritable_folder_is_refused_before_any_work(kit: Any, kvtool: Any, work: Path) -> None:
    if kit.name != "linux" or os.geteuid() == 0:
        pytest.skip("a folder's write permission binds a user other than root, on the Linux kit")
    locked = work / "locked"
    locked.mkdir()
    locked.chmod(0o555)
    try:
        result = kvtool("sequence", "1", "2", str(work / "rec.raw"), str(locked / "out.tif"), "--window", WINDOW,
                        "--flags", "0")
    finally:
        locked.chmod(0o755)
    assert result.code == 1 and "Permission denied" in result.text, result.text
    assert list(locked.iterdir()) == []


@pytest.mark.parametrize("output, names", [
    ("out.tif", ["out.tif"]),
    ("out.tif.part", ["out.tif"]),
    ("out.raw", ["out.raw", "out.raw.json"]),
    ("out.raw.json", ["out.raw", "out.raw.json"]),
], ids=["output", "its .part", "raw", "sidecar"])
def test_replace_replaces_a_regular_file(kit: Any, kvtool: Any, work: Path, output: str, names: list[str]) -> None:
    (work / output).write_bytes(b"an earlier output")
    target = output.removesuffix(".part").removesuffix(".json")
    result = kvtool("sequence", "1", "2", kit.path(work / "rec.raw"), kit.path(work / target), "--window", WINDOW,
                    "--flags", "0", "--replace", "--json")
    assert result.code == 0, result.text
    summary = json.loads(result.stdout)
    # What the run wrote, exactly: the output's files and nothing under a temporary name.
    assert summary["bytesWritten"] == sum((work / name).stat().st_size for name in names)
    assert not list(work.glob("*.part"))
    if target.endswith(".raw"):
        assert (work / target).read_bytes() == (work / "rec.raw").read_bytes()


# The other commands that write a file: what each runs (after the kvtool fixture's --dir) on a
# work folder holding frame.raw, and the file it writes.
WRITERS = [
    ("correct", ["correct", "1", "2", "{w}frame.raw", "{out}", "--window", WINDOW, "--flags", "0"], "out.png"),
    ("eeprom read", ["eeprom", "0", "read", "{out}"], "block.bin"),
    ("genicam xml", ["genicam", "xml", "{out}"], "camera.xml"),
]


@pytest.mark.parametrize("arguments, name", [case[1:] for case in WRITERS], ids=[case[0] for case in WRITERS])
@pytest.mark.parametrize("planted, replace, code, message", [
    (None, False, 0, None),
    ("file", False, 1, "exists: give --replace"),
    ("file", True, 0, None),
    ("part", False, 1, ".part exists (kept by an earlier run"),
    ("link", True, 1, "is a link"),
    ("link at part", True, 1, "is a link"),
    ("folder", True, 1, "is a folder"),
], ids=["new", "existing", "replaced", "kept part", "link", "link at part", "folder"])
def test_every_written_file_follows_the_rules(kit: Any, kvtool: Any, folders: Any, arguments: list[str], name: str,
                                              planted: str | None, replace: bool, code: int,
                                              message: str | None) -> None:
    if planted is not None and "link" in planted and kit.name != "linux":
        pytest.skip("links are made for the Linux kit")
    w = folders.work
    (w / "frame.raw").write_bytes(bytes(FRAME))
    (w.parent / "outside.txt").write_bytes(b"not kvtool's")
    out = w / name
    if planted == "file":
        out.write_bytes(b"earlier")
    elif planted == "part":
        (w / (name + ".part")).write_bytes(b"kept")
    elif planted == "link":
        out.symlink_to(w.parent / "outside.txt")
    elif planted == "link at part":
        (w / (name + ".part")).symlink_to(w.parent / "outside.txt")
    elif planted == "folder":
        out.mkdir()
    before = snapshot(w)
    line = [a.format(w=kit.path(w) + kit.separator, out=kit.path(out)) for a in arguments]
    result = kvtool(*line, *(["--replace"] if replace else []))
    assert result.code == code, result.text
    assert (w.parent / "outside.txt").read_bytes() == b"not kvtool's"
    if code != 0:
        assert message in result.text, result.text
        assert snapshot(w) == before, "a refused run changed the folder"
        return
    assert out.is_file() and out.read_bytes() != b"earlier" and not (w / (name + ".part")).exists()


def test_correct_never_writes_over_its_raw_frame(kit: Any, kvtool: Any, folders: Any) -> None:
    frame = folders.work / "frame.png"
    frame.write_bytes(bytes(FRAME))
    result = kvtool("correct", "1", "2", kit.path(frame), kit.path(frame), "--window", WINDOW, "--flags", "0",
                    "--replace")
    assert result.code == 1 and "is the input" in result.text, result.text
    assert frame.read_bytes() == bytes(FRAME)


# A repeated option that takes a value is refused (exit 2), naming it; a switch may repeat.
@pytest.mark.parametrize("arguments, option", [
    (["correct", "1", "2", "{w}frame.raw", "{w}o.png", "--window", WINDOW, "--flags", "offset,gain", "--flags=0"],
     "--flags"),
    (["sequence", "1", "2", "{w}frame.raw", "{w}o.tif", "--frames", "0:0", "--frames=0:0"], "--frames"),
    (["enum", "--dir", "{w}", "--dir", "{w}"], "--dir"),
    (["enum", "--baud", "0", "--baud", "0"], "--baud"),
], ids=["flags", "frames", "dir", "baud"])
def test_an_option_given_twice_is_refused(kit: Any, kvtool: Any, folders: Any, arguments: list[str],
                                          option: str) -> None:
    (folders.work / "frame.raw").write_bytes(bytes(FRAME))
    result = kvtool(*[a.format(w=kit.path(folders.work) + kit.separator) for a in arguments])
    assert result.code == 2, result.text
    assert f"{option} is given twice" in result.text, result.text
    assert sorted(p.name for p in folders.work.iterdir()) == ["frame.raw"]


def test_a_switch_given_twice_is_taken(kit: Any, kvtool: Any, folders: Any) -> None:
    (folders.work / "frame.raw").write_bytes(bytes(FRAME))
    result = kvtool("sequence", "1", "2", kit.path(folders.work / "frame.raw"), kit.path(folders.work / "o.tif"),
                    "--window", WINDOW, "--flags", "0", "--quiet", "--quiet")
    assert result.code == 0 and result.stdout == "", result.text
