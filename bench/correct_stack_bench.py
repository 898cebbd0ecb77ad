"""Python's Correction.correct_stack against kvtool sequence for the same work: full variant-2
frames with flags 7 from a recording in the page cache to an ImageJ TIFF in the page cache (a
folder on tmpfs), with 1 and 2 threads at work on each side. Python reads the recording a chunk
of frames at a time into reused buffers and corrects them into others, and tifffile writes the
frames (memory stays bounded, as kvtool's does); timed in this process from the opening of the
recording to the written file. kvtool is timed as the program it is. Prints, for each side, the
frames per second of the fastest and the slowest of the runs (the two sides take turns), the
processor time of the fastest (user and system, every thread: the same work costs about the same),
and the ratios of the fastest and of the median runs (single runs on a shared machine spread by
more than the sides differ). Figures, not a test: nothing here passes or fails.

Usage: correct_stack_bench.py BIN_DIR [FRAMES] [FOLDER]   (BIN_DIR holds kvtool and libkvcore.so;
FOLDER defaults to /dev/shm and needs room for the recording and one output)
"""

from __future__ import annotations

import os
import resource
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path
from statistics import median
from typing import Any, Callable, Iterator

import numpy as np
import tifffile

from sequence_bench import CAMERA, HEIGHT, WIDTH, prepare, run_kvtool

RUNS = 3


def corrected_frames(correction: Any, recording: Path, frames: int, threads: int) -> Iterator[Any]:
    """The corrected frames of the recording for tifffile, with threads threads at work counting
    the one that writes, as kvtool's --threads counts its workers, which read, correct and write.
    One thread reads and corrects each frame itself before writing it; with more, threads - 1
    correct the next chunk, a frame each (read and corrected from a thread of their own), while
    the writing thread writes this one. The frames are read into reused buffers, as kvtool reads
    them: correcting straight from the recording's memmap ran 6 to 9 % slower beside the writing.
    Chunks of a frame per thread keep the buffers in the processor's cache between the correction
    and the write, as kvtool's frame buffers are: chunks of 8 frames ran 3 to 7 % slower."""
    correcting = max(1, threads - 1)
    sets = 1 if threads == 1 else 2  # a chunk corrected while the other is written
    raws = np.empty((sets, correcting, *correction.raw_shape()), np.uint8)
    outs = np.empty((sets, correcting, correction.height, correction.width), np.uint8)
    with open(recording, "rb", buffering=0) as file:

        def correct(chunk: int) -> Any:
            count = min(correcting, frames - chunk * correcting)
            raw = raws[chunk % sets][:count]
            file.readinto(raw)  # the chunks are read one after another, in order
            return correction.correct_stack(raw, out=outs[chunk % sets][:count], threads=correcting, flags=7)

        chunks = range(-(-frames // correcting))
        if threads == 1:
            for chunk in chunks:
                yield from correct(chunk)
            return
        with ThreadPoolExecutor(1) as corrector:
            pending = corrector.submit(correct, 0)
            for chunk in chunks:
                done = pending.result()  # the writing thread has written the other set's frames
                if chunk + 1 < len(chunks):
                    pending = corrector.submit(correct, chunk + 1)
                yield from done


def run_python(kvcore: Any, recording: Path, out: Path, threads: int) -> float:
    """Seconds for the recording corrected by the Python package and written by tifffile."""
    start = time.perf_counter()
    frames = len(kvcore.open_recording(recording, CAMERA, 2))  # its whole frames
    with kvcore.Correction(CAMERA, 2) as correction:
        tifffile.imwrite(out, corrected_frames(correction, recording, frames, threads),
                         shape=(frames, HEIGHT, WIDTH), dtype=np.uint8, imagej=True, metadata={"axes": "TYX"})
    return time.perf_counter() - start


def timed(who: int, run: Callable[[], float]) -> tuple[float, float]:
    """(seconds, processor seconds) of run, the processor time of who (RUSAGE_SELF or
    RUSAGE_CHILDREN: kvtool and the GNU time around it, once waited for)."""
    before = resource.getrusage(who)
    seconds = run()
    after = resource.getrusage(who)
    return seconds, after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime


def main() -> None:
    bin_dir = Path(sys.argv[1]).resolve()
    frames = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    folder = Path(sys.argv[3]) if len(sys.argv) > 3 else Path("/dev/shm")
    with tempfile.TemporaryDirectory(dir=folder, prefix="kvstack-") as work_name:
        work = Path(work_name)
        recording = prepare(work, frames)
        os.environ.update(KVCORE_LIBRARY=str(bin_dir / "libkvcore.so"), ZORCOMMON=str(work))
        sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "python"))
        import kvcore

        out = work / "out.tif"
        sides: dict[str, Callable[[int], tuple[float, float]]] = {
            "kvtool": lambda threads: timed(resource.RUSAGE_CHILDREN, lambda: run_kvtool(
                bin_dir / "kvtool", recording, out, threads, dict(os.environ))[0]),
            "Python": lambda threads: timed(resource.RUSAGE_SELF, lambda: run_python(kvcore, recording, out, threads)),
        }
        print(f"\n== Python correct_stack against kvtool sequence: {frames} frames of {WIDTH}x{HEIGHT}, flags 7, "
              f"{folder} to {folder}, {RUNS} runs each, frames/s fastest (slowest), processor s of the fastest")
        print(f"{'threads':>7} {'kvtool frames/s':>17} {'CPU s':>6} {'Python frames/s':>17} {'CPU s':>6} "
              f"{'Python / kvtool':>15} {'medians':>7}")
        for threads in (1, 2):
            runs: dict[str, list[tuple[float, float]]] = {side: [] for side in sides}
            for _ in range(RUNS):  # the sides take turns: the machine is shared
                for side, run in sides.items():
                    runs[side].append(run(threads))
                    out.unlink()
            cells = []
            for side in sides:
                fastest, slowest = min(runs[side]), max(runs[side])
                cells.append(f"{frames / fastest[0]:>8.1f} ({frames / slowest[0]:>6.1f}) {fastest[1]:>6.2f}")
            ratio = min(runs["kvtool"])[0] / min(runs["Python"])[0]
            medians = median(r[0] for r in runs["kvtool"]) / median(r[0] for r in runs["Python"])
            print(f"{threads:>7} {cells[0]} {cells[1]} {ratio:>14.2f}x {medians:>6.2f}x")


if __name__ == "__main__":
    main()
