"""Python interface to the Kvcore driver of the Torvik high-speed Camera Link cameras.

    import kvcore
    for d in kvcore.discover():
        with kvcore.Camera(d.key) as cam:
            cam.exposure = 5000

Threads: the package serialises the driver's discovery and camera calls with one lock, so it may
be used from several threads. Corrections are not serialised: distinct Correction objects correct
on distinct threads at once, and Correction.correct_stack corrects a stack on several threads.

Ctrl-C: Python takes it when the running driver call returns (a discovery, an open, an EEPROM
write wait for their cameras); the call is never cut off halfway.
"""

from ._version import __version__
from .calibration import CalibrationFile
from .camera import Camera, Watcher
from .correction import Correction
from .driver import (
    CameraDescriptor,
    baud_rate,
    discover,
    library_path,
    set_baud_rate,
    simulated_serial_dir,
    version,
)
from .enums import BaudRate, Command, CorrectionFlag, InfoItem, Parameter, Status
from .errors import (
    BufferTooSmall,
    CameraLostError,
    ClosedError,
    DeviceError,
    InvalidArg,
    InvalidHandle,
    InvalidId,
    InvalidValue,
    KvError,
    LibraryNotFoundError,
    MissingMapError,
    NoBuffer,
    NoMemory,
    NotAvailable,
    NotFound,
    TruncatedRecordingWarning,
)
from .recording import open_recording

__all__ = [
    "__version__",
    "BaudRate",
    "BufferTooSmall",
    "CalibrationFile",
    "Camera",
    "CameraDescriptor",
    "CameraLostError",
    "ClosedError",
    "Command",
    "Correction",
    "CorrectionFlag",
    "DeviceError",
    "InfoItem",
    "InvalidArg",
    "InvalidHandle",
    "InvalidId",
    "InvalidValue",
    "KvError",
    "LibraryNotFoundError",
    "MissingMapError",
    "NoBuffer",
    "NoMemory",
    "NotAvailable",
    "NotFound",
    "Parameter",
    "Status",
    "TruncatedRecordingWarning",
    "Watcher",
    "baud_rate",
    "discover",
    "library_path",
    "open_recording",
    "set_baud_rate",
    "simulated_serial_dir",
    "version",
]
