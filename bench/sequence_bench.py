"""kvtool sequence against copying the same bytes: 1,000 full variant-2 frames with flags 7 from a
recording in the page cache to a TIFF in the page cache (a folder on tmpfs), with 1, 2 and 4 threads.
Prints frames per second, the ratio of 2 threads to 1, the ratio of each run to a copy of the same
bytes with the same threads (read every raw frame, write every output frame), and the peak memory
of each run beside its bound. Figures, not a test: nothing here passes or fails.

Usage: sequence_bench.py BIN_DIR [FRAMES] [FOLDER]   (BIN_DIR holds kvtool and libkvcore.so; FOLDER
defaults to /dev/shm; it needs room for the recording and one output, about 8 GB for 1,000 frames)
"""

from __future__ import annotations

import os
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "python" / "tests"))
import calibration  # noqa: E402  the calibration-file writer of the Python package's tests

CAMERA = 4242
HEIGHT, WIDTH = 1728, 2320  # variant 2, no reference columns: a raw frame is as large as its output
FRAME = HEIGHT * WIDTH
MAPS_PER_HANDLE = 5  # offset map, gain map (2 bytes), the offset stage's two step planes


def run_kvtool(kvtool: Path, recording: Path, out: Path, threads: int, environment: dict[str, str]) -> tuple[float, int]:
    """(seconds, peak resident kB) of one run. GNU time measures the peak: a child of this process
    would count the pages it shares with Python until it starts kvtool."""
    peak = out.with_name("peak.txt")
    start = time.perf_counter()
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", str(peak), str(kvtool), "sequence", str(CAMERA), "2",
                    str(recording), str(out), "--flags", "7", "--threads", str(threads), "--quiet"],
                   env=environment, check=True)
    seconds = time.perf_counter() - start
    return seconds, int(peak.read_text().split()[-1])


def copy(recording: Path, out: Path, frames: int, threads: int) -> float:
    """Seconds to read every frame and write it to a new file, frames shared out among the threads."""
    start = time.perf_counter()
    source = os.open(recording, os.O_RDONLY)
    target = os.open(out, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)

    def part(first: int) -> None:
        for index in range(first, frames, threads):
            os.pwrite(target, os.pread(source, FRAME, index * FRAME), 16 + index * FRAME)

    workers = [threading.Thread(target=part, args=(t,)) for t in range(threads)]
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join()
    os.close(source)
    os.close(target)
    return time.perf_counter() - start


def prepare(work: Path, frames: int) -> Path:
    """Writes the camera's calibration file into work/CameraFiles (so ZORCOMMON=work finds it) and
    a recording of frames full frames; returns the recording's path."""
    (work / "CameraFiles").mkdir()
    maps = np.random.default_rng(3)
    calibration.write(work / "CameraFiles", CAMERA, [maps.integers(0, 40, (HEIGHT, WIDTH), dtype=np.uint8)],
                      [maps.integers(700, 1500, (HEIGHT, WIDTH), dtype=np.uint16)])
    # Eight distinct frames over and over: the correction's speed does not depend on the data.
    pattern = np.random.default_rng(4).integers(0, 256, 8 * FRAME, dtype=np.uint8).tobytes()
    recording = work / "recording.raw"
    with recording.open("wb") as file:
        for i in range(frames):
            file.write(pattern[(i % 8) * FRAME:(i % 8 + 1) * FRAME])
    return recording


def main() -> None:
    bin_dir = Path(sys.argv[1]).resolve()
    frames = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    folder = Path(sys.argv[3]) if len(sys.argv) > 3 else Path("/dev/shm")
    with tempfile.TemporaryDirectory(dir=folder, prefix="kvseq-") as work_name:
        work = Path(work_name)
        recording = prepare(work, frames)
        environment = dict(os.environ, ZORCOMMON=str(work))
        out = work / "out.tif"
        print(f"\n== kvtool sequence: {frames} frames of {WIDTH}x{HEIGHT}, flags 7, {folder} to {folder}")
        print(f"{'threads':>7} {'frames/s':>9} {'vs 1 thread':>11} {'copy frames/s':>13} {'time / copy':>11} "
              f"{'peak MB':>8} {'bound MB':>9}")
        one = None
        # Four threads on a machine of two cores show the memory bound, not a speed.
        for threads in (1, 2, 4):
            best_run, best_copy, peak = None, None, 0
            for _ in range(3):  # the fastest of three: the machine is shared
                seconds, kilobytes = run_kvtool(bin_dir / "kvtool", recording, out, threads, environment)
                out.unlink()
                copied = copy(recording, out, frames, threads)
                out.unlink()
                best_run = seconds if best_run is None else min(best_run, seconds)
                best_copy = copied if best_copy is None else min(best_copy, copied)
                peak = max(peak, kilobytes)
            rate = frames / best_run
            one = rate if one is None else one
            # Two frames more than threads, and each thread's handle's maps.
            bound = (threads + 2 + threads * MAPS_PER_HANDLE) * FRAME / 1e6
            print(f"{threads:>7} {rate:>9.1f} {rate / one:>10.2f}x {frames / best_copy:>13.1f} "
                  f"{best_run / best_copy:>10.2f}x {peak / 1e3:>8.0f} {bound:>9.0f}")


if __name__ == "__main__":
    main()
