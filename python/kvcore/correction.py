"""Image correction of raw frames with a camera's calibration file (``KvImage...``)."""

from __future__ import annotations

import os
import threading
import time
import weakref
from typing import Any, Callable, Optional

import numpy as np
import numpy.typing as npt

from . import _native
from ._owner import HandleOwner
from .calibration import CalibrationFile, search_order
from .enums import CorrectionFlag
from .errors import ClosedError, MissingMapError
from .progress import Progress, progress_reporter

# Sensor geometry of each variant: (width, height, reference columns in front of every raw row).
_GEOMETRY = {1: (1280, 1024, 0), 2: (2320, 1728, 0), 3: (2288, 1728, 32)}
# Plain ints: the checks run before every correction, and arithmetic on enum members costs more.
_OFFSET, _GAIN = int(CorrectionFlag.OFFSET), int(CorrectionFlag.GAIN)
_KNOWN_FLAGS = int(CorrectionFlag.OFFSET | CorrectionFlag.GAIN | CorrectionFlag.REPAIR_ROW)

Window = tuple[int, int, int, int]

_REPORT_INTERVAL = 0.1  # seconds between two reports of a stack's progress


class Correction(HandleOwner):
    """A correction object for one camera number and sensor variant (1, 2 or 3).

    It never talks to the camera: maps come from the camera's calibration file, read when a
    correction first asks for an index. A correction that asks for a map the file does not give
    is refused (:class:`kvcore.MissingMapError`) unless ``allow_missing_maps=True`` asks for the
    driver's own behaviour: without a calibration file the offset stage runs on a zero map and the
    gain stage is left out; with a file, a missing item leaves the map as it was (zeros at first,
    so a missing gain map gives a black frame). Use it as a context manager or call :meth:`close`;
    one never closed is closed when it is collected, with a ResourceWarning.

    Threads: distinct Correction objects correct on distinct threads at the same time; one object
    lets one thread at a time use its handle (the others wait). :meth:`correct_stack` corrects the
    frames of a stack on several threads, with a driver handle of its own for each.
    """

    __slots__ = ("camera_number", "sensor_variant", "width", "height", "reference_columns", "calibration",
                 "_checked", "_lock", "_spares", "_spares_finalizer")

    def __init__(self, camera_number: int, sensor_variant: int) -> None:
        if sensor_variant not in _GEOMETRY:
            raise ValueError(f"the sensor variant is 1, 2 or 3, not {sensor_variant!r}")
        self.camera_number = int(camera_number)
        self.sensor_variant = int(sensor_variant)
        self.width, self.height, self.reference_columns = _GEOMETRY[self.sensor_variant]
        # The driver decides at open whether it takes maps from the file: read it at the same moment.
        self.calibration = CalibrationFile.of_camera(self.camera_number)
        self._checked: Optional[tuple[int, int, int]] = None  # the last (flags, offset, gain) found complete
        # One thread at a time on the handle: the driver's object keeps the maps it loaded last.
        self._lock = threading.RLock()
        handle = _native.image_open(self.camera_number, self.sensor_variant)
        self._own(handle, _native.image_close, f"kvcore.Correction of camera {self.camera_number}")
        # correct_stack's handles for its other threads, kept for the next call: a handle loads its
        # maps from the file at its first frame, which costs as much as correcting several frames.
        self._spares: list[int] = []
        self._spares_finalizer = weakref.finalize(self, _close_handles, self._spares)

    def close(self) -> None:
        """Releases the object and its maps. Closing again does nothing."""
        with self._lock:
            handle = self._release()
            if handle is not None:
                _native.image_close(handle)
            _close_handles(self._spares)

    def __enter__(self) -> Correction:
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __repr__(self) -> str:
        state = " closed" if self.closed else ""
        return f"<kvcore.Correction camera={self.camera_number} variant={self.sensor_variant}{state}>"

    def _open_handle(self) -> int:
        # Callers hold self._lock, so no other thread closes the object between this and the call.
        if self._handle is None:
            raise ClosedError(f"the correction of camera {self.camera_number} is closed")
        return self._handle

    def available_stages(self, offset_index: int = 0, gain_index: int = 0) -> CorrectionFlag:
        """The stages the calibration file gives maps for: ``OFFSET | GAIN``, ``OFFSET`` or
        ``NONE`` (the gain stage runs only behind the offset stage)."""
        pixels = self.width * self.height
        if self.calibration.map_problem(CorrectionFlag.OFFSET, offset_index, pixels):
            return CorrectionFlag.NONE
        if self.calibration.map_problem(CorrectionFlag.GAIN, gain_index, pixels):
            return CorrectionFlag.OFFSET
        return CorrectionFlag.OFFSET | CorrectionFlag.GAIN

    def raw_shape(self, window: Optional[Window] = None) -> tuple[int, int]:
        """The shape of a raw frame of the window (default: the whole sensor): rows, then the
        reference columns and the pixels of a row."""
        _, _, width, height = self._window(window)
        return height, self.reference_columns + width

    def correct(
        self,
        raw: npt.NDArray[np.uint8],
        *,
        flags: CorrectionFlag | int = CorrectionFlag.OFFSET | CorrectionFlag.GAIN,
        window: Optional[Window] = None,
        offset_index: int = 0,
        gain_index: int = 0,
        repair_row: int = 0,
        lower_rows_offset: int = 0,
        out: Optional[npt.NDArray[np.uint8]] = None,
        allow_missing_maps: bool = False,
    ) -> npt.NDArray[np.uint8]:
        """Corrects one raw frame and returns the corrected window (``height x width`` uint8).

        raw: a C-contiguous 2-D uint8 array of :meth:`raw_shape` (reference columns included).
        flags: the stages; GAIN only together with OFFSET, as the driver runs it.
        window: ``(left, top, width, height)`` on the sensor; None for the whole sensor.
        out: a C-contiguous, writable uint8 array of the window's shape to write into; it is
        returned itself, no copy is made. Without it a new array is returned.
        allow_missing_maps: True corrects even when the calibration file does not give the maps
        the stages ask for, as the driver does (see the class); by default that raises
        :class:`kvcore.MissingMapError`, naming the file and what it holds.

        Every check runs before the driver is called (TypeError, ValueError, MissingMapError);
        nothing is written then. A window reaching beyond the sensor raises
        :class:`kvcore.InvalidArg` from the driver, which writes nothing either.
        """
        window = self._window(window)
        _, _, width, height = window
        _check_array("raw", raw, (height, self.reference_columns + width))
        if out is None:
            out = np.empty((height, width), dtype=np.uint8)
        else:
            _check_array("out", out, (height, width))
            if not out.flags.writeable:
                raise ValueError("out is read only")
        stages = self._check_stages(flags, offset_index, gain_index, allow_missing_maps)
        with self._lock:
            _native.image_correct(
                self._open_handle(), raw, out, offset_index, gain_index, repair_row, window, stages,
                lower_rows_offset,
            )
        return out

    def correct_stack(
        self,
        raw: npt.NDArray[np.uint8],
        *,
        out: Optional[npt.NDArray[np.uint8]] = None,
        threads: Optional[int] = None,
        progress: Progress = None,
        flags: CorrectionFlag | int = CorrectionFlag.OFFSET | CorrectionFlag.GAIN,
        window: Optional[Window] = None,
        offset_index: int = 0,
        gain_index: int = 0,
        repair_row: int = 0,
        lower_rows_offset: int = 0,
        allow_missing_maps: bool = False,
    ) -> npt.NDArray[np.uint8]:
        """Corrects every frame of a stack and returns the corrected stack (``frames x height x
        width`` uint8), each frame exactly as :meth:`correct` makes it.

        raw: a 3-D uint8 array, frames of :meth:`raw_shape` one after another, such as the
        memmap of :func:`kvcore.open_recording`; each frame's rows must be contiguous.
        out: a writable uint8 array of ``(frames, height, width)`` whose frames' rows are
        contiguous (a buffer reused chunk after chunk of a recording larger than memory, or a
        memmap), not overlapping raw; it is returned itself. Without it a new array is returned.
        threads: how many threads correct at once, each with a driver handle of its own (None: the
        processor's cores); one thread is the calling thread itself. The driver call lets the
        other Python threads run. The handles of the other threads stay open with their maps
        (about 5 bytes per sensor pixel each) for the next call, until the object is closed.
        progress: None; a callable ``progress(done, total)``, called from this thread as frames
        are done (at most about ten times a second) and with ``(total, total)`` at the end; or
        ``"tqdm"`` for a tqdm bar on stderr (the tqdm package must be installed).
        The other options are those of :meth:`correct`, the same for every frame.

        Every check runs before the first frame. Ctrl-C (or an error of the driver) stops the
        threads after the frame each is correcting; the frames done are in out then.
        """
        window = self._window(window)
        _, _, width, height = window
        _check_stack("raw", raw, (height, self.reference_columns + width))
        frames = raw.shape[0]
        if out is None:
            out = np.empty((frames, height, width), dtype=np.uint8)
        else:
            _check_stack("out", out, (height, width), frames)
            if not out.flags.writeable:
                raise ValueError("out is read only")
            if np.may_share_memory(raw, out):
                raise ValueError("out must not overlap raw: a frame would be read after it was written")
        count = _thread_count(threads, frames)
        stages = self._check_stages(flags, offset_index, gain_index, allow_missing_maps)
        arguments = _native.correction_arguments(offset_index, gain_index, repair_row, window, stages,
                                                 lower_rows_offset)
        with progress_reporter(progress, frames) as report, self._lock:
            handles = [self._open_handle()]
            try:
                while len(handles) < count:
                    spare = self._spares.pop() if self._spares else None
                    handles.append(spare or _native.image_open(self.camera_number, self.sensor_variant))
                _correct_frames(handles, raw, out, arguments, report)
            finally:
                self._spares.extend(handles[1:])
        return out

    def _check_stages(self, flags: CorrectionFlag | int, offset_index: int, gain_index: int,
                      allow_missing_maps: bool) -> int:
        """The flags as an int, once the file is found to give the maps they ask for."""
        stages = _check_flags(flags)
        if stages & _OFFSET and not allow_missing_maps:
            asked = (stages, offset_index, gain_index)
            if asked != self._checked:  # the file was read at open: one check per choice of maps
                self._require_maps(stages, offset_index, gain_index)
                self._checked = asked
        return stages

    def offset_map(self, index: int = 0, *, allow_missing_maps: bool = False) -> npt.NDArray[np.uint8]:
        """Offset map item ``index`` of the calibration file: ``height x width`` uint8.

        Raises :class:`kvcore.NoBuffer` when there is no calibration file, and
        :class:`kvcore.MissingMapError` when the file does not hold the item, unless
        allow_missing_maps asks for the driver's answer (the map as it was: zeros at first).
        """
        if not allow_missing_maps and not self.calibration.problem:
            self._require_maps(CorrectionFlag.OFFSET, index, 0)
        out = np.empty((self.height, self.width), dtype=np.uint8)
        with self._lock:
            _native.image_get_correction_buffer(self._open_handle(), index, CorrectionFlag.OFFSET, out)
        return out

    def gain_map(self, index: int = 0, *, allow_missing_maps: bool = False) -> npt.NDArray[np.uint16]:
        """Gain map item ``index``: ``height x width`` uint16, 1024 is a gain of 1.

        Raises :class:`kvcore.NoBuffer` when there is no calibration file, and
        :class:`kvcore.MissingMapError` when the file does not hold the item, unless
        allow_missing_maps asks for the driver's answer (the map as it was: zeros at first).
        """
        if not allow_missing_maps and not self.calibration.problem:
            self._require_maps(CorrectionFlag.GAIN, 0, index)
        out = np.empty((self.height, self.width), dtype=np.uint16)
        with self._lock:
            _native.image_get_correction_buffer(self._open_handle(), index, CorrectionFlag.GAIN, out)
        return out

    def _require_maps(self, stages: int, offset_index: int, gain_index: int) -> None:
        """Raises MissingMapError unless the file gives every map of stages whole."""
        wanted = [(kind, index) for kind, index in ((CorrectionFlag.OFFSET, offset_index),
                                                    (CorrectionFlag.GAIN, gain_index)) if stages & kind]
        pixels = self.width * self.height
        problems = [p for p in (self.calibration.map_problem(kind, index, pixels) for kind, index in wanted) if p]
        if not problems:
            return
        file = self.calibration
        asked = " and ".join(f"{'offset' if kind == CorrectionFlag.OFFSET else 'gain'} map {index}"
                             for kind, index in wanted)
        if file.problem:
            text = (f"{asked} asked for, but the calibration file {file.path} {file.problem} (the driver looks in "
                    f"{search_order()}); the driver would pass the frame through without the file's maps")
        else:
            text = (f"{asked} asked for, but the calibration file {file.path} {'; '.join(problems)} (it holds "
                    f"{file.describe()}); the driver would use an empty map or the one loaded before, and an "
                    "empty gain map blackens the frame")
        raise MissingMapError(f"{text}. Pass allow_missing_maps=True for the driver's behaviour, or leave the "
                              "stage out of flags", file.path, file.describe())

    def _window(self, window: Optional[Window]) -> Window:
        return _checked_window(window, self.width, self.height)


