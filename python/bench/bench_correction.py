"""Full-frame corrections through the package against the same call from C.

Usage: bench_correction.py BIN_DIR   (BIN_DIR: the Linux build's bin folder, with libkvcore.so and
kvcore_correct_timing). Both sides correct the same raw frame with the same calibration file, and
are timed the same way: the fastest of ROUNDS rounds of CALLS corrections, after one warm-up
correction that reads the maps; the two sides take turns REPEATS times and each keeps its fastest
round, so that other work on a shared machine disturbs both alike. Prints one line per case and
the overhead in per cent.
"""

from __future__ import annotations

import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy as np

ROUNDS, CALLS, REPEATS = 20, 50, 3
CAMERA = 4_300_000
FLAGS = [("offset+gain", 3), ("offset+gain+repair", 7)]


def main() -> int:
    bin_dir = Path(sys.argv[1]).resolve()
    work = Path(tempfile.mkdtemp(prefix="kvcore-bench-"))
    os.environ.update(KVCORE_LIBRARY=str(bin_dir / "libkvcore.so"), ZORCOMMON=str(work), KVCORE_CONFIG_DIR=str(work))
    sys.path[:0] = [str(Path(__file__).resolve().parents[1]), str(Path(__file__).resolve().parents[1] / "tests")]
    import calibration
    import kvcore

    print(f"{'variant':8} {'flags':20} {'C ns':>10} {'Python ns':>10} {'overhead':>9}")
    for variant in (1, 2, 3):
        width, height, reference = {1: (1280, 1024, 0), 2: (2320, 1728, 0), 3: (2288, 1728, 32)}[variant]
        random = np.random.default_rng(variant)
        (work / "CameraFiles").mkdir(exist_ok=True)
        calibration.write(work / "CameraFiles", CAMERA + variant,
                          [random.integers(0, 64, (height, width), dtype=np.uint8)],
                          [random.integers(768, 1280, (height, width), dtype=np.uint16)])
        raw = random.integers(0, 256, (height, reference + width), dtype=np.uint8)
        raw[:, :reference] = 16
        (work / "raw").write_bytes(raw.tobytes())
        for name, flags in FLAGS:
            c_runs, py_runs = [], []
            for _ in range(REPEATS):
                c_runs.append(float(subprocess.run(
                    [str(bin_dir / "kvcore_correct_timing"), str(CAMERA + variant), str(variant), str(flags),
                     str(work / "raw"), str(ROUNDS), str(CALLS)], check=True, capture_output=True, text=True).stdout))
                with kvcore.Correction(CAMERA + variant, variant) as correction:
                    out = np.empty((height, width), np.uint8)
                    correction.correct(raw, flags=flags, repair_row=height // 2, out=out)
                    for _ in range(ROUNDS):
                        start = time.perf_counter_ns()
                        for _ in range(CALLS):
                            correction.correct(raw, flags=flags, repair_row=height // 2, out=out)
                        py_runs.append((time.perf_counter_ns() - start) / CALLS)
            c_ns, py_ns = min(c_runs), min(py_runs)
            print(f"{variant:<8} {name:20} {c_ns:10.0f} {py_ns:10.0f} {100 * (py_ns / c_ns - 1):8.1f}%")
    return 0


if __name__ == "__main__":
    sys.exit(main())
