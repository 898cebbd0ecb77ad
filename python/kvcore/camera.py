"""A camera session: open, parameters by kvtool's names, information, commands, EEPROM, close."""

from __future__ import annotations

import threading
import time
from typing import Any, Callable, Literal, Optional, overload

import numpy as np
import numpy.typing as npt

from . import _native, driver
from ._owner import HandleOwner
from .driver import CameraDescriptor
from .enums import Command, InfoItem, Parameter, Status
from .errors import CameraLostError, ClosedError, DeviceError, InvalidId, InvalidValue, KvError, NotAvailable

# The settings the camera's configuration file keeps, which an open puts back; RowMask is not
# among them.
_STORED = (Parameter.EXPOSURE, Parameter.PERIOD, Parameter.GAIN, Parameter.RECORD_MODE, Parameter.SYNC_IN_CFG,
           Parameter.EXP_MODE, Parameter.PIX_GAIN, Parameter.ROI_MODE, Parameter.ROI_Y0, Parameter.ROI_Y1,
           Parameter.TRIGGER_IN_CFG, Parameter.POST_TRIGGER_FRAME)
_CAMERA_NUMBER_OFFSET = 8  # in the information block, 32-bit little-endian


class _ParameterProperty:
    """A scalar parameter as an attribute: ``cam.exposure = 5000`` is ``cam.set("Exposure", 5000)``."""

    def __init__(self, parameter: Parameter) -> None:
        self.parameter = parameter
        what = "read only" if parameter.read_only else "read and write"
        self.__doc__ = f'The "{parameter.display_name}" parameter ({what}).'

    @overload
    def __get__(self, camera: None, owner: type) -> _ParameterProperty: ...

    @overload
    def __get__(self, camera: Camera, owner: type) -> int: ...

    def __get__(self, camera: Optional[Camera], owner: type) -> Any:
        if camera is None:
            return self
        return camera.get(self.parameter.display_name)

    def __set__(self, camera: Camera, value: int) -> None:
        if self.parameter.read_only:
            raise AttributeError(f'"{self.parameter.display_name}" is read only')
        camera.set(self.parameter.display_name, value)