def raw_frame_shape(sensor_variant: int, window: Optional[Window] = None) -> tuple[int, int]:
    """The shape of a raw frame of the window (None: the whole sensor) of a sensor variant: rows,
    then the reference columns and the pixels of a row. ValueError for an unknown variant or a
    window that does not lie on the sensor."""
    if sensor_variant not in _GEOMETRY:
        raise ValueError(f"the sensor variant is 1, 2 or 3, not {sensor_variant!r}")
    sensor_width, sensor_height, reference_columns = _GEOMETRY[sensor_variant]
    left, top, width, height = _checked_window(window, sensor_width, sensor_height)
    if left + width > sensor_width or top + height > sensor_height:
        raise ValueError(f"window {window!r} does not lie on the {sensor_width} x {sensor_height} sensor of variant "
                         f"{sensor_variant}")
    return height, reference_columns + width


def _checked_window(window: Optional[Window], sensor_width: int, sensor_height: int) -> Window:
    if window is None:
        return 0, 0, sensor_width, sensor_height
    if len(window) != 4 or any(not isinstance(v, (int, np.integer)) or v < 0 for v in window):
        raise ValueError(f"window is (left, top, width, height) of non-negative ints, not {window!r}")
    left, top, width, height = (int(v) for v in window)
    return left, top, width, height


