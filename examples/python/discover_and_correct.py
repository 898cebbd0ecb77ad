"""Discovers the cameras, sets the first one up, records, and corrects a frame into a PNG file.

Usage: python3 discover_and_correct.py [SERIAL_FOLDER] [OUT.png]
SERIAL_FOLDER holds Camera Link serial libraries: the kit's folder of libclsersim.so or
clsersim.dll for the simulated camera, or the folder kvcore.simulated_serial_dir() gives when
kvcore is installed from the kit's wheel. Without it the machine's serial directory is searched.

The correction uses the stages whose maps the camera's calibration file holds and says which;
without a calibration file the frame is written as the reference stage leaves it.
"""

from __future__ import annotations

import struct
import sys
import zlib
from pathlib import Path

import numpy as np
import numpy.typing as npt

import kvcore


def write_png(path: Path, image: npt.NDArray[np.uint8]) -> None:
    """An 8-bit greyscale PNG, written with zlib from the standard library."""
    height, width = image.shape

    def chunk(kind: bytes, data: bytes) -> bytes:
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    rows = b"".join(b"\0" + image[y].tobytes() for y in range(height))  # filter 0 on every row
    header = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 6))
                     + chunk(b"IEND", b""))


def main() -> int:
    folder = sys.argv[1] if len(sys.argv) > 1 else None
    out_path = Path(sys.argv[2] if len(sys.argv) > 2 else "corrected.png")
    print("Kvcore %d.%d" % kvcore.version())
    cameras = kvcore.discover(folder)
    print(f"{len(cameras)} camera(s) found")
    if not cameras:
        return 0
    d = cameras[0]
    print(f"camera {d.camera_number}: key {d.key}, {d.width}x{d.height} pixels, class {d.sensor_class}, "
          f"{d.port_identifier}")

    with kvcore.Camera(d.key) as cam:
        cam.exposure = 1000
        cam.gain = 1
        print(f"exposure {cam.exposure} us (range {cam.range('Exposure')}), period {cam.get('Period')} us")
        cam.command("start")
        cam.command("trigger")
        cam.command("stop")
        print(f"status bit {cam.status}, firmware {cam.info('firmware-version')}")

    # A raw frame of the whole sensor: a gradient with a dark level in the reference columns.
    with kvcore.Correction(d.camera_number, d.sensor_variant) as correction:
        rows, row_bytes = correction.raw_shape()
        raw = np.empty((rows, row_bytes), dtype=np.uint8)
        raw[:, : correction.reference_columns] = 16
        raw[:, correction.reference_columns :] = (np.arange(correction.width) * 255 // correction.width)[None, :]
        # Only the stages whose maps the file holds: a stage without its map would darken or
        # blacken the frame, and the package refuses it (kvcore.MissingMapError).
        stages = correction.available_stages()
        held = correction.calibration
        print(f"calibration file {held.path}: {held.problem or 'holds ' + held.describe()}")
        corrected = correction.correct(raw, flags=stages)
    applied = {kvcore.CorrectionFlag.NONE: "no map (the frame as the reference stage leaves it)",
               kvcore.CorrectionFlag.OFFSET: "offset map 0 only"}.get(stages, "offset map 0 and gain map 0")
    write_png(out_path, corrected)
    print(f"{corrected.shape[1]}x{corrected.shape[0]} frame corrected with {applied} written to {out_path}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
