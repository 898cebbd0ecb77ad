"""Camera sessions on both default simulated cameras: parameters, information, commands, status,
EEPROM, refusals that change nothing, and use after close."""

from __future__ import annotations

from typing import Any, Callable

import numpy as np
import pytest

import kvcore

WRITABLE = ["Exposure", "Period", "Gain", "RecordMode", "SyncInCfg", "ROI-Y0", "ROI-Y1", "ROIMode",
            "ExpMode", "PixGain", "TriggerInCfg", "PostTriggerFrame"]


@pytest.mark.parametrize("name", WRITABLE)
def test_set_within_range_reads_back(camera: kvcore.Camera, name: str) -> None:
    low, high = camera.range(name)
    value = low + (high - low) // 2  # the middle of the range: neither bound is special-cased
    camera.set(name, value)
    assert camera.get(name) == value
    assert camera.get(name.lower()) == value  # names are looked up in any case, as kvtool does


@pytest.mark.parametrize("attribute, name", [("exposure", "Exposure"), ("gain", "Gain"), ("roi_y1", "ROI-Y1"),
                                             ("post_trigger_frame", "PostTriggerFrame")])
def test_properties_are_the_named_parameters(camera: kvcore.Camera, attribute: str, name: str) -> None:
    low, _ = camera.range(name)
    setattr(camera, attribute, low)
    assert camera.get(name) == low == getattr(camera, attribute)


IN_RANGE = "{name}={value} refused: the value must lie in {low}..{high} now"


@pytest.mark.parametrize(
    "name, value, error, message",
    [
        ("Exposure", 0, kvcore.InvalidValue, IN_RANGE),  # below its minimum of 1
        ("Gain", 4, kvcore.InvalidValue, IN_RANGE),
        ("SyncInCfg", 5, kvcore.InvalidValue, IN_RANGE),
        ("ModeIndex", 1, kvcore.InvalidId, "ModeIndex=1 refused: it is read only"),
        ("Exposure", -1, ValueError, IN_RANGE),  # not a 32-bit unsigned value: refused before the call
        ("Exposure", 2**32 + 1000, ValueError, IN_RANGE),  # would reach the driver as 1000 if cut to 32 bits
        ("Exposure", 1.5, TypeError, '"Exposure" takes an int'),
        ("Shutter", 1, ValueError, "unknown parameter 'Shutter'"),  # no such parameter
    ],
)
def test_refused_settings_change_nothing(camera: kvcore.Camera, name: str, value: Any, error: type,
                                         message: str) -> None:
    before = {n: camera.get(n) for n in WRITABLE + ["ModeIndex"]}
    low, high = camera.range(name) if name != "Shutter" else (0, 0)
    with pytest.raises(error) as raised:
        camera.set(name, value)
    # The message names the parameter and its present range, as kvtool set does.
    assert message.format(name=name, value=value, low=low, high=high) in str(raised.value)
    assert {n: camera.get(n) for n in before} == before


def test_the_range_in_a_refusal_is_the_present_one(cameras: list[kvcore.CameraDescriptor], config_dir: object) -> None:
    with kvcore.Camera(cameras[0]) as cam:
        cam.period = 20000  # the exposure's top follows the period
        with pytest.raises(kvcore.InvalidValue, match=r"Exposure=20000 refused: the value must lie in 1\.\.19999 now"):
            cam.exposure = 20000


def test_a_value_the_camera_cannot_give_names_the_parameter(cameras: list[kvcore.CameraDescriptor],
                                                            config_dir: object) -> None:
    # The class-1 camera's overlap row cannot be computed for its default exposure and period.
    with kvcore.Camera(cameras[1]) as cam:
        with pytest.raises(kvcore.NotAvailable, match="OverlapRow cannot be given for this camera"):
            cam.overlap_row


def test_read_only_property_cannot_be_assigned(camera: kvcore.Camera) -> None:
    with pytest.raises(AttributeError):
        camera.mode_index = 1


@pytest.mark.parametrize("rows", [
    lambda h: np.arange(h) % 2 == 0,  # bools
    lambda h: (np.arange(h) % 3 == 0).astype(np.uint8) * 7,  # any non-zero byte selects
    lambda h: [1] * 8 + [0] * (h - 8),  # a plain list
], ids=["bool", "uint8", "list"])
def test_row_mask_round_trip(camera: kvcore.Camera, rows: Callable[[int], Any]) -> None:
    wanted = np.asarray(rows(camera.height)) != 0
    camera.row_mask = rows(camera.height)
    mask = camera.row_mask
    assert mask.dtype == np.bool_ and mask.shape == (camera.height,)
    assert np.array_equal(mask, wanted)
    assert np.array_equal(camera.get("RowMask"), wanted)