def _check_flags(flags: CorrectionFlag | int) -> int:
    """The flags as an int; ValueError for those the driver would not honour as asked."""
    value = int(flags)
    if value & ~_KNOWN_FLAGS:
        raise ValueError(f"flags {value} hold bits the correction does not know (OFFSET 1, GAIN 2, REPAIR_ROW 4)")
    if value & _GAIN and not value & _OFFSET:
        raise ValueError("the gain stage runs only together with the offset stage: give OFFSET | GAIN")
    return value


def _check_array(what: str, array: Any, shape: tuple[int, int]) -> None:
    if type(array) is np.ndarray and array.dtype == np.uint8 and array.shape == shape and array.flags.c_contiguous:
        return  # the common case in one test, since it runs before every correction
    if not isinstance(array, np.ndarray):
        raise TypeError(f"{what} must be a numpy array, not {type(array).__name__}")
    if array.dtype != np.uint8:
        raise TypeError(f"{what} must have dtype uint8, not {array.dtype}")
    if array.shape != shape:
        raise ValueError(f"{what} must have shape {shape}, not {array.shape}")
    if not array.flags.c_contiguous:
        raise ValueError(f"{what} must be C-contiguous (rows one after another); use numpy.ascontiguousarray")


def _close_handles(handles: list[int]) -> None:
    """Closes the driver handles of the list and empties it."""
    while handles:
        _native.image_close(handles.pop())