class Camera(HandleOwner):
    """An open camera of the last discovery (``KvOpenCamera``).

    Use it as a context manager, or call :meth:`close`: closing saves the camera's
    configuration file and frees its serial port. After close every method raises ClosedError.
    A camera never closed is closed when it is collected or when the program ends, with a
    ResourceWarning, so its configuration file is still written. Only the parameters and the
    attributes below can be set: a misspelt name raises AttributeError.

    key: the ``key`` of a :class:`CameraDescriptor` (or the descriptor itself) from
    :func:`kvcore.discover`; :class:`kvcore.NotFound` when the last discovery has no such key.
    """

    exposure = _ParameterProperty(Parameter.EXPOSURE)
    period = _ParameterProperty(Parameter.PERIOD)
    gain = _ParameterProperty(Parameter.GAIN)
    record_mode = _ParameterProperty(Parameter.RECORD_MODE)
    sync_in_cfg = _ParameterProperty(Parameter.SYNC_IN_CFG)
    roi_y0 = _ParameterProperty(Parameter.ROI_Y0)
    roi_y1 = _ParameterProperty(Parameter.ROI_Y1)
    roi_mode = _ParameterProperty(Parameter.ROI_MODE)
    exp_mode = _ParameterProperty(Parameter.EXP_MODE)
    pix_gain = _ParameterProperty(Parameter.PIX_GAIN)
    overlap_row = _ParameterProperty(Parameter.OVERLAP_ROW)
    mode_index = _ParameterProperty(Parameter.MODE_INDEX)
    mode_group = _ParameterProperty(Parameter.MODE_GROUP)
    trigger_in_cfg = _ParameterProperty(Parameter.TRIGGER_IN_CFG)
    post_trigger_frame = _ParameterProperty(Parameter.POST_TRIGGER_FRAME)

    __slots__ = ("key", "width", "height", "camera_number", "lost_since", "restored_settings")

    def __init__(self, key: int | CameraDescriptor) -> None:
        self.key = key.key if isinstance(key, CameraDescriptor) else int(key)
        self._own(_native.open_camera(self.key), _native.close_camera, f"kvcore.Camera with key {self.key}")
        #: time.time() when :meth:`check` found the camera lost; None while it is present.
        self.lost_since: Optional[float] = None
        #: the settings the last restore put back, by name ({} before any).
        self.restored_settings: dict[str, int] = {}
        try:
            # The row mask has one byte per sensor row.
            with _native.LOCK:
                self.height = _native.get_camera_info(self._open_handle(), InfoItem.HEIGHT)
                self.width = _native.get_camera_info(self._open_handle(), InfoItem.WIDTH)
                self.camera_number = _native.get_camera_info(self._open_handle(), InfoItem.CAMERA_NUMBER)
        except BaseException:
            self.close()
            raise

    # ---- Life ----

    def close(self) -> None:
        """Saves the configuration file and closes the camera. Closing again does nothing."""
        with _native.LOCK:
            self.lost_since = None  # a camera the user closed is never brought back
            handle = self._release()
            if handle is not None:
                _native.close_camera(handle)

    def __enter__(self) -> Camera:
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __repr__(self) -> str:
        state = "closed" if self.closed else f"{self.width}x{self.height}"
        return f"<kvcore.Camera key={self.key} {state}>"

    def _open_handle(self) -> int:
        # Callers hold _native.LOCK, so no other thread closes the camera between this and the call.
        if self._handle is None:
            if self.lost_since is not None:
                raise CameraLostError(Status.DEVICE, "KvOpenCamera", f"camera {self.camera_number} is lost and its "
                                      "session closed; check() opens it again once it answers")
            raise ClosedError(f"camera {self.key} is closed")
        return self._handle

    # ---- Parameters ----

    @overload
    def get(self, name: Literal["RowMask"]) -> npt.NDArray[np.bool_]:  # type: ignore[misc]
        ...

    @overload
    def get(self, name: str | Parameter) -> int: ...

    def get(self, name: str | Parameter) -> int | npt.NDArray[np.bool_]:
        """The value of a parameter by its name ("Exposure", "ROI-Y0", ...; any case).

        "RowMask" gives :attr:`row_mask`. Raises ValueError for an unknown name and
        :class:`kvcore.NotAvailable` when the camera cannot give the value now.
        """
        parameter = Parameter.from_name(name)
        if parameter is Parameter.ROW_MASK:
            return self.row_mask
        with _native.LOCK:
            try:
                return _native.get_parameter(self._open_handle(), parameter)
            except NotAvailable as error:
                raise _naming(error, f"{parameter.display_name} cannot be given for this camera with its present "
                                     "settings") from None

    def set(self, name: str | Parameter, value: int | npt.ArrayLike) -> None:
        """Sets a parameter by its name and writes it to the camera.

        Raises :class:`kvcore.InvalidValue` when the value is out of range and
        :class:`kvcore.InvalidId` for a read-only parameter; the camera keeps its setting then.
        Both name the parameter, and InvalidValue its present range ("must lie in 1..19999
        now"), which follows other settings. "RowMask" takes what :attr:`row_mask` takes.
        """
        parameter = Parameter.from_name(name)
        if parameter is Parameter.ROW_MASK:
            self.row_mask = value  # type: ignore[assignment]
            return
        if not isinstance(value, (int, np.integer)):
            raise TypeError(f'"{parameter.display_name}" takes an int, not {type(value).__name__}')
        what = f"{parameter.display_name}={int(value)} refused"
        with _native.LOCK:
            handle = self._open_handle()
            if not 0 <= value <= 0xFFFFFFFF:  # ctypes would cut it to another 32-bit value
                raise ValueError(f"{what}: {self._range_text(handle, parameter)}; nothing was applied")
            try:
                _native.set_parameter(handle, parameter, int(value))
            except InvalidValue as error:
                raise _naming(error, f"{what}: {self._range_text(handle, parameter)}") from None
            except InvalidId as error:
                if not parameter.read_only:
                    raise
                raise _naming(error, f"{what}: it is read only; the camera derives it from other settings") from None

    @staticmethod
    def _range_text(handle: int, parameter: Parameter) -> str:
        try:
            low, high = _native.get_parameter_range(handle, parameter)
        except KvError:
            return "the value is out of its range"
        return f"the value must lie in {low}..{high} now"

    def range(self, name: str | Parameter) -> tuple[int, int]:
        """The range ``(minimum, maximum)`` of a parameter as it is now."""
        parameter = Parameter.from_name(name)
        with _native.LOCK:
            return _native.get_parameter_range(self._open_handle(), parameter)

    @property
    def row_mask(self) -> npt.NDArray[np.bool_]:
        """The selected rows: a bool array of ``height`` entries.

        Set it from any array of ``height`` bools or integers (non-zero selects the row). It
        takes effect with ``roi_mode = 1`` on cameras that support row masks.
        """
        mask = np.zeros(self.height, dtype=np.uint8)
        with _native.LOCK:
            _native.get_parameter_bytes(self._open_handle(), Parameter.ROW_MASK, mask)
        return mask.astype(np.bool_)

    @row_mask.setter
    def row_mask(self, rows: npt.ArrayLike) -> None:
        array = np.asarray(rows)
        if array.shape != (self.height,):
            raise ValueError(f"the row mask has {self.height} entries (one per row), not shape {array.shape}")
        if array.dtype != np.bool_ and not np.issubdtype(array.dtype, np.integer):
            raise TypeError(f"the row mask takes bools or integers, not {array.dtype}")
        # The driver reads height bytes, non-zero = selected: a fresh contiguous copy of that form.
        mask = np.ascontiguousarray(array != 0, dtype=np.uint8)
        with _native.LOCK:
            _native.set_parameter_bytes(self._open_handle(), Parameter.ROW_MASK, mask)

    # ---- Information, commands, status, EEPROM ----

    @overload
    def info(self) -> dict[str, int]: ...

    @overload
    def info(self, item: str | InfoItem) -> int: ...

    def info(self, item: str | InfoItem | None = None) -> int | dict[str, int]:
        """An information item by name ("width", "camera-number", ...), or all of them as a dict."""
        if item is None:
            return {each.display_name: self.info(each) for each in InfoItem}
        info_item = InfoItem.from_name(item)
        with _native.LOCK:
            return _native.get_camera_info(self._open_handle(), info_item)

    def command(self, name: str | Command) -> None:
        """Sends "start", "stop", "trigger" or "reset"."""
        command = Command.from_name(name)
        with _native.LOCK:
            _native.send_command(self._open_handle(), command)

    @property
    def status(self) -> int:
        """Bit 0 of the camera's status register (1 also when the camera does not answer)."""
        with _native.LOCK:
            return _native.get_status(self._open_handle())

    def read_eeprom(self) -> bytes:
        """The camera's information block as it reads back: 504 bytes, with the current values of
        registers 2 and 3 as 16-bit words at offsets 0xD4 and 0xD6.

        Raises :class:`kvcore.CameraLostError` when no block comes, or one with another camera
        number: what only a present camera can answer is missing."""
        with _native.LOCK:
            handle = self._open_handle()
            try:
                block = _native.read_eeprom(handle)
            except DeviceError as error:
                raise CameraLostError(int(error.code), error.function,
                                      f"camera {self.camera_number} sends no information block") from error
            answering = int.from_bytes(block[_CAMERA_NUMBER_OFFSET:_CAMERA_NUMBER_OFFSET + 4], "little")
            if answering != self.camera_number:
                raise CameraLostError(Status.DEVICE, "KvReadWriteEEPROM", f"camera {answering} answers on the port of "
                                      f"camera {self.camera_number}")
            return block

    # ---- Presence ----

    def check(self, restore: bool = True) -> str:
        """Whether the camera is still there, by one read of its information block (its camera
        number must be this camera's): "present", "lost", "back" (it answers again; only with
        restore=False) or "restored"; "closed" after :meth:`close`, without touching anything.

        A lost camera is looked for on its port and, by a discovery where the last one looked,
        on the others. When it answers again and restore is true, its session is closed (the
        configuration file then holds every setting of the session, those made while it was
        lost included), it is discovered and opened again (which applies the file), and the
        settings read back are in :attr:`restored_settings`. :attr:`key` is then its new key.
        """
        with _native.LOCK:
            if self._handle is None and self.lost_since is None:
                return "closed"
            if self._handle is not None and self._answers(self._handle):
                if self.lost_since is None:
                    return "present"
                return self._back(self.key, restore)
            if self.lost_since is None:
                self.lost_since = time.time()
                return "lost"
            for found in driver.discover(driver.last_directory):
                if found.camera_number == self.camera_number:
                    return self._back(found.key, restore)
            return "lost"

    def watch(self, callback: Callable[[Camera, str], None], every: float = 1.0, restore: bool = True) -> Watcher:
        """Checks the camera every `every` seconds on a thread of the package and calls
        callback(camera, state) on that thread for every change: "lost", then "restored" (or
        "back" with restore=False). Stop it with :meth:`Watcher.stop`; it stops by itself once
        the camera is closed."""
        return Watcher(self, callback, every, restore)

    def _answers(self, handle: int) -> bool:
        try:
            block = _native.read_eeprom(handle)
        except DeviceError:
            return False
        number = int.from_bytes(block[_CAMERA_NUMBER_OFFSET:_CAMERA_NUMBER_OFFSET + 4], "little")
        return block[2:6].upper() == b"VINF" and number == self.camera_number

    def _back(self, key: int, restore: bool) -> str:
        # Called with the lock held.
        if not restore:
            if key == self.key:
                self.lost_since = None
            return "back"
        old = self._release()
        before: dict[str, int] = {}
        if old is not None:
            before = {p.display_name: _native.get_parameter(old, p) for p in _STORED}
            _native.close_camera(old)
        found = [d for d in driver.discover(driver.last_directory) if d.camera_number == self.camera_number]
        if not found:
            return "lost"
        self.key = found[0].key
        self._own(_native.open_camera(self.key), _native.close_camera, f"kvcore.Camera with key {self.key}")
        handle = self._open_handle()
        after = {p.display_name: _native.get_parameter(handle, p) for p in _STORED}
        self.restored_settings = {name: value for name, value in after.items() if before.get(name, value) == value}
        self.lost_since = None
        return "restored"

    def write_eeprom(self, data: bytes | bytearray | memoryview) -> None:
        """Programs the information block: data (at most 512 bytes, with the signature "VINF" at
        offset 2 followed by a zero byte, letters in any case), followed by zeros. Returns when
        the camera is done; a block as :meth:`read_eeprom` gives it can be written back.

        Raises ValueError, before anything is sent, for more than 512 bytes or a block without
        the signature, and :class:`kvcore.DeviceError` when the transfer fails.
        """
        block = memoryview(data).tobytes()  # a TypeError for an int, which bytes() would take as a length
        size = _native.EEPROM_BLOCK_SIZE
        with _native.LOCK:
            handle = self._open_handle()
            if len(block) > size:
                raise ValueError(f"the information block holds {size} bytes, not {len(block)}; nothing was sent")
            # The camera takes the block padded with zeros to its full size: check it as it will be sent.
            image = block.ljust(size, b"\0")
            if image[2:6].upper() != b"VINF" or image[6] != 0:
                raise ValueError(f'the information block carries no signature: bytes 2 to 6 must be "VINF" and a '
                                 f"zero byte, not {image[2:7]!r} (of {len(block)} bytes given); nothing was sent")
            _native.write_eeprom(handle, block)


