"""kvtool sequence against copying the same bytes: full variant-2 frames (1,000 by default) with flags
7 and the row stage on (the repair row in the middle of the frame) from a recording to a TIFF in the
same folder, on tmpfs (/dev/shm: recording and output in the page cache) and on a disk folder, with
1, 2, 4 and 8 threads and with kvtool's default. Against each, a copy of the same bytes with the same
threads (read every raw frame, write it to a new file). Runs are interleaved (every setting once per
round, three rounds), and each figure is the median of the rounds with the slowest and fastest in
brackets; the peak memory (the largest of the rounds) is printed beside its bound. Figures, not a
test: nothing here passes or fails.

Usage: sequence_bench.py BIN_DIR [FRAMES] [FOLDER ...]   (BIN_DIR holds kvtool and libkvcore.so; the
folders default to /dev/shm and BIN_DIR's parent; each needs room for the recording and one output,
about 8 GB for 1,000 frames). Run under taskset to see a machine of fewer cores.
"""

from __future__ import annotations

import json
import os
import statistics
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
REPAIR_ROW = HEIGHT // 2
THREADS = (1, 2, 4, 8, 0)  # 0: kvtool's default
ROUNDS = 3


def run_kvtool(kvtool: Path, recording: Path, out: Path, threads: int,
               environment: dict[str, str]) -> tuple[float, int, int]:
    """(seconds, peak resident kB, threads kvtool ran) of one run; threads 0 runs kvtool's default.
    GNU time measures the peak: a child of this process would count the pages it shares with Python
    until it starts kvtool."""
    peak = out.with_name("peak.txt")
    command = ["/usr/bin/time", "-f", "%M", "-o", str(peak), str(kvtool), "sequence", str(CAMERA), "2",
               str(recording), str(out), "--flags", "7", "--repair-row", str(REPAIR_ROW), "--quiet", "--json"]
    if threads != 0:
        command += ["--threads", str(threads)]
    start = time.perf_counter()
    finished = subprocess.run(command, env=environment, check=True, stdout=subprocess.PIPE, text=True)
    seconds = time.perf_counter() - start
    return seconds, int(peak.read_text().split()[-1]), int(json.loads(finished.stdout)["threads"])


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


def spread(rates: list[float]) -> str:
    return f"{statistics.median(rates):.1f} ({min(rates):.0f}-{max(rates):.0f})"


def bench_folder(bin_dir: Path, frames: int, folder: Path) -> None:
    with tempfile.TemporaryDirectory(dir=folder, prefix="kvseq-") as work_name:
        work = Path(work_name)
        recording = prepare(work, frames)
        environment = dict(os.environ, ZORCOMMON=str(work))
        out = work / "out.tif"
        rates: dict[int, list[float]] = {t: [] for t in THREADS}
        copies: dict[int, list[float]] = {t: [] for t in THREADS}
        peaks = dict.fromkeys(THREADS, 0)
        ran = dict.fromkeys(THREADS, 0)
        for _ in range(ROUNDS):  # interleaved: every setting sees the shared machine in turn
            for threads in THREADS:
                seconds, kilobytes, ran[threads] = run_kvtool(bin_dir / "kvtool", recording, out, threads,
                                                              environment)
                out.unlink()
                copied = copy(recording, out, frames, ran[threads])
                out.unlink()
                rates[threads].append(frames / seconds)
                copies[threads].append(frames / copied)
                peaks[threads] = max(peaks[threads], kilobytes)
        print(f"\n== kvtool sequence: {frames} frames of {WIDTH}x{HEIGHT}, flags 7, repair row {REPAIR_ROW}, "
              f"{folder} to {folder} ({os.statvfs(folder).f_bsize} B blocks), {len(os.sched_getaffinity(0))} CPUs "
              f"allowed, load average {os.getloadavg()[0]:.1f}; medians of {ROUNDS} interleaved rounds "
              f"(slowest-fastest)")
        print(f"{'threads':>9} {'frames/s':>17} {'vs best':>8} {'copy frames/s':>17} {'time / copy':>11} "
              f"{'peak MB':>8} {'bound MB':>9}")
        best = max(statistics.median(rates[t]) for t in THREADS)
        for threads in THREADS:
            rate, copy_rate = statistics.median(rates[threads]), statistics.median(copies[threads])
            # Two frames more than threads, and each thread's handle's maps.
            bound = (ran[threads] + 2 + ran[threads] * MAPS_PER_HANDLE) * FRAME / 1e6
            name = str(threads) if threads != 0 else f"default {ran[threads]}"
            print(f"{name:>9} {spread(rates[threads]):>17} {rate / best:>7.2f}x {spread(copies[threads]):>17} "
                  f"{copy_rate / rate:>10.2f}x {peaks[threads] / 1e3:>8.0f} {bound:>9.0f}")


def main() -> None:
    bin_dir = Path(sys.argv[1]).resolve()
    frames = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    folders = [Path(f) for f in sys.argv[3:]] or [Path("/dev/shm"), bin_dir.parent]
    for folder in folders:
        bench_folder(bin_dir, frames, folder)


if __name__ == "__main__":
    main()