def _check_stack(what: str, array: Any, frame_shape: tuple[int, int], frames: Optional[int] = None) -> None:
    """A 3-D uint8 array of frames of frame_shape whose rows lie one after another in each frame;
    the frames themselves may lie anywhere (a slice of a memmap, every other frame)."""
    if not isinstance(array, np.ndarray):
        raise TypeError(f"{what} must be a numpy array (or memmap), not {type(array).__name__}")
    if array.dtype != np.uint8:
        raise TypeError(f"{what} must have dtype uint8, not {array.dtype}")
    if array.ndim != 3 or array.shape[1:] != frame_shape or (frames is not None and array.shape[0] != frames):
        wanted = f"({'frames' if frames is None else frames}, {frame_shape[0]}, {frame_shape[1]})"
        raise ValueError(f"{what} must have shape {wanted}, not {array.shape}")
    if array.strides[1:] != (frame_shape[1], 1):
        raise ValueError(f"each frame of {what} must be C-contiguous (rows one after another); "
                         "use numpy.ascontiguousarray")


def _thread_count(threads: Optional[int], frames: int) -> int:
    if threads is None:
        threads = os.cpu_count() or 1
    elif type(threads) is not int or threads < 1:
        raise ValueError(f"threads is a whole number of at least 1, or None for every core; not {threads!r}")
    return max(1, min(threads, frames))


