"""Raw recordings: the frames a grabber downloaded, back to back in one file, each in the raw
layout :meth:`kvcore.Correction.correct` takes (reference columns included)."""

from __future__ import annotations

import os
import warnings
from typing import Optional, Union

import numpy as np
import numpy.typing as npt

from .correction import Window, raw_frame_shape
from .errors import TruncatedRecordingWarning

Path = Union[str, "os.PathLike[str]"]


def open_recording(path: Path, camera_number: int, sensor_variant: int,
                   window: Optional[Window] = None) -> npt.NDArray[np.uint8]:
    """A read-only memmap of the recording at path, shaped ``(frames, rows, row bytes)`` as
    :meth:`kvcore.Correction.raw_shape` gives a frame of the camera's window (None: the whole
    sensor). Nothing is read until a frame is used, so a recording larger than memory is fine:
    pass it to :meth:`kvcore.Correction.correct_stack`.

    A file whose size is not a whole number of frames (a download cut short) gives its whole
    frames and a :class:`kvcore.TruncatedRecordingWarning` naming the short frame and its size;
    the short frame is left out. A file shorter than one frame gives an empty array.
    """
    if not 0 <= int(camera_number) <= 0xFFFFFFFF:
        raise ValueError(f"camera_number must lie in 0 .. 4294967295, not {camera_number}")
    shape = raw_frame_shape(sensor_variant, window)
    frame_bytes = shape[0] * shape[1]
    size = os.stat(path).st_size
    frames, rest = divmod(size, frame_bytes)
    if rest:
        warnings.warn(f"the recording {os.fspath(path)} of camera {camera_number} holds {frames} whole frames of "
                      f"{frame_bytes} bytes and a short frame {frames} of {rest} bytes, which is left out",
                      TruncatedRecordingWarning, stacklevel=2)
    if frames == 0:  # a file cannot be mapped with no bytes
        empty = np.empty((0, *shape), dtype=np.uint8)
        empty.flags.writeable = False
        return empty
    return np.memmap(path, dtype=np.uint8, mode="r", shape=(frames, *shape))

