"""The driver's numbers as enumerations, and the names that kvtool and the configuration file use.

Names are looked up without regard to case, as kvtool does.
"""

from __future__ import annotations

import enum
from typing import Mapping, TypeVar


class Status(enum.IntEnum):
    """The status code every driver function returns."""

    SUCCESS = 0
    DEVICE = 1
    INVALID_ARG = 2
    NOT_FOUND = 3
    INVALID_HANDLE = 5
    INVALID_ID = 6
    INVALID_VALUE = 7
    NOT_AVAILABLE = 8
    NO_BUFFER = 9
    BUFFER_TOO_SMALL = 10
    NO_MEMORY = 11

    @property
    def c_name(self) -> str:
        """The name in Kvcore.h, such as ``KV_ERROR_INVALID_VALUE``."""
        return "KV_SUCCESS" if self is Status.SUCCESS else "KV_ERROR_" + self.name


class Parameter(enum.IntEnum):
    """Acquisition parameters (``KV_PARAM_...``)."""

    EXPOSURE = 0
    PERIOD = 1
    GAIN = 2
    RECORD_MODE = 3
    SYNC_IN_CFG = 4
    ROI_Y0 = 5
    ROI_Y1 = 6
    ROI_MODE = 7
    ROW_MASK = 8
    EXP_MODE = 9
    PIX_GAIN = 10
    OVERLAP_ROW = 11
    MODE_INDEX = 12
    MODE_GROUP = 13
    TRIGGER_IN_CFG = 14
    POST_TRIGGER_FRAME = 15

    @property
    def display_name(self) -> str:
        """The name kvtool and the configuration file use, such as ``"ROI-Y0"``."""
        return _PARAMETER_NAMES[self]

    @property
    def read_only(self) -> bool:
        """True for the parameters the camera computes (the driver refuses to set them)."""
        return self in (Parameter.OVERLAP_ROW, Parameter.MODE_INDEX, Parameter.MODE_GROUP)

    @classmethod
    def from_name(cls, name: str | Parameter) -> Parameter:
        """The parameter of a kvtool name ("Exposure", "ROI-Y0", ...); ValueError for others."""
        return _lookup(cls, name, _PARAMETER_NAMES, "parameter")


class InfoItem(enum.IntEnum):
    """Information items (``KV_INFO_...``)."""

    CAMERA_KEY = 0
    SENSOR_CLASS = 1
    MODEL_CODE = 2
    CAMERA_NUMBER = 3
    CONFIG_CODE = 4
    GRABBER_TAG = 5
    WIDTH = 6
    HEIGHT = 7
    FIRMWARE_VERSION = 8
    CALIBRATION_FILE = 9
    ROW_MASK_SUPPORT = 10
    SENSOR_VARIANT = 11
    RESERVED = 12
    REFERENCE_COLUMNS = 13
    CLASS1_FLAG = 14

    @property
    def display_name(self) -> str:
        """The name kvtool uses, such as ``"camera-number"``."""
        return self.name.lower().replace("_", "-")

    @classmethod
    def from_name(cls, name: str | InfoItem) -> InfoItem:
        """The item of a kvtool name ("width", "camera-number", ...); ValueError for others."""
        return _lookup(cls, name, {item: item.display_name for item in cls}, "information item")


class Command(enum.IntEnum):
    """Camera commands (``KV_CMD_...``)."""

    START = 0
    STOP = 1
    TRIGGER = 2
    RESET = 3

    @property
    def display_name(self) -> str:
        """The name kvtool uses: "start", "stop", "trigger" or "reset"."""
        return self.name.lower()

    @classmethod
    def from_name(cls, name: str | Command) -> Command:
        """The command of a kvtool name; ValueError for others."""
        return _lookup(cls, name, {command: command.display_name for command in cls}, "command")


class CorrectionFlag(enum.IntFlag):
    """Stages of the image correction (``KV_CORRECT_...``)."""

    NONE = 0
    OFFSET = 1
    GAIN = 2  # only together with OFFSET
    REPAIR_ROW = 4


class BaudRate(enum.IntFlag):
    """Camera Link baud-rate codes: one bit per rate."""

    NONE = 0
    B9600 = 1
    B19200 = 2
    B38400 = 4
    B57600 = 8
    B115200 = 16
    B230400 = 32
    B460800 = 64
    B921600 = 128


class SystemParameter(enum.IntEnum):
    """System parameters (``KV_SYSPARAM_...``)."""

    BAUD_RATE = 100


_PARAMETER_NAMES = {
    Parameter.EXPOSURE: "Exposure",
    Parameter.PERIOD: "Period",
    Parameter.GAIN: "Gain",
    Parameter.RECORD_MODE: "RecordMode",
    Parameter.SYNC_IN_CFG: "SyncInCfg",
    Parameter.ROI_Y0: "ROI-Y0",
    Parameter.ROI_Y1: "ROI-Y1",
    Parameter.ROI_MODE: "ROIMode",
    Parameter.ROW_MASK: "RowMask",
    Parameter.EXP_MODE: "ExpMode",
    Parameter.PIX_GAIN: "PixGain",
    Parameter.OVERLAP_ROW: "OverlapRow",
    Parameter.MODE_INDEX: "ModeIndex",
    Parameter.MODE_GROUP: "ModeGroup",
    Parameter.TRIGGER_IN_CFG: "TriggerInCfg",
    Parameter.POST_TRIGGER_FRAME: "PostTriggerFrame",
}


_Member = TypeVar("_Member", bound=enum.IntEnum)


def _lookup(cls: type[_Member], name: object, names: Mapping[_Member, str], what: str) -> _Member:
    if isinstance(name, cls):
        return name
    if isinstance(name, str):
        for member, text in names.items():
            if text.lower() == name.lower():
                return member
    known = ", ".join(names.values())
    raise ValueError(f"unknown {what} {name!r}; known: {known}")