@pytest.mark.parametrize("rows, error", [
    (lambda h: np.zeros(h - 1, np.uint8), ValueError),
    (lambda h: np.zeros((h, 1), np.uint8), ValueError),
    (lambda h: np.zeros(h, np.float32), TypeError),
], ids=["short", "2-D", "float"])
def test_bad_row_mask_is_refused_and_keeps_the_mask(camera: kvcore.Camera, rows: Callable[[int], Any], error: type) -> None:
    camera.row_mask = np.arange(camera.height) % 2
    before = camera.row_mask
    with pytest.raises(error):
        camera.row_mask = rows(camera.height)
    assert np.array_equal(camera.row_mask, before)


def test_info_by_name_matches_the_descriptor(camera: kvcore.Camera, cameras: list[kvcore.CameraDescriptor]) -> None:
    descriptor = next(d for d in cameras if d.key == camera.key)
    assert camera.info("width") == descriptor.width
    assert camera.info("HEIGHT") == descriptor.height
    assert camera.info(kvcore.InfoItem.CAMERA_NUMBER) == descriptor.camera_number
    assert camera.info("sensor-variant") == descriptor.sensor_variant
    everything = camera.info()
    assert list(everything) == [item.display_name for item in kvcore.InfoItem]
    assert everything["firmware-version"] == descriptor.firmware_version
    with pytest.raises(ValueError, match="unknown information item"):
        camera.info("colour")


def test_commands_and_status(camera: kvcore.Camera) -> None:
    for name in ["start", "trigger", "stop", "reset", kvcore.Command.STOP]:
        camera.command(name)
    assert camera.status in (0, 1)
    with pytest.raises(ValueError, match="unknown command"):
        camera.command("pause")


def test_eeprom_round_trip(camera: kvcore.Camera) -> None:
    block = camera.read_eeprom()
    assert len(block) == 504 and block[2:6] == b"VINF"
    camera.write_eeprom(block)
    assert camera.read_eeprom() == block
    camera.write_eeprom(block + bytes(range(1, 9)))  # exactly the 512 bytes the EEPROM holds
    assert camera.read_eeprom() == block
    camera.write_eeprom(block[:2] + b"vinf" + block[6:])  # the signature in any case
    assert camera.read_eeprom()[2:6] == b"vinf"
    camera.write_eeprom(block)
    assert camera.read_eeprom() == block


@pytest.mark.parametrize(
    "data, error, message",
    [
        (bytes(16), ValueError, "bytes 2 to 6 must be \"VINF\" and a zero byte, not b'\\x00\\x00\\x00\\x00\\x00'"),
        (b"\0\0VINFX", ValueError, "not b'VINFX' (of 7 bytes given)"),
        (b"\0\0VIN", ValueError, "not b'VIN\\x00\\x00' (of 5 bytes given)"),
        (b"", ValueError, "(of 0 bytes given)"),
        (b"\0\0VINF\0" + bytes(506), ValueError, "holds 512 bytes, not 513"),
        (5, TypeError, ""),  # bytes(5) would be five zero bytes
    ],
    ids=["no-signature", "no-zero-after-it", "too-short-for-it", "empty", "513-bytes", "int"],
)
def test_eeprom_block_is_checked_before_anything_is_sent(camera: kvcore.Camera, data: Any, error: type,
                                                         message: str) -> None:
    block = camera.read_eeprom()
    with pytest.raises(error) as raised:
        camera.write_eeprom(data)
    assert message in str(raised.value)
    assert camera.read_eeprom() == block


CALLS_AFTER_CLOSE: list[Callable[[kvcore.Camera], object]] = [
    lambda c: c.get("Exposure"),
    lambda c: c.set("Exposure", 100),
    lambda c: c.range("Gain"),
    lambda c: c.exposure,
    lambda c: c.row_mask,
    lambda c: setattr(c, "row_mask", np.ones(c.height, np.bool_)),
    lambda c: c.info("width"),
    lambda c: c.command("start"),
    lambda c: c.status,
    lambda c: c.read_eeprom(),
    lambda c: c.write_eeprom(b""),
]


def test_every_call_after_close_raises(cameras: list[kvcore.CameraDescriptor], config_dir: object) -> None:
    with kvcore.Camera(cameras[0].key) as cam:
        pass
    assert cam.closed
    cam.close()  # closing again does nothing
    for call in CALLS_AFTER_CLOSE:
        with pytest.raises(kvcore.ClosedError):
            call(cam)


def test_close_saves_the_settings_for_the_next_open(cameras: list[kvcore.CameraDescriptor], config_dir: object) -> None:
    with kvcore.Camera(cameras[1]) as cam:
        cam.exposure = 777
    with kvcore.Camera(cameras[1]) as cam:
        assert cam.exposure == 777