class Watcher:
    """A thread of the package that checks one camera on a schedule (see :meth:`Camera.watch`).
    Each check takes the package's lock, as every camera call does; the callback runs outside it."""

    def __init__(self, camera: Camera, callback: Callable[[Camera, str], None], every: float, restore: bool) -> None:
        if not every > 0:
            raise ValueError(f"every must be a positive number of seconds, not {every!r}")
        self._stopped = threading.Event()
        self._thread = threading.Thread(target=self._run, args=(camera, callback, every, restore),
                                        name=f"kvcore watcher of camera {camera.key}", daemon=True)
        self._thread.start()

    def _run(self, camera: Camera, callback: Callable[[Camera, str], None], every: float, restore: bool) -> None:
        last = "present"
        while not self._stopped.wait(every):
            state = camera.check(restore)
            if state == "closed":
                return
            # A restored camera is present again: that is no change of its own.
            if state != last and not (state == "present" and last == "restored"):
                callback(camera, state)
            last = state

    def stop(self) -> None:
        """Stops the checks and waits for a running one (and its callback) to end."""
        self._stopped.set()
        if threading.current_thread() is not self._thread:
            self._thread.join()


def _naming(error: KvError, detail: str) -> KvError:
    """The same failure of the driver, with words that name what was asked."""
    return type(error)(int(error.code), error.function, detail)