def _correct_frames(handles: list[int], raw: npt.NDArray[np.uint8], out: npt.NDArray[np.uint8],
                    arguments: tuple[int, ...], report: Callable[[int], None]) -> None:
    """Corrects frame after frame on one thread per handle, each taking the next frame not yet
    taken, while this thread reports the progress. The first error stops every thread after its
    frame and is raised here; so is Ctrl-C. One handle corrects in this thread itself."""
    frames = raw.shape[0]
    raw_first, raw_step = _native.address(raw), raw.strides[0]
    out_first, out_step = _native.address(out), out.strides[0]
    if len(handles) == 1:
        # Starting a thread and handing the frames over costs some 0.2 ms, most of a full
        # frame's correction, and a stack corrected chunk by chunk would pay it per chunk.
        reported = time.monotonic()
        for frame in range(frames):
            _native.correct_at(handles[0], raw_first + frame * raw_step, out_first + frame * out_step, arguments)
            if time.monotonic() - reported >= _REPORT_INTERVAL:
                reported = time.monotonic()
                report(frame + 1)
        report(frames)
        return
    taking = threading.Lock()
    following = [0]  # the next frame not yet taken
    done = [0] * len(handles)  # frames each thread finished: each counts its own
    errors: list[BaseException] = []
    stop = threading.Event()

    def work(slot: int) -> None:
        handle = handles[slot]
        try:
            while not stop.is_set():
                with taking:
                    frame = following[0]
                    following[0] += 1
                if frame >= frames:
                    return
                _native.correct_at(handle, raw_first + frame * raw_step, out_first + frame * out_step, arguments)
                done[slot] += 1
        except BaseException as error:  # raised in the calling thread
            errors.append(error)
            stop.set()

    workers = [threading.Thread(target=work, args=(slot,), name=f"kvcore correct_stack {slot}")
               for slot in range(len(handles))]
    for worker in workers:
        worker.start()
    try:
        for worker in workers:
            while worker.is_alive():
                worker.join(_REPORT_INTERVAL)
                report(sum(done))
    finally:
        stop.set()  # Ctrl-C while waiting: the threads end after their frame
        for worker in workers:
            worker.join()
    report(sum(done))
    if errors:
        raise errors[0]
