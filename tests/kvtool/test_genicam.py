"""kvtool genicam: the GenApi description, and features by GenICam name through the CLProtocol
library's register map, with the exit codes of every subcommand."""

from __future__ import annotations

import subprocess
from pathlib import Path
from typing import Any

# The GenApi 1.1 node types the description uses, as the library's own tests validate it.
SCHEMA = Path(__file__).resolve().parents[2] / "genicam" / "tests" / "genapi-1.1-subset.xsd"


def test_description_follows_the_schema(kit: Any, kvtool: Any, folders: Any) -> None:
    xml = folders.work / "torvik.xml"
    result = kvtool("genicam", "xml", kit.path(xml))
    assert result.code == 0, result.text
    subprocess.run(["xmllint", "--noout", "--schema", str(SCHEMA), str(xml)], check=True)
    assert b'Name="ExposureTime"' in xml.read_bytes()


def test_features_by_name(kvtool: Any) -> None:
    # OffsetY moves the region with its height kept: the height goes first.
    result = kvtool("genicam", "set", "0", "ExposureTime=3000", "TriggerMode=Off", "Height=100", "OffsetY=8",
                    "AcquisitionStart=1")
    assert result.code == 0, result.text
    result = kvtool("genicam", "get", "0", "DeviceVendorName", "DeviceSerialNumber", "ExposureTime", "Height",
                    "OffsetY", "ExposureTimeMax")
    assert result.code == 2, result.text  # ExposureTimeMax is a register of the XML, not a feature
    result = kvtool("genicam", "get", "0", "DeviceVendorName", "DeviceSerialNumber", "ExposureTime", "Height",
                    "OffsetY", "TriggerMode")
    assert result.code == 0, result.text
    lines = [line.split() for line in result.text.splitlines() if line.strip()]
    # The settings came back through the configuration file; RecordMode is 1 after every open.
    assert lines == [["DeviceVendorName", "Torvik"], ["DeviceSerialNumber", "200001"],
                     ["ExposureTime", "3000", "us"], ["Height", "100", "rows"], ["OffsetY", "8", "rows"],
                     ["TriggerMode", "On"]], result.text


def test_refusals(kvtool: Any) -> None:
    for args, code, text in [
        (("set", "0", "ExposureTime=10000"), 1, "outside the feature's range"),  # Period is 10000
        (("set", "0", "Width=5"), 2, "read only"),
        (("set", "0", "NoSuchFeature=1"), 2, "known feature"),
        (("set", "0", "TriggerMode=Sometimes"), 2, "not a value"),
        (("get", "0", "AcquisitionStart"), 2, "is a command"),
        (("frob",), 2, "usage"),
    ]:
        result = kvtool("genicam", *args)
        assert result.code == code and text in result.text, (args, result.code, result.text)


def test_a_refused_assignment_sends_none(kvtool: Any) -> None:
    """Every assignment is checked before any is sent; the message gives the present range."""
    for args, text in [
        (("GainStep=2", "ExposureTime=99999999"), "ExposureTime=99999999 refused"),
        (("GainStep=2", "ExposureTimeUs=10000"), "present range is 1..9999 us"),
        (("GainStep=2", "Height=1729"), "present range is 8..1728 rows"),
        (("GainStep=2", "OffsetY=1"), "present range is 0..0 rows"),
        (("GainStep=2", "AcquisitionFramePeriod=50001"), "..50000 us"),
        (("GainStep=2", "AcquisitionStart=2"), "a command takes 1"),
        (("GainStep=2", "OffsetY=8", "Height=100"), "(its range follows Height: assign Height first)"),
    ]:
        result = kvtool("genicam", "set", "0", *args)
        assert result.code == 1 and text in result.text and "nothing was sent" in result.text, (args, result.text)
        after = kvtool("genicam", "get", "0", "GainStep")
        assert after.code == 0 and after.text.split() == ["GainStep", "0", "step"], (args, after.text)


def test_the_region_stays_one(kvtool: Any) -> None:
    """OffsetY's maximum follows Height: the region never ends past the sensor's last row."""
    assert kvtool("genicam", "set", "0", "Height=100").code == 0
    result = kvtool("genicam", "set", "0", "OffsetY=1700")
    assert result.code == 1 and "present range is 0..1628 rows" in result.text, result.text
    assert kvtool("genicam", "set", "0", "OffsetY=1628").code == 0
    result = kvtool("genicam", "get", "0", "OffsetY", "Height")
    assert result.code == 0, result.text
    assert [line.split() for line in result.text.splitlines()] == [["OffsetY", "1628", "rows"],
                                                                  ["Height", "100", "rows"]], result.text
    # A range that follows an earlier assignment is checked at its turn; a refusal then says what
    # was applied before it.
    result = kvtool("genicam", "set", "0", "AcquisitionFramePeriod=20000", "ExposureTime=20000")
    assert result.code == 1, result.text
    assert "present range is 1..19999 us; applied before it: AcquisitionFramePeriod=20000" in result.text, result.text
    assert kvtool("genicam", "set", "0", "AcquisitionFramePeriod=30000", "ExposureTime=20000").code == 0
