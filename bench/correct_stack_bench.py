"""Python's Correction.correct_stack against kvtool sequence for the same work: full variant-2
frames with flags 7 from a recording in the page cache to an ImageJ TIFF in the page cache (a
folder on tmpfs), with 1 and 2 threads. Python maps the recording (kvcore.open_recording),
corrects it a chunk of frames at a time into two buffers in turn, one corrected while tifffile
writes the other (memory stays bounded, as kvtool's does), timed in this process from the map to the written file; kvtool is
timed as the program it is. Prints frames per second and the ratio, the fastest of three runs.
Figures, not a test: nothing here passes or fails.

Usage: correct_stack_bench.py BIN_DIR [FRAMES] [FOLDER]   (BIN_DIR holds kvtool and libkvcore.so;
FOLDER defaults to /dev/shm and needs room for the recording and one output)
"""

from __future__ import annotations

import os
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path
from typing import Any, Iterator

import numpy as np
import tifffile

from sequence_bench import CAMERA, HEIGHT, WIDTH, prepare, run_kvtool

CHUNK = 8  # frames corrected per correct_stack call


def run_python(kvcore: Any, recording: Path, out: Path, threads: int) -> float:
    """Seconds for the recording corrected by the Python package and written by tifffile, as a
    user with a recording larger than memory would: CHUNK frames at a time into two buffers in
    turn, one corrected (in a thread of its own) while tifffile writes the other."""
    start = time.perf_counter()
    raw = kvcore.open_recording(recording, CAMERA, 2)
    buffers = [np.empty((CHUNK, HEIGHT, WIDTH), np.uint8) for _ in range(2)]
    with kvcore.Correction(CAMERA, 2) as correction, ThreadPoolExecutor(1) as corrector:

        def correct(first: int) -> Any:
            part = raw[first:first + CHUNK]
            out = buffers[first // CHUNK % 2][:len(part)]
            return corrector.submit(correction.correct_stack, part, out=out, threads=threads, flags=7)

        def frames() -> Iterator[Any]:
            pending = correct(0)
            for first in range(0, len(raw), CHUNK):
                done = pending.result()
                if first + CHUNK < len(raw):
                    pending = correct(first + CHUNK)
                yield from done

        tifffile.imwrite(out, frames(), shape=(len(raw), HEIGHT, WIDTH), dtype=np.uint8, imagej=True,
                         metadata={"axes": "TYX"})
    return time.perf_counter() - start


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
        print(f"\n== Python correct_stack against kvtool sequence: {frames} frames of {WIDTH}x{HEIGHT}, flags 7, "
              f"{folder} to {folder}")
        print(f"{'threads':>7} {'kvtool frames/s':>15} {'Python frames/s':>15} {'Python / kvtool':>15}")
        for threads in (1, 2):
            best_tool, best_python = None, None
            for _ in range(3):  # the fastest of three: the machine is shared
                seconds, _ = run_kvtool(bin_dir / "kvtool", recording, out, threads, dict(os.environ))
                out.unlink()
                best_tool = seconds if best_tool is None else min(best_tool, seconds)
                seconds = run_python(kvcore, recording, out, threads)
                out.unlink()
                best_python = seconds if best_python is None else min(best_python, seconds)
            print(f"{threads:>7} {frames / best_tool:>15.1f} {frames / best_python:>15.1f} "
                  f"{best_tool / best_python:>14.2f}x")


if __name__ == "__main__":
    main()
